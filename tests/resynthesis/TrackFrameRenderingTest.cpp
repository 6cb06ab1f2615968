/*
 * Renders a generated voice frame by frame through a fixture and compares the output with the
 * source samples. Untouched frames must come out as exact copies, so those tests demand a
 * deviation of zero, with a delay that is either the latency or, after a seek, none. The other
 * tests change gains, frame lengths, pitch or the render state and check the sample counts, the
 * queue and the delay that result. Tests that call the renderer directly hold the session's render
 * lock and pass a count that goes in as the requested length and comes back as the delivered one.
 */
#include "model/SourceData.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/MainVoiceFrame.h"
#include "resynthesis/TrackFrameRenderer.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"

#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
    constexpr int32_t latency = 1792;   // half the 4096 block minus one hop

    // The voice is generated on first use and then shared by the tests, which only read it.
    const GeneratedVoice& sungA3()
    {
        static const auto voice = [] {
            auto settings = SungVoiceSettings::melody ({ 57.0f, 60.0f }, 0.6, 0.0, 44100.0);
            settings.notes[0].vibratoCents = 30.0f;
            settings.breathSnrDb = 35.0f;
            return generateSungVoice (settings);
        }();
        return voice;
    }

    float sourceAt (const GeneratedVoice& voice, int channel, int64_t index)
    {
        // Positions outside the voice count as silence, so the first 1792 output samples of a
        // delayed render are compared with zeros.
        return index >= 0 && index < voice.numSamples() ? voice.audio.getSample (channel, static_cast<int> (index)) : 0.0f;
    }

    /** Largest |output[n] - gain(n) x source[n - delay]| over [from, to). */
    template <typename Gain>
    float largestDeviation (const juce::AudioBuffer<float>& output, const GeneratedVoice& voice, int channel,
                            int64_t delay, int from, int to, Gain&& gain)
    {
        // Whichever output channel is checked, the reference is channel 0 of the voice. A negative
        // delay looks ahead in the source, and an empty range returns 0, which a caller would take
        // for a perfect match.
        float worst = 0.0f;
        for (int n = from; n < std::min (to, output.getNumSamples()); ++n)
            worst = std::max (worst, std::abs (output.getSample (channel, n) - gain (n) * sourceAt (voice, 0, n - delay)));
        return worst;
    }

    float largestDeviation (const juce::AudioBuffer<float>& output, const GeneratedVoice& voice, int channel,
                            int64_t delay, int from, int to)
    {
        return largestDeviation (output, voice, channel, delay, from, to, [] (int) { return 1.0f; });
    }
}

TEST (TrackFrameRendering, UnchangedFramesAreTheSourceDelayedByTheLatency)
{
    TrackRenderFixture fixture (sungA3());
    const auto frames = fixture.source().frameCount();
    std::vector<int32_t> counts;
    const auto output = fixture.renderFrames (frames, &counts);

    // Every call must deliver exactly one hop, since no frame length was edited.
    EXPECT_TRUE (std::all_of (counts.begin(), counts.end(), [] (int32_t c) { return c == 256; }));
    EXPECT_EQ (fixture.state().frameRunCount, 0) << "no engine ran";

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (largestDeviation (output, sungA3(), channel, latency, 0, output.getNumSamples()), 0.0f);
}

TEST (TrackFrameRendering, AfterASeekTheBlocksStartWithTheSourceAtThePosition)
{
    TrackRenderFixture fixture (sungA3());
    const auto output = fixture.renderSamples (sungA3().numSamples());

    // Here the delay is 0: the renderer has already worked through its latency before the first
    // sample is handed out.
    EXPECT_EQ (largestDeviation (output, sungA3(), 0, 0, 0, output.getNumSamples()), 0.0f);

    // A seek into the middle primes the frames before the position and again starts there.
    const int32_t position = 200 * 256;
    // Position 51200 is passed below as a delay of -51200, so output sample 0 is compared with
    // source sample 51200.
    fixture.seek (position);
    const auto resumed = fixture.renderSamples (8192);
    EXPECT_EQ (largestDeviation (resumed, sungA3(), 1, -position, 0, resumed.getNumSamples()), 0.0f);
    // The 8192 samples are 32 frames of 256. The frame position runs ahead of the audible one by
    // the priming offset.
    EXPECT_EQ (fixture.state().framePosition, position + fixture.state().primingOffset + 32 * 256);
}

