/*
 * Drives a preview one frame at a time on the test's own thread and reads what each step leaves in
 * the ring. A harness is prepared with a request, renderNextFrame writes one frame, and takeFrame
 * empties the ring again, so the position read belongs to the frame just rendered. Around that
 * cycle the tests cover the envelope, the input gain, the loop order, the output rate, the fades
 * at start and stop, and the two channels.
 */
#include "analysis/GlobalThreadPool.h"
#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/FrameRenderHelpers.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/PreviewRendering.h"
#include "resynthesis/ResynthesisEngine.h"
#include "resynthesis/TrackRenderState.h"

#include "PreviewRequest.h"
#include "support/SceneVoices.h"
#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 44100.0;
    constexpr int32_t hop = 256;

    GeneratedVoice makeVoice (int channels)
    {
        return generateSungVoice (SceneVoices::twoNoteTake (0.3, channels, rate));
    }
}

//==============================================================================
TEST (PreviewRendering, EnvelopeFadesPansAndScales)
{
    // A short frame makes each step of the ramp 1/8, so an error of one sample is far above the
    // float tolerance.
    constexpr int32_t n = 8;

    const auto check = [] (bool fadeIn, bool fadeOut, float volume, float pan, float left, float right)
    {
        // Two samples more than the envelope is told about, all at 1, so a write past the end
        // would show.
        juce::AudioBuffer<float> frame (2, n + 2);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (frame.getWritePointer (c), 1.0f, n + 2);

        PreviewRendering::applyEnvelope (frame, n, fadeIn, fadeOut, volume, pan);

        for (int32_t k = 0; k < n; ++k)
        {
            // The rise starts at 0 and the fall ends at 1/8, not 0, since both divide by n. With
            // both fades the factors multiply: at k = 4 the shape is 0.5 x 0.5 = 0.25.
            float shape = 1.0f;
            if (fadeIn)  shape *= float (k) / float (n);
            if (fadeOut) shape *= 1.0f - float (k) / float (n);

            EXPECT_FLOAT_EQ (frame.getSample (0, k), shape * left) << k;
            EXPECT_FLOAT_EQ (frame.getSample (1, k), shape * right) << k;
        }

        // Nothing beyond the frame.
        EXPECT_EQ (frame.getSample (0, n), 1.0f);
    };

    check (false, false, 1.0f, 0.0f, 1.0f, 1.0f);
    check (true, false, 1.0f, 0.0f, 1.0f, 1.0f);
    check (false, true, 0.5f, 0.0f, 0.5f, 0.5f);
    check (true, true, 1.0f, 0.0f, 1.0f, 1.0f);
    check (false, false, 2.0f, -1.0f, 2.0f, 0.0f);   // hard left
    // Pan lowers the channel it turns away from and leaves the other alone: 0.5 gives 1 - 0.5 on
    // the left and 1 on the right.
    check (false, false, 1.0f, 0.5f, 0.5f, 1.0f);
}

TEST (PreviewRendering, InputGainFollowsTheLevelEditUpTo20)
{
    const auto voice = makeVoice (1);
    TrackRenderFixture fixture (voice);
    auto& source = fixture.source();
    constexpr int32_t f = 20;
    const float level = source.originalLevel[f];
    // The frame must be well above the small offset of 1.0e-4 in the gain's quotient. At a level
    // near 0 the offset would dominate, and a hundredfold edit would not reach the limit.
    ASSERT_GT (level, 0.01f);

    EXPECT_FLOAT_EQ (levelGain (source, f), 1.0f);

    // +40 dB is a factor of 100: the input is scaled by 20 at most.
    source.level.set (f, level * 100.0f);
    EXPECT_EQ (levelGain (source, f), maxLevelGain);

    source.level.set (f, level * 0.5f);
    source.gain.set (f, 3.0f);
    // Both edits multiply. With an original level of 0.1 the quotient is 0.0501 / 0.1001, about
    // 0.5005, and times 3 the gain is about 1.5015.
    EXPECT_NEAR (levelGain (source, f), (level * 0.5f + 1.0e-4f) / (level + 1.0e-4f) * 3.0f, 1.0e-6f);
}

