#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/** A reader over a compressed file that never asks its decoder to seek.

    Seeking a damaged compressed stream (a FLAC file cut short, whose header still promises the
    whole length) can land the decoder anywhere and give wrong samples. This reads forward only: a
    read ahead of the decoder decodes and drops what lies between, and a read behind it opens the
    file again from the start. Put a cache in front (BufferedAudioReader), so that few reads go back.
*/
class SequentialAudioReader : public juce::AudioFormatReader
{
public:
    using Opener = std::function<std::unique_ptr<juce::AudioFormatReader>()>;

    /** The first reader, and how to open the same file again from its start. */
    SequentialAudioReader (std::unique_ptr<juce::AudioFormatReader> firstReader, Opener reopen);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    bool skipTo (juce::int64 position);

    std::unique_ptr<juce::AudioFormatReader> source;
    Opener reopen;
    juce::int64 decoderPosition = 0;   // the next sample the decoder gives without seeking
    juce::AudioBuffer<float> skipped;

    JUCE_DECLARE_NON_COPYABLE (SequentialAudioReader)
};
