#include "TrackRenderState.h"

TrackRenderState::TrackRenderState (int32_t blockSizeToUse, int32_t hopToUse, double sampleRateToUse,
                                    juce::AudioFormatReader* sourceReader, bool ownsReader)
    : blockSize (blockSizeToUse),
      hop (hopToUse),
      sampleRate (sampleRateToUse),
      primingOffset (blockSizeToUse / 2 - hopToUse),
      primingEnd (primingOffset),
      reader (blockSizeToUse, hopToUse, sampleRateToUse)
{
    if (sourceReader != nullptr)
        reader.setSource (sourceReader, ownsReader);

    reader.prepare();
}

TrackRenderState::TrackRenderState()
    : TrackRenderState (4096, 256, 44100.0, nullptr, false)
{
}

TrackRenderState::~TrackRenderState() = default;