TEST (PreviewRendering, LoopsOverItsFrameRange)
{
    const auto voice = makeVoice (1);
    TrackRenderFixture fixture (voice);
    PreviewHarness harness (fixture);

    // Frames 30 to 33 over and over, each frame at its own place on the timeline.
    harness.prepare (harness.request (30, 33));

    // Twelve frames are three rounds of the four-frame loop. The ring is emptied after each one
    // because the position jumps back at the start of a round, and nextPosition tells the place of
    // the oldest unread sample.
    for (int32_t i = 0; i < 12; ++i)
    {
        ASSERT_TRUE (harness.preview.renderNextFrame());
        int32_t position = -1;
        harness.takeFrame (hop, &position);
        EXPECT_EQ (position, harness.expectedPosition (30 + i % 4)) << i;
    }

    EXPECT_EQ (harness.preview.getFramesRendered(), 12);
    // The current frame is the one to be rendered next, so after three full rounds it is the first
    // again.
    EXPECT_EQ (harness.preview.getCurrentFrame(), 30);

    // A single frame is rendered again and again at the same place.
    harness.prepare (harness.request (40, 40));

    for (int32_t i = 0; i < 10; ++i)
    {
        ASSERT_TRUE (harness.preview.renderNextFrame());
        int32_t position = -1;
        harness.takeFrame (hop, &position);
        EXPECT_EQ (position, harness.expectedPosition (40));
    }

    // A range beyond the source is held at its last frame.
    const auto last = fixture.source().frameCount() - 1;
    // Both ends lie past the source, so both are pulled back to the last frame and the loop is one
    // frame long.
    harness.prepare (harness.request (last + 5, last + 9));
    ASSERT_TRUE (harness.preview.renderNextFrame());
    int32_t position = -1;
    harness.takeFrame (hop, &position);
    EXPECT_EQ (position, harness.expectedPosition (last));
}

TEST (PreviewRendering, AMovedRangeLoopsThereAndKeepsANextFrameInsideIt)
{
    const auto voice = makeVoice (1);
    TrackRenderFixture fixture (voice);
    PreviewHarness harness (fixture);
    harness.prepare (harness.request (30, 33));

    // Renders and empties the ring frame by frame, and gives the timeline position of each. It
    // uses EXPECT since a lambda that returns a value can't use ASSERT.
    const auto renderedFrames = [&harness] (int count)
    {
        std::vector<int32_t> positions;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_TRUE (harness.preview.renderNextFrame());
            int32_t position = -1;
            harness.takeFrame (hop, &position);
            positions.push_back (position);
        }
        return positions;
    };
    // The list is taken by value, so its frame numbers can be overwritten by their positions and
    // returned.
    const auto positionsOf = [&harness] (std::vector<int32_t> frames)
    {
        for (auto& f : frames)
            f = harness.expectedPosition (f);
        return frames;
    };

    renderedFrames (2);   // the next frame is 32

    // Still inside the new loop: it goes on from there.
    harness.preview.setFrameRange (31, 34);
    EXPECT_EQ (renderedFrames (4), positionsOf ({ 32, 33, 34, 31 }));

    // Outside it: the loop starts at its first frame; a reversed range is one frame.
    harness.preview.setFrameRange (50, 51);
    EXPECT_EQ (renderedFrames (3), positionsOf ({ 50, 51, 50 }));
    harness.preview.setFrameRange (60, 55);
    // The end lies before the start, so the loop stays on frame 60 and does not run backwards or
    // down to 55.
    EXPECT_EQ (renderedFrames (2), positionsOf ({ 60, 60 }));
}

TEST (PreviewRendering, ResamplesToTheOutputRate)
{
    const auto voice = makeVoice (1);
    TrackRenderFixture fixture (voice);
    PreviewHarness harness (fixture);
    constexpr double outputRate = 48000.0;
    constexpr int frames = 20;
    // The request is built directly because the harness keeps its rate of 44100. Its
    // expectedPosition would use that rate too, so the position is worked out from the output rate
    // below.
    harness.prepare (previewRequestFor (fixture, 30, 60, outputRate));

    ASSERT_TRUE (harness.preview.renderNextFrame());
    const auto* clip = fixture.session.model.findClip (fixture.clipId);

    {
        // The ring lock is taken after the preview's own, as the preview takes them.
        const juce::ScopedLock lock (harness.lock);
        ASSERT_GT (harness.ring.getFill(), 0);
        EXPECT_EQ (harness.ring.nextPosition(), static_cast<int32_t> (std::round (outputRate * clip->timeAtFrame (30))));
    }

    for (int i = 1; i < frames; ++i)
        ASSERT_TRUE (harness.preview.renderNextFrame());

    // Every frame's 256 samples at the output rate, less the converter's delay.
    const double expected = frames * hop * outputRate / rate;
    const juce::ScopedLock lock (harness.lock);
    EXPECT_LE (harness.ring.getFill(), expected + 2.0);
    EXPECT_GE (harness.ring.getFill(), expected - 64.0);
}

