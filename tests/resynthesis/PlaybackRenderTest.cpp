/*
 * Renders a sung voice through the playback path and holds the result against the input, sample by
 * sample or by the pitch found when the output is analysed again. The voice and its analysis are
 * built once and shared, while each render gets a session of its own, so a shift or rate from one
 * test can't reach another. Lengths are compared as well, because a render can have the right
 * pitch and still end too early or too late.
 */
#include "support/PlaybackRenderSession.h"

#include "support/MemoryAudioReader.h"
#include "support/NoteShiftChecks.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    const GeneratedVoice& voice()
    {
        // The lambda runs at the first call and the static keeps its result, so the tests can run
        // in any order and share one voice. The returned reference stays valid until the program
        // ends.
        static const auto generated = []
        {
            auto settings = SungVoiceSettings::melody ({ 57.0f, 61.0f, 59.0f }, 0.5, 0.0, 44100.0);
            settings.notes[1].vibratoCents = 40.0f;
            return generateSungVoice (settings);
        }();
        return generated;
    }

    const PitchTrackResult& analysisOfVoice()
    {
        static const auto result = []
        {
            MemoryAudioReader reader (voice().audio, voice().sampleRate);
            PitchTrackResult analysed;
            // An ASSERT can't be used here, as it returns without a value and the lambda must
            // return a result. A failed analysis is therefore reported once, by whichever test
            // asks first.
            EXPECT_TRUE (PlaybackRenderSession::analyse (reader, analysed));
            return analysed;
        }();
        return result;
    }

    juce::AudioBuffer<float> render (double semitones, double outputRate, double start = 0.0)
    {
        EditingSession session;
        const auto clipId = PlaybackRenderSession::addAnalysedClip (session, analysisOfVoice(),
                                                                    std::make_unique<MemoryAudioReader> (voice().audio, voice().sampleRate), "voice",
                                                                    start);
        // The shift belongs to the session's parameters, so it has to be set before the clip is
        // rendered. The start passed above is in seconds.
        session.renderParameters.setMainPitchShift (semitones);
        return PlaybackRenderSession::renderClip (session, clipId, outputRate);
    }

    /** Per-frame fundamental (Hz, 0 where unvoiced) of audio, by the pitch-track job. */
    std::vector<double> fundamentalOf (const juce::AudioBuffer<float>& audio, double rate)
    {
        PitchTrackResult result;
        return NoteShiftChecks::fundamentalOf (audio, rate, result);
    }

    // Takes a copy because nth_element reorders its input. With an even count the upper of the two
    // middle values is returned: for four values that is index 2 of the sorted order.
    double median (std::vector<double> values)
    {
        // Without this the middle iterator would equal end() and be dereferenced.
        if (values.empty())
            return 0.0;
        auto middle = values.begin() + std::ptrdiff_t (values.size() / 2);
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }

    /** Median over frames voiced in both of 12 log2 (shifted / original). */
    double medianShiftInSemitones (const std::vector<double>& original, const std::vector<double>& shifted, size_t* frames)
    {
        // An unvoiced frame is 0 and would make the logarithm infinite or undefined, so a frame
        // counts if it is voiced in both. A ratio of 2 gives 12 semitones.
        std::vector<double> shifts;
        for (size_t j = 0; j < std::min (original.size(), shifted.size()); ++j)
            if (original[j] > 0.0 && shifted[j] > 0.0)
                shifts.push_back (12.0 * std::log2 (shifted[j] / original[j]));
        *frames = shifts.size();
        return median (shifts);
    }

    int32_t clipLength (double rate)
    {
        // The analysis ends at the last whole hop; the render goes on to the input's last sample.
        return int32_t (std::llround (voice().audio.getNumSamples() / voice().sampleRate * rate));
    }
}

TEST (PlaybackRender, UneditedClipComesBackUnchangedAndInTime)
{
    // A seek primes the engines, so the render-ahead path adds no latency of its own.
    const auto output = render (0.0, voice().sampleRate);
    ASSERT_EQ (output.getNumSamples(), clipLength (voice().sampleRate));

    // The voice's channel 0 is the reference for both output channels.
    float largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (output.getSample (channel, i) - voice().audio.getSample (0, i)));

    EXPECT_LT (largest, 1.0e-6f);
}

TEST (PlaybackRender, PitchShiftRaisesTheFundamentalByItsSemitones)
{
    const auto output = render (3.0, voice().sampleRate);
    ASSERT_EQ (output.getNumSamples(), clipLength (voice().sampleRate));

    // The frame count is checked along with the median, since the median of no frames is 0. Where
    // no shift is expected, two tracks without a common voiced frame would otherwise pass.
    size_t frames = 0;
    const double shift = medianShiftInSemitones (fundamentalOf (voice().audio, voice().sampleRate),
                                                 fundamentalOf (output, voice().sampleRate), &frames);
    EXPECT_GT (frames, 200u);
    EXPECT_NEAR (shift, 3.0, 0.1);
}

TEST (PlaybackRender, OutputRateChangesTheLengthNotThePitch)
{
    for (const double rate : { 48000.0, 22050.0 })
    {
        SCOPED_TRACE (rate);
        const auto output = render (0.0, rate);
        EXPECT_EQ (output.getNumSamples(), clipLength (rate));

        size_t frames = 0;
        const double shift = medianShiftInSemitones (fundamentalOf (voice().audio, voice().sampleRate),
                                                     fundamentalOf (output, rate), &frames);
        EXPECT_GT (frames, 200u);
        EXPECT_NEAR (shift, 0.0, 0.1);
    }
}

// At 384 kHz a timeline position passes 2^31 samples after 93 minutes: a clip 100 minutes in
// renders as it does at the start. Its end there is a float time a few ulps coarse, so only the
// length may differ, by that much.
TEST (PlaybackRender, AClipPastTwoToTheThirtyOneOutputSamplesRendersAsAtTheStart)
{
    constexpr double highRate = 384000.0;
    constexpr float late = 6000.0f;
    // 6000 s at 384 kHz is 2,304,000,000 samples, above the 32-bit limit of 2,147,483,647.
    ASSERT_GT (late * highRate, double (std::numeric_limits<int32_t>::max()));

    const auto first = render (2.0, highRate);
    const auto later = render (2.0, highRate, late);
    // Floats near 6000 lie 1/2048 s apart, which is 187.5 samples at this rate, so four steps
    // allow 750 samples.
    const double coarseness = 4.0 * (std::nextafter (late, 2.0f * late) - late) * highRate;
    ASSERT_EQ (first.getNumSamples(), clipLength (highRate));
    ASSERT_NEAR (later.getNumSamples(), first.getNumSamples(), coarseness);

    // The ends may differ, so the tolerance and another 4096 samples are left out of the
    // comparison.
    const int compared = std::min (first.getNumSamples(), later.getNumSamples()) - int (coarseness) - 4096;
    float largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < compared; ++i)
            largest = std::max (largest, std::abs (first.getSample (channel, i) - later.getSample (channel, i)));

    // Shows that the loop above covered more than half of the clip and did not pass by comparing
    // next to nothing.
    EXPECT_GT (compared, first.getNumSamples() / 2);
    EXPECT_LT (largest, 1.0e-6f);
}