TEST (TrackFrameRendering, LevelVolumeAndPanRampOverEachFrame)
{
    // One row of settings; the level and gain edits cover separate frames, so each ramp can be
    // seen by itself.
    struct Case
    {
        const char* name;
        double volume, pan;
        float levelScale;   // over frames 100 to 119
        float gain;         // over frames 140 to 149
    };

    const Case cases[] = {
        { "unchanged", 100.0, 0.0, 1.0f, 1.0f },
        { "level doubled, then muted", 100.0, 0.0, 2.0f, 0.0f },
        { "pan 100 silences the left", 100.0, 100.0, 1.0f, 1.0f },
        { "volume 50, pan -50", 50.0, -50.0, 1.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TrackRenderFixture fixture (sungA3());
        auto& source = fixture.source();

        // Level and gain alone do not make a frame edited: the frames still pass through.
        for (int f = 100; f < 120; ++f)
            source.level.set (static_cast<size_t> (f), source.originalLevel[static_cast<size_t> (f)] * c.levelScale);
        for (int f = 140; f < 150; ++f)
            source.gain.set (static_cast<size_t> (f), c.gain);

        fixture.session.renderParameters.setMainVolume (c.volume);
        fixture.session.renderParameters.setMainPan (c.pan);
        const auto output = fixture.renderFrames (source.frameCount());

        // The small constant keeps the ratio finite where the original level is zero, and the cap
        // of 20 limits what a large ratio can do to a quiet frame.
        const auto frameGain = [&source] (int f) {
            const auto i = static_cast<size_t> (f);
            return std::min (20.0f, (source.level[i] + 0.0001f) / (source.originalLevel[i] + 0.0001f) * source.gain[i]);
        };

        for (int channel = 0; channel < 2; ++channel)
        {
            // Pan only ever attenuates the far side. Volume 50 with pan -50 gives the left min(1,
            // 1.5) x 0.5 = 0.5 and the right 0.5 x 0.5 = 0.25.
            const double side = std::min (1.0, channel == 0 ? 1.0 - c.pan / 100.0 : 1.0 + c.pan / 100.0) * c.volume / 100.0;
            const auto expectedGain = [&] (int n) {
                const int f = n / 256, k = n % 256;
                // Frame f - 6 does not exist yet for these frames; the comparison below starts at
                // frame 6 for the same reason.
                if (f < 6)
                    return 1.0f;
                // The gain runs linearly from one frame's value to the next. When the level
                // doubles at source frame 100, output frame 105 ramps from 1 to about 2 and stands
                // near 1.5 at k = 128.
                const float g1 = frameGain (f - 6), g2 = frameGain (f - 5);
                return static_cast<float> ((g1 + (g2 - g1) * k / 256.0) * side);
            };

            // The expected gain is computed in a different order of roundings, so a small
            // tolerance replaces the exact match used for plain copies.
            EXPECT_LT (largestDeviation (output, sungA3(), channel, latency, 6 * 256, output.getNumSamples(), expectedGain), 1.0e-6f)
                << "channel " << channel;
        }
    }
}

TEST (TrackFrameRendering, FrameLengthsFollowTheTimingEdits)
{
    struct Case
    {
        int32_t frameLength, blockLength;
    };

    // Hop 256; the 4096 engine synthesises at most 1024 samples, the 8192 engine 2048.
    for (const auto& c : { Case { 300, 512 }, Case { 1500, 1024 }, Case { 200, 256 }, Case { 256, 256 }, Case { 40, 256 } })
        EXPECT_EQ (frameBlockLength (c.frameLength, 256, 1024), c.blockLength) << c.frameLength;

    // 1500 becomes 2048 and not 1536, the next multiple of the hop, so lengths grow by doubling.
    // Lengths below the hop are raised to it.
    EXPECT_EQ (frameBlockLength (1500, 512, 2048), 2048);
    EXPECT_EQ (frameBlockLength (100, 512, 2048), 512);

    // A frame of 300 samples comes out five frames later, 44 samples longer than the hop, and
    // everything after it comes out that much later (less what the alignment moved back).
    TrackRenderFixture fixture (sungA3());
    const int32_t edited = 60;
    // Only the length of this one frame changes, so any other count that differs from 256 would be
    // an error.
    fixture.source().frameHops.set (edited, 300);
    std::vector<int32_t> counts;
    const auto output = fixture.renderFrames (fixture.source().frameCount(), &counts);

    for (size_t f = 0; f < counts.size(); ++f)
        EXPECT_EQ (counts[f], f == edited + 5 ? 300 : 256) << "frame " << f;

    const auto& queue = fixture.session.renderResources->laneFrameQueues[0];
    // Five frames stay queued at the end, which is the same distance as between an edited frame
    // and the call that delivers its length.
    EXPECT_EQ (queue.size(), 5u);

    // The longer frame pushes the tail back by 300 - 256 = 44 samples and the alignment shift
    // takes its part off again: 1836 minus the shift.
    const int64_t delay = latency + 44 - fixture.state().alignmentShift;
    // The bound is 204 samples; a period of A3 at 44100 Hz is about 200.
    EXPECT_LE (std::abs (fixture.state().alignmentShift), 4096 / 20) << "within a period of the voice";
    // The samples around the edit are left out of both comparisons, because there the output is
    // synthesised and not copied. Exact copies are expected up to sample 12544 and again from
    // 18476.
    const int tailStart = (edited + 12) * 256 + 44;
    EXPECT_EQ (largestDeviation (output, sungA3(), 0, delay, tailStart, output.getNumSamples()), 0.0f);
    EXPECT_EQ (largestDeviation (output, sungA3(), 0, latency, 0, (edited - 11) * 256), 0.0f) << "before the edit";
}

TEST (TrackFrameRendering, LeadInIsSilenceWithoutAdvancingTheFrames)
{
    TrackRenderFixture fixture (sungA3());
    fixture.state().leadInSamples = 1000;

    std::vector<int32_t> counts;
    for (int i = 0; i < 4; ++i)
    {
        int32_t count = 256;
        // A non-zero mark in the reused buffer proves that the call wrote silence and did not
        // merely leave the buffer alone.
        fixture.blockBuffer.setSample (0, 0, 1.0f);
        const juce::ScopedLock lock (fixture.session.renderLockA);
        fixture.session.renderTrackBlock (&fixture.state(), fixture.clipId, true, fixture.blockBuffer, &count);
        EXPECT_EQ (fixture.blockBuffer.getSample (0, 0), 0.0f);
        counts.push_back (count);
        fixture.state().position += count;
    }

    // 1000 = 3 x 256 + 232: the last block is cut short so that the voice can start exactly where
    // the lead-in ends.
    EXPECT_EQ (counts, (std::vector<int32_t> { 256, 256, 256, 232 }));
    EXPECT_EQ (fixture.state().framePosition, 0);
}

TEST (TrackFrameRendering, FramesThatCannotBeRenderedWriteSilence)
{
    // Each case breaks one condition of a working fixture through its function.
    struct Case
    {
        const char* name;
        std::function<void (TrackRenderFixture&)> spoil;
    };

    const Case cases[] = {
        { "no lane", [] (TrackRenderFixture& f) { f.state().lane = -1; } },
        { "a lane that does not exist", [] (TrackRenderFixture& f) { f.state().lane = 3; } },
        { "a source that is gone", [] (TrackRenderFixture& f) { f.state().sourceId = 99; } },
        { "a frame before the source", [] (TrackRenderFixture& f) { f.state().framePosition = -5000; f.state().primingEnd = -6000; } },
        { "no engine in the lane", [] (TrackRenderFixture& f) { f.session.renderResources->engineLanes[0].mainEngine.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TrackRenderFixture fixture (sungA3());
        // Thirty frames are rendered first, so the failure strikes a track that is already
        // running.
        fixture.renderSamples (30 * 256);
        c.spoil (fixture);

        // Filling the buffer with 0.5 makes sure that a call which returns early without clearing
        // it fails the silence check.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (fixture.blockBuffer.getWritePointer (channel), 0.5f, 1024);

        int32_t count = 256;
        const juce::ScopedLock lock (fixture.session.renderLockA);
        fixture.session.renderTrackBlock (&fixture.state(), fixture.clipId, true, fixture.blockBuffer, &count);

        // The full block is still reported, so the track keeps its timing while it is silent.
        EXPECT_EQ (count, 256);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (fixture.blockBuffer.getMagnitude (channel, 0, count), 0.0f);
    }
}

TEST (TrackFrameRendering, StoredLengthsStayInsideTheBuffers)
{
    TrackRenderFixture fixture (sungA3());
    auto& source = fixture.source();

    // Hops far beyond any edit limit; the pitch slider makes every frame synthesised, so each
    // comes out five frames later with its own length.
    fixture.session.renderParameters.setMainPitchShift (0.5);

    // Frames 60 to 63 should deliver the upper limit of 32768 samples and frame 64, with its
    // negative hop, the lower limit of 1. With five frames of delay they appear from count 65 to
    // count 69.
    for (size_t f = 60; f < 64; ++f)
        source.frameHops.set (f, 1000000);
    source.frameHops.set (64, -7);

    std::vector<int32_t> counts;
    // Ninety frames go well past count 69, so the frames after the extreme lengths are checked
    // too.
    const auto output = fixture.renderFrames (90, &counts);

    EXPECT_TRUE (std::all_of (counts.begin(), counts.end(), [] (int32_t c) { return c >= 1 && c <= 32768; }));
    EXPECT_EQ (counts[65], 32768);
    EXPECT_EQ (counts[69], 1);

    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < output.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (output.getSample (channel, n)));
}

TEST (TrackFrameRendering, AQueuedLengthOfAnotherEngineSizeIsCutToThisEngine)
{
    // A lane that served a high-rate track offline queued frames of 2048 samples; the 4096 engine
    // synthesises at most 1024, which are then stretched to the queued output length.
    TrackRenderFixture fixture (sungA3());
    fixture.session.renderParameters.setMainPitchShift (0.5);
    fixture.renderFrames (40);
    // The front entry is the next one to be taken, so the following call meets the oversized
    // length at once.
    fixture.session.renderResources->laneFrameQueues[0].front() = { 2048, 2048 };

    int32_t count = 256;
    {
        const juce::ScopedLock lock (fixture.session.renderLockA);
        renderTrackFrames (fixture.session.frameRenderContext(), fixture.blockBuffer, fixture.state(), fixture.clipId, fixture.sourceId, &count,
                           false, false, true);
    }

    // The output length is kept although the synthesis is cut. The loop below depends on it, so a
    // wrong count ends the test here.
    ASSERT_EQ (count, 2048);
    const auto* samples = fixture.blockBuffer.getReadPointer (0);
    // Silence would also satisfy the half-way check, so the output must be audible.
    EXPECT_GT (fixture.blockBuffer.getMagnitude (0, 0, count), 0.01f);

    // 1024 samples resampled to 2048: every odd sample lies half-way between its neighbours.
    for (int m = 0; m < 1023; ++m)
        ASSERT_NEAR (samples[2 * m + 1], 0.5f * (samples[2 * m] + samples[2 * m + 2]), 1.0e-6f) << m;
}

TEST (TrackFrameRendering, TheAlignmentSearchStaysInsideTheBlock)
{
    // A fundamental of one cycle per block makes the search span the whole block; at 96 kHz the
    // block fills the renderer's block buffer exactly.
    static const auto voice = generateSungVoice (SungVoiceSettings::melody ({ 57.0f }, 0.5, 0.0, 96000.0));
    TrackRenderFixture fixture (voice);
    auto& source = fixture.source();
    ASSERT_EQ (source.analysisBlockSize, 8192);
    std::fill (source.rawPitch.begin(), source.rawPitch.end(), 1.0f);

    // Frames 40 to 45 are marked as edited without changing their values, which is enough to bring
    // in the engine and the alignment.
    for (size_t f = 40; f < 46; ++f)
        source.frameEditCounts.set (f, 1);

    // Seventy frames go past frame 53, where the last alignment is expected.
    const auto output = fixture.renderFrames (70);

    EXPECT_EQ (fixture.state().lastAlignedFrame, 53) << "eight frames after the last edited one";
    EXPECT_LE (std::abs (fixture.state().alignmentShift), 8192);

    for (int n = 0; n < output.getNumSamples(); ++n)
        ASSERT_TRUE (std::isfinite (output.getSample (0, n)));
}