TEST (PreviewRendering, SoundStartsFadedInAtTheEighthFrame)
{
    const auto voice = makeVoice (1);
    TrackRenderFixture fixture (voice);
    PreviewHarness harness (fixture);
    harness.prepare (harness.request (20, 60));

    // All ten frames are kept because the faded one is judged by the level of the two that come
    // after it.
    std::vector<juce::AudioBuffer<float>> frames;

    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE (harness.preview.renderNextFrame());
        frames.push_back (harness.takeFrame (hop));
    }

    // The engines need seven frames before anything sounds; those frames are written unchanged.
    for (int i = 0; i < PreviewRendering::fadeInFrame; ++i)
        EXPECT_LT (peakOf (frames[size_t (i)]), 1.0e-6f) << i;

    // The eighth frame rises linearly from 0: never above k / n of the sound that follows it.
    const auto& faded = frames[PreviewRendering::fadeInFrame];
    const float level = std::max (peakOf (frames[8]), peakOf (frames[9]));
    ASSERT_GT (level, 0.01f);
    EXPECT_EQ (faded.getSample (0, 0), 0.0f);

    // The limit follows the ramp with half as much again for peaks that differ between frames: at
    // k = 128 it is 0.75 of the level.
    for (int32_t k = 0; k < hop; ++k)
        EXPECT_LE (std::abs (faded.getSample (0, k)), 1.5f * level * float (k) / float (hop)) << k;

    // A silent frame would satisfy every upper limit above, so some sound is required too.
    EXPECT_GT (peakOf (faded), 0.1f * level);
}

TEST (PreviewRendering, StopWritesOneFadedFrameAndEnds)
{
    const auto voice = makeVoice (1);
    TrackRenderFixture fixture (voice);
    // Two previews of one clip with the same request, each with its own engines and ring. They run
    // in step until one is told to stop, so any difference in the twelfth frame comes from the
    // stop.
    PreviewHarness playing (fixture), stopping (fixture);
    constexpr int framesBefore = 11;

    for (auto* harness : { &playing, &stopping })
    {
        auto request = harness->request (20, 60);
        request.volume = 0.8f;
        request.pan = 0.25f;
        harness->prepare (request);

        for (int i = 0; i < framesBefore; ++i)
        {
            ASSERT_TRUE (harness->preview.renderNextFrame());
            harness->takeFrame (hop);
        }
    }

    ASSERT_TRUE (playing.preview.renderNextFrame());
    const auto open = playing.takeFrame (hop);

    // The request takes effect at the next render, which still writes a full frame but returns
    // false. A caller that took false to mean no output would lose the fade.
    stopping.preview.requestStop();
    EXPECT_FALSE (stopping.preview.renderNextFrame());   // the closing frame
    EXPECT_EQ (stopping.ring.getFill(), hop);
    const auto closing = stopping.takeFrame (hop);

    // The same frame, faded out to near 0.
    ASSERT_GT (peakOf (open), 0.01f);

    for (int c = 0; c < 2; ++c)
        for (int32_t k = 0; k < hop; ++k)
            EXPECT_NEAR (closing.getSample (c, k), open.getSample (c, k) * (1.0f - float (k) / float (hop)), 1.0e-6f);

    // The last factor is 1 - 255/256, so 1/256 of the open frame's peak is the most that can
    // remain.
    EXPECT_LT (std::abs (closing.getSample (0, hop - 1)), peakOf (open) / float (hop) + 1.0e-6f);
}

TEST (PreviewRendering, MonoGivesEqualChannelsStereoRendersTheRightChannel)
{
    // The pool outlives both fixtures, which live inside the loop body, and is deleted after the
    // loop.
    GlobalThreadPool::createInstance (2);

    for (const bool stereo : { false, true })
    {
        const auto voice = makeVoice (stereo ? 2 : 1);
        TrackRenderFixture fixture (voice, stereo);
        PreviewHarness harness (fixture);
        harness.prepare (harness.request (20, 60));

        // Largest values over all 14 frames, as the first seven are close to silent and would say
        // nothing about the channels.
        float difference = 0.0f, level = 0.0f;

        for (int i = 0; i < 14; ++i)
        {
            ASSERT_TRUE (harness.preview.renderNextFrame());
            const auto frame = harness.takeFrame (hop);
            level = std::max (level, peakOf (frame));

            for (int32_t k = 0; k < hop; ++k)
                difference = std::max (difference, std::abs (frame.getSample (0, k) - frame.getSample (1, k)));
        }

        ASSERT_GT (level, 0.01f);

        // At 0.7 of the left, the right channel should differ by roughly 0.3 of the level, well
        // over the limit. From a mono voice both channels must be equal to the last bit.
        if (stereo)
            EXPECT_GT (difference, 0.05f * level);   // the right channel is quieter (0.7)
        else
            EXPECT_EQ (difference, 0.0f);
    }

    GlobalThreadPool::deleteInstance();
}
