/*
 * Renders a synthetic sung note through a track fixture with harmony voices added, then measures
 * the pitch, level or exact samples of the result. An unshifted main voice reproduces the source
 * sample for sample, so subtracting the source leaves only the harmony. Most tests run with a
 * process-wide thread pool that is created and deleted around each one, while the last removes the
 * pool and expects the same work to be completed. Measurements of pitch and level start some way
 * into the render, because a voice is silent for its first frames.
 */
#include "analysis/GlobalThreadPool.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"

#include "resynthesis/SpectrumProbe.h"
#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double rate = 44100.0;

    // Both versions are generated on the first call and kept until the process ends, so fixtures
    // can refer to them and tests share them unchanged. Any count other than 1 returns the stereo
    // version.
    const GeneratedVoice& steadyA3 (int channels = 1)
    {
        static const auto make = [] (int count) {
            auto settings = SungVoiceSettings::melody ({ 57.0f }, 1.3, 0.0, rate);
            settings.numChannels = count;
            return generateSungVoice (settings);
        };
        static const auto mono = make (1);
        static const auto stereo = make (2);
        return channels == 1 ? mono : stereo;
    }

    std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
    {
        return { buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples() };
    }

    /** Output minus the source, channel 0, over the output. */
    std::vector<float> residual (const juce::AudioBuffer<float>& output, const GeneratedVoice& voice)
    {
        // Past the end of the source its samples count as zero, so the remaining output is kept as
        // it is. A residual of exactly zero means that output and source are identical there.
        std::vector<float> result (static_cast<size_t> (output.getNumSamples()));
        for (int n = 0; n < output.getNumSamples(); ++n)
            result[static_cast<size_t> (n)] = output.getSample (0, n) - (n < voice.numSamples() ? voice.audio.getSample (0, n) : 0.0f);
        return result;
    }

    // Covers the times from inclusive to exclusive, in seconds, and stops at the end of the
    // signal. An empty range returns 0, so a check for silence needs a range that lies inside the
    // signal.
    float peakOf (const std::vector<float>& signal, double from, double to)
    {
        float peak = 0.0f;
        for (auto n = static_cast<size_t> (from * rate); n < std::min (signal.size(), static_cast<size_t> (to * rate)); ++n)
            peak = std::max (peak, std::abs (signal[n]));
        return peak;
    }

    int32_t seconds (double s)
    {
        return static_cast<int32_t> (s * rate);
    }

    /** Renders with the process-wide pool, as the processing threads do. */
    class HarmonyRendering : public ::testing::Test
    {
    protected:
        // The instance is global, so it is removed after each test and does not reach tests that
        // expect no pool.
        void SetUp() override    { GlobalThreadPool::createInstance (4); }
        void TearDown() override { GlobalThreadPool::deleteInstance(); }
    };
}

TEST_F (HarmonyRendering, AVoiceSoundsAtItsOwnPitch)
{
    struct Case
    {
        float semitones;
        double expectedHz;
    };

    // A soloed voice silences the main voice, so the output is the voice alone.
    for (const auto& c : { Case { 12.0f, 440.0 }, Case { 7.0f, 220.0 * std::pow (2.0, 7.0 / 12.0) }, Case { 0.0f, 220.0 } })
    {
        TrackRenderFixture fixture (steadyA3());
        VoiceSettings voice;
        voice.pitch = c.semitones;
        voice.solo = true;
        fixture.setVoices ({ voice });
        fixture.setHarmonyRanges ({ { 0.0f, 10.0f } });

        const auto output = channelOf (fixture.renderSamples (seconds (0.6)), 0);
        // The 4096 samples from 0.4 s end at about 0.49 s, inside the 0.6 s rendered. The
        // tolerance of 1 percent is far less than a semitone, which is about 6 percent.
        const double hz = estimateFundamental (output, seconds (0.4), 4096, rate);
        EXPECT_NEAR (hz, c.expectedHz, c.expectedHz * 0.01) << c.semitones << " semitones";
    }
}

