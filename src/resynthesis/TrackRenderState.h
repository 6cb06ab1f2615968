#pragma once

#include "analysis/BlockReader.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** The playback state of one clip of an editor, shared by the processing thread that renders it
    ahead and the audio thread that plays it. So far what the frame renderer reads and advances:
    the track's place on the timeline, its render positions, its block reader and its engine lane;
    the render-ahead adds its ring, resampler and seek request.

    Positions are samples at the track's sampleRate. Threads: the message thread sets the placement
    under the render locks; the rendering thread, which holds renderLockA, owns the positions and
    the frame-rendering state. */
class TrackRenderState
{
public:
    /** All positions 0, no lane; the reader reads the given source (owning it when asked) at the
        source's analysis block, hop and rate. */
    TrackRenderState (int32_t blockSize, int32_t hop, double sampleRate, juce::AudioFormatReader* sourceReader, bool ownsReader);

    /** A state without a source (4096 / 256 at 44100 Hz). */
    TrackRenderState();

    ~TrackRenderState();

    const int32_t blockSize;           // analysis block of the source (4096 or 8192)
    const int32_t hop;                 // analysis hop (256 or 512)
    const double sampleRate;           // the source's analysis rate
    int32_t sourceId = -1;
    int32_t lane = -1;                 // engine lane in use, -1 for none
    int32_t startSample = 0;           // track start on the timeline
    int32_t endSample = 0;             // track end on the timeline
    int32_t leadInSamples = 0;         // silence before the voice starts
    int32_t framePosition = 0;         // sample position of the next analysis frame
    int32_t position = 0;              // timeline position of the next sample to render
    const int32_t primingOffset;       // blockSize / 2 - hop: the renderer's latency
    int32_t primingEnd;                // frames before it only fill the engines' history
    int32_t endPadding = 0;            // blockSize - (source length modulo hop)

    // Frame-rendering state, cleared by a seek.
    int32_t frameRunCount = 0;         // frames rendered since the seek
    int32_t alignmentShift = 0;        // samples the frame grid moved to meet the source audio
    int32_t lastAlignedFrame = -1;

    BlockReader reader;
    std::atomic<bool> seekPending { false };   // set by the audio side; the next render-ahead seeks

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackRenderState)
};
