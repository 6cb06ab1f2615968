#pragma once

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/PreviewRendering.h"
#include "resynthesis/ResynthesisEngine.h"

#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

/** A preview of the fixture's clip over frames first to last, at the given output rate. */
inline PreviewRendering::Request previewRequestFor (TrackRenderFixture& fixture, int32_t first, int32_t last,
                                                    double outputRate = 44100.0)
{
    PreviewRendering::Request request;
    request.trackState = &fixture.state();
    request.clip = fixture.session.model.findClip (fixture.clipId);
    request.source = &fixture.source();
    request.startFrame = first;
    request.endFrame = last;
    request.outputSampleRate = outputRate;
    return request;
}

/** A preview of a fixture's clip with engines, ring, lock and event of its own, driven frame by
    frame at the fixture's rate. */
struct PreviewHarness
{
    explicit PreviewHarness (TrackRenderFixture& fixtureToPlay, double rateToUse = 44100.0)
        : fixture (fixtureToPlay), rate (rateToUse)
    {
    }

    PreviewRendering::Request request (int32_t first, int32_t last) const
    {
        return previewRequestFor (fixture, first, last, rate);
    }

    void prepare (const PreviewRendering::Request& r) { preview.prepare (mainEngine, secondEngine, r); }

    /** One frame's output as the ring holds it, with the position of its first sample. */
    juce::AudioBuffer<float> takeFrame (int32_t length, int32_t* position = nullptr)
    {
        juce::AudioBuffer<float> frame (2, length);
        const juce::ScopedLock l (lock);

        if (position != nullptr)
            *position = ring.nextPosition();

        EXPECT_GE (ring.getFill(), length);
        ring.read (frame, 0, length, true);
        return frame;
    }

    int32_t expectedPosition (int32_t frame) const
    {
        const auto* clip = fixture.session.model.findClip (fixture.clipId);
        return static_cast<int32_t> (std::round (rate * static_cast<double> (clip->timeAtFrame (frame))));
    }

    TrackRenderFixture& fixture;
    const double rate;
    PlaybackRingBuffer ring;
    juce::CriticalSection lock;
    juce::WaitableEvent ready;
    ResynthesisEngine mainEngine { 4096, 256, 200, 10.0f, 60.0f };
    ResynthesisEngine secondEngine { 4096, 256, 200, 10.0f, 60.0f };
    PreviewRendering preview { &ring, &lock, &ready };
};

/** The louder channel's peak. */
inline float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return std::max (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}