TEST_F (HarmonyRendering, VoicesSoundOnlyInsideTheTimeline)
{
    TrackRenderFixture fixture (steadyA3());
    VoiceSettings fifth;
    fifth.pitch = 7.0f;
    fixture.setVoices ({ fifth });
    fixture.setHarmonyRanges ({ { 0.3f, 0.6f }, { 0.8f, 1.1f } });

    // The main voice passes through unchanged, so what differs from the source is the voice.
    const auto output = fixture.renderSamples (seconds (1.3));
    const auto voice = residual (output, steadyA3());
    // A voice is switched in whole frames, so it may sound for up to one hop, about 5.8 ms, after
    // its range ends. The checks for silence start after that.
    const double hop = 256 / rate;

    EXPECT_EQ (peakOf (voice, 0.0, 0.3), 0.0f);
    EXPECT_EQ (peakOf (voice, 0.6 + hop, 0.8), 0.0f);
    EXPECT_EQ (peakOf (voice, 1.1 + hop, 1.3), 0.0f);
    EXPECT_GT (peakOf (voice, 0.45, 0.55), 0.05f);
    EXPECT_GT (peakOf (voice, 0.95, 1.05), 0.05f);
    // 329.63 Hz is seven semitones above the note's 220 Hz. Measuring in the second range shows
    // that the pitch is right after a restart too.
    EXPECT_NEAR (estimateFundamental (voice, seconds (0.95), 4096, rate), 329.63, 3.3);

    // A voice that starts again begins from a fresh engine, not with what it analysed when it
    // stopped: its first seven frames fill the engine's history and delay in silence.
    const auto restart = static_cast<size_t> (std::ceil (0.8 * rate / 256.0) * 256.0);
    // The second range starts at sample 35280, and the first frame boundary from there is 138 x
    // 256 = 35328. Seven silent frames last until sample 37120, and sound must appear within the
    // next three.
    EXPECT_EQ (peakOf (voice, restart / rate, restart / rate + 7 * hop), 0.0f);
    EXPECT_GT (peakOf (voice, restart / rate + 7 * hop, restart / rate + 10 * hop), 0.0f);
}

TEST_F (HarmonyRendering, MutedVoicesAreNotWaitedFor)
{
    struct Case
    {
        const char* name;
        bool soloFirst;
        bool silentOutput;
    };

    // A muted voice that is soloed still silences the main voice, so nothing at all is heard.
    // Without the solo the main voice remains and the output equals the source.
    for (const auto& c : { Case { "all muted", false, false }, Case { "a muted solo voice", true, true } })
    {
        SCOPED_TRACE (c.name);
        TrackRenderFixture fixture (steadyA3());
        std::vector<VoiceSettings> voices (3);
        for (auto& voice : voices)
        {
            voice.mute = true;
            voice.pitch = 5.0f;
        }
        voices[0].solo = c.soloFirst;
        fixture.setVoices (voices);
        fixture.setHarmonyRanges ({ { 0.0f, 10.0f } });

        const auto output = fixture.renderSamples (seconds (0.5));

        // Muted voices count as expected jobs and must also report themselves done. If the two
        // counts differed, a renderer waiting for them to match would not finish.
        EXPECT_EQ (fixture.session.renderResources->renderJobsExpected.load(), 3);
        EXPECT_EQ (fixture.session.renderResources->renderJobsDone.load(), 3);

        // This reads a flag that JUCE sets on clear and drops once write access is requested, so
        // it shows that nothing was written after the clear.
        for (auto& buffer : fixture.session.renderResources->voiceBuffers[0])
            EXPECT_TRUE (buffer.hasBeenCleared());

        if (c.silentOutput)
            EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);
        else
            EXPECT_EQ (peakOf (residual (output, steadyA3()), 0.0, 0.5), 0.0f) << "only cleared buffers are mixed";
    }
}

TEST_F (HarmonyRendering, PanSilencesTheOtherSideOnStereoOutputs)
{
    struct Case
    {
        const char* name;
        bool stereoOutput;
        float pan;
        bool leftSilent, sidesEqual;
    };

    // Full pan leaves the left side exactly zero on a stereo output. With a mono output the pan
    // has no effect and both channels carry the same samples.
    const Case cases[] = {
        { "pan 100, stereo", true, 100.0f, true, false },
        { "pan 0, stereo", true, 0.0f, false, true },
        { "pan 100, mono output", false, 100.0f, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TrackRenderFixture fixture (steadyA3());
        fixture.session.stereoOutput = c.stereoOutput;
        VoiceSettings voice;
        voice.pitch = 3.0f;
        voice.pan = c.pan;
        voice.solo = true;
        fixture.setVoices ({ voice });
        fixture.setHarmonyRanges ({ { 0.0f, 10.0f } });

        const auto output = fixture.renderSamples (seconds (0.5));
        const auto left = output.getMagnitude (0, 0, output.getNumSamples());
        const auto right = output.getMagnitude (1, 0, output.getNumSamples());

        EXPECT_GT (right, 0.05f);
        // Both comparisons are exact on purpose: a silenced side holds true zeros, and equal sides
        // match sample for sample.
        EXPECT_EQ (left == 0.0f, c.leftSilent);
        EXPECT_EQ (channelOf (output, 0) == channelOf (output, 1), c.sidesEqual);
    }

    // The main voice's pan 100 silences its left side too.
    TrackRenderFixture fixture (steadyA3());
    fixture.session.renderParameters.setMainPan (100.0);
    const auto output = fixture.renderSamples (seconds (0.5));
    EXPECT_EQ (output.getMagnitude (0, 0, output.getNumSamples()), 0.0f);
    EXPECT_GT (output.getMagnitude (1, 0, output.getNumSamples()), 0.05f);
}

TEST_F (HarmonyRendering, TheSecondChannelRendersTheRightChannel)
{
    TrackRenderFixture fixture (steadyA3 (2), true);

    // Unedited, both channels pass through as they are.
    const auto unedited = fixture.renderSamples (seconds (0.5));
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < unedited.getNumSamples(); ++n)
            ASSERT_EQ (unedited.getSample (channel, n), steadyA3 (2).audio.getSample (channel, n)) << channel << ", " << n;

    // Shifted, the right channel is resynthesised from its own samples (0.7 of the left).
    fixture.session.renderParameters.setMainPitchShift (2.0);
    // Going back to the start makes the shifted render cover the same part of the note as the
    // unedited one.
    fixture.seek (0);
    const auto shifted = fixture.renderSamples (seconds (0.7));
    const int from = seconds (0.3), length = seconds (0.3);
    // A ratio near 1 would mean that the left channel had been used for both sides. The window
    // from 0.3 to 0.6 s leaves out the silent start.
    const double ratio = shifted.getRMSLevel (1, from, length) / shifted.getRMSLevel (0, from, length);
    EXPECT_NEAR (ratio, 0.7, 0.05);
    EXPECT_NEAR (estimateFundamental (channelOf (shifted, 1), from, 4096, rate), 220.0 * std::pow (2.0, 2.0 / 12.0), 2.5);
}

// A plain TEST, since the fixture class would create a pool. Deleting the instance first makes the
// result independent of the tests that ran before.
TEST (HarmonyRenderingWithoutPool, JobsRunOnTheRenderingThread)
{
    GlobalThreadPool::deleteInstance();
    ASSERT_EQ (GlobalThreadPool::getInstance(), nullptr);

    TrackRenderFixture fixture (steadyA3 (2), true);
    fixture.session.renderParameters.setMainPitchShift (1.0);
    VoiceSettings octave;
    octave.pitch = 12.0f;
    fixture.setVoices ({ octave, octave });
    fixture.setHarmonyRanges ({ { 0.0f, 10.0f } });

    const auto output = fixture.renderSamples (seconds (0.7));

    // Both voice jobs must be complete when the render returns, although there are no worker
    // threads to run them.
    EXPECT_EQ (fixture.session.renderResources->renderJobsDone.load(), 2);
    for (auto& buffer : fixture.session.renderResources->voiceBuffers[0])
        EXPECT_FALSE (buffer.hasBeenCleared()) << "the voices were rendered";

    const int from = seconds (0.3), length = seconds (0.3);
    EXPECT_GT (output.getRMSLevel (1, from, length), 0.3f * output.getRMSLevel (0, from, length));
    // The voices lie an octave above the source note, at 440 Hz, while the main voice, raised one
    // semitone, has partials near 233 and 466 Hz. 300 Hz falls between these partials and serves
    // as the floor. With 8192 samples the bins are about 5.4 Hz apart, enough to separate 440 from
    // 466.
    const SpectrumProbe probe (channelOf (output, 0), from, 8192, rate);
    EXPECT_GT (probe.levelAt (440.0), probe.levelAt (300.0) + 20.0) << "the voices an octave above the notes";
}
