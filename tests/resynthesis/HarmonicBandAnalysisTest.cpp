/*
 * Runs short test signals through the resynthesis engine and the upper band extractor and compares
 * the results with values worked out independently. Fundamentals are passed in bins, that is
 * cycles per analysed block, not in hertz. The engine stores each analysed frame in a ring, so the
 * order of calls matters: where both analyses run on a block, the phase vocoder goes first and the
 * multi-resolution split follows. Band signals are checked against a slow, direct computation, and
 * phases against a sinusoid whose phase is known at each sample.
 */
#include "resynthesis/ResynthesisEngine.h"
#include "resynthesis/UpperBandExtractor.h"

#include "analysis/ComplexFft.h"
#include "dsp/SignalProcessing.h"
#include "support/SignalGenerators.h"
#include "support/SceneVoices.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Removes whole turns, leaving a phase within half a turn of zero, so 6.5 becomes about 0.217.
    // Phases that differ by a multiple of 2 pi then compare as equal.
    double wrapped (double x) { return x - 2.0 * pi * std::round (x / (2.0 * pi)); }

    std::vector<float> voiceWithNoise (double sampleRate, float midiNote)
    {
        return generateSungVoice (SceneVoices::heldNote (midiNote, 1.0, sampleRate, 30.0f, 25.0f)).channel (0);
    }

    /** The band signals computed the plain way: window, full forward transform, then for every band
        a zeroed spectrum of its own transform size holding only its bins, a full inverse transform
        and the central samples times the band window. */
    struct ReferenceBands
    {
        // The input must hold 2n readable samples for a double block and n otherwise. The member n
        // stays the single block size in both modes, because band() derives its decimation from
        // it.
        ReferenceBands (const ResynthesisEngine& engine, const float* input, bool doubleBlock)
            : n (engine.getBlockSize())
        {
            const int32_t length = doubleBlock ? 2 * n : n;
            const auto window = makeHannWindow (length, false);
            std::vector<float> re (static_cast<size_t> (length)), im (re.size());
            spectrumRe.resize (re.size());
            spectrumIm.resize (re.size());
            for (int32_t i = 0; i < length; ++i)
                re[static_cast<size_t> (i)] = input[i] * window[static_cast<size_t> (i)];
            ComplexFft (length, true).forward (re.data(), im.data(), spectrumRe.data(), spectrumIm.data());
            // A Hann window sums to about half its length, so this divides by that sum: 1/2048 for
            // a block of 4096 and 1/4096 for its double block. Levels therefore agree between the
            // two modes.
            scale = (doubleBlock ? 0.5f : 1.0f) / static_cast<float> (n / 2);
        }

        // Takes bins lo to hi - 1. Only positive frequencies are filled in, so the time signal is
        // complex and carries a phase. Each bin keeps its index in the smaller transform, which
        // keeps its cycles per block while giving fewer samples.
        std::pair<std::vector<float>, std::vector<float>> band (const ResynthesisEngine& engine, int32_t lo, int32_t hi, int32_t size) const
        {
            std::vector<float> re (static_cast<size_t> (size)), im (re.size()), timeRe (re.size()), timeIm (re.size());
            // Stopping at size keeps a band edge beyond the transform from writing past the
            // arrays.
            for (int32_t k = lo; k < std::min (hi, size); ++k)
            {
                re[static_cast<size_t> (k)] = spectrumRe[static_cast<size_t> (k)] * scale;
                im[static_cast<size_t> (k)] = spectrumIm[static_cast<size_t> (k)] * scale;
            }
            ComplexFft (size, true).inverse (re.data(), im.data(), timeRe.data(), timeIm.data());

            // The hop shrinks with the transform. With n = 4096, a hop of 256 and size 1024, g is
            // 256 / 4 = 64 and the result is samples 448 to 575, two hops around the centre at
            // 512. The size must not exceed n, or n / size becomes zero.
            const int32_t g = engine.getHopSize() / (n / size);
            const auto& window = engine.getBandWindow (size);
            std::vector<float> outRe (static_cast<size_t> (2 * g)), outIm (outRe.size());
            for (int32_t t = 0; t < 2 * g; ++t)
            {
                outRe[static_cast<size_t> (t)] = timeRe[static_cast<size_t> (size / 2 - g + t)] * window[static_cast<size_t> (t)];
                outIm[static_cast<size_t> (t)] = timeIm[static_cast<size_t> (size / 2 - g + t)] * window[static_cast<size_t> (t)];
            }
            return { outRe, outIm };
        }

        int32_t n;
        float scale = 0.0f;
        std::vector<float> spectrumRe, spectrumIm;
    };

    // The tolerance is relative to the largest magnitude in the expected band, so quiet bands are
    // held to the same precision as loud ones. The actual pointers need at least as many values as
    // the expected vectors. A failed ASSERT leaves only this helper, and the caller carries on
    // with its next band.
    void expectSameSignal (std::pair<const float*, const float*> actual, const std::pair<std::vector<float>, std::vector<float>>& expected)
    {
        float peak = 1e-9f;
        for (size_t t = 0; t < expected.first.size(); ++t)
            peak = std::max (peak, std::hypot (expected.first[t], expected.second[t]));

        for (size_t t = 0; t < expected.first.size(); ++t)
        {
            ASSERT_NEAR (actual.first[t], expected.first[t], 2e-4f * peak) << t;
            ASSERT_NEAR (actual.second[t], expected.second[t], 2e-4f * peak) << t;
        }
    }
}

TEST (HarmonicBandAnalysis, BandEdgesFollowTheFundamental)
{
    const auto tone = makeHarmonicTone (44100.0, 0.2, 215.0, 10, 0.5f);

    struct Case
    {
        float fundamentalBin;
        int32_t bands;
    };

    const Case cases[] = {
        { 20.0f, 102 },                                       // min (200, floor (2048 / 20))
        { 0.3f, 200 },                                        // taken as 1: every bin its own band, capped
        { std::numeric_limits<float>::quiet_NaN(), 200 },
        { 3000.0f, 1 },                                       // above N/2: one band
    };

    for (const auto& c : cases)
    {
        // A new engine for each case makes its frame the first one, which is why the bands are
        // read from ring slot 0 and the index is then 1.
        ResynthesisEngine engine (4096, 256, 200, 10.0f, 60.0f);
        engine.multiResolutionFrame (tone.data(), c.fundamentalBin, false);
        SCOPED_TRACE (c.fundamentalBin);

        EXPECT_EQ (engine.getRingBandCount (0), c.bands);
        EXPECT_EQ (engine.getRingIndex(), 1);
        EXPECT_EQ (engine.getBandEdge (0), 0);
        // The last edge is N/2 and does not follow the spacing of the others. At 20 bins the 102nd
        // edge would otherwise fall at 2030, and with 200 bands one bin apart the last band runs
        // from 199 to 2048.
        EXPECT_EQ (engine.getBandEdge (c.bands), 2048);

        // Edges lie halfway between harmonics, so band k is centred on harmonic k and band 0 holds
        // what is below half the fundamental.
        const float f = std::isnan (c.fundamentalBin) ? 1.0f : std::max (1.0f, c.fundamentalBin);
        for (int32_t k = 1; k < c.bands; ++k)
            ASSERT_EQ (engine.getBandEdge (k), roundHalfAway ((static_cast<float> (k) - 0.5f) * f)) << k;
    }

    ResynthesisEngine engine (4096, 256, 200, 10.0f, 60.0f);
    engine.multiResolutionFrame (tone.data(), 20.0f, false);
    // Literal values for 20 bins, which do not rely on the formula in the loop: 0.5 x 20 = 10, 1.5
    // x 20 = 30 and 100.5 x 20 = 2010.
    EXPECT_EQ (engine.getBandEdge (1), 10);
    EXPECT_EQ (engine.getBandEdge (2), 30);
    EXPECT_EQ (engine.getBandEdge (3), 50);
    EXPECT_EQ (engine.getBandEdge (101), 2010);
}

TEST (HarmonicBandAnalysis, BandSignalsMatchAPlainInverseTransform)
{
    struct Case
    {
        double sampleRate;
        float midiNote;
        float minFundamental, maxFundamental;
        bool doubleBlock;
    };

    // Narrow bands summed directly and wide ones transformed, at both block modes; the second case
    // caps the band count, so its last band is wide and takes the transform.
    const Case cases[] = {
        { 44100.0, 57.0f, 15.0f, 30.0f, false },
        { 44100.0, 50.0f, 30.0f, 40.0f, false },
        { 96000.0, 62.0f, 15.0f, 40.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.midiNote);
        const auto voice = voiceWithNoise (c.sampleRate, c.midiNote);
        const int32_t sourceBlock = c.doubleBlock ? 8192 : 4096;
        // Converts hertz to bins of the block actually analysed. Note 57 is 220 Hz, giving 220 x
        // 4096 / 44100 = 20.4 bins, while note 62 in a double block gives about 25.1.
        const float fundamental = midiNoteToHz (c.midiNote) * static_cast<float> (sourceBlock) / static_cast<float> (c.sampleRate);

        ResynthesisEngine engine (4096, 256, 200, c.minFundamental, c.maxFundamental);
        const float* block = voice.data() + 20000;
        engine.phaseVocoderFrame (block, fundamental, 1.0f, 1.0f, 256, false, c.doubleBlock);

        ReferenceBands reference (engine, block, c.doubleBlock);
        // Band -1 is the fundamental's own band from the phase vocoder, computed at the full size
        // of 4096. For 20.4 bins it covers bins 10 to 30.
        expectSameSignal (engine.getRingSignal (0, -1),
                          reference.band (engine, roundHalfAway (0.5f * fundamental), roundHalfAway (1.5f * fundamental), 4096));

        engine.multiResolutionFrame (block, fundamental, c.doubleBlock);
        // The multi-resolution split counts bin 0 at half weight, since it has no mirrored
        // negative frequency as the other bins do. The fundamental's band checked above starts
        // well past bin 0, so this affects only the comparisons below. The imaginary part of bin 0
        // is zero for real input and needs no change.
        reference.spectrumRe[0] *= 0.5f;
        const int32_t bands = engine.getRingBandCount (0);
        ASSERT_GT (bands, 10);

        for (int32_t band = 0; band < bands; ++band)
        {
            SCOPED_TRACE (band);
            expectSameSignal (engine.getRingSignal (0, band),
                              reference.band (engine, engine.getBandEdge (band), engine.getBandEdge (band + 1),
                                              engine.getBandTransformSize (band)));
        }
    }
}

TEST (HarmonicBandAnalysis, PhaseVocoderWaitsTwoFramesThenFollowsThePhase)
{
    // A sinusoid of 20.5 cycles per block: its band's phase at the centre of the hop around the
    // middle ring frame, (frame - 1) x hop + N/2 - hop/2, is known exactly.
    constexpr double cycles = 20.5, startPhase = 0.3;
    constexpr int32_t n = 4096, hop = 256;
    const double omega = 2.0 * pi * cycles / n;
    std::vector<float> sine (20000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float> (0.5 * std::cos (omega * static_cast<double> (i) + startPhase));

    // For frame 2 this is sample 256 + 2048 - 128 = 2176, or 10.89 cycles after the start phase.
    const auto expectedPhaseAt = [&] (int frame) { return omega * ((frame - 1) * hop + n / 2 - hop / 2) + startPhase; };

    ResynthesisEngine engine (n, hop, 200, 15.0f, 25.0f);
    // Consecutive indices move the block on by one hop, as the phase measurement expects. The
    // track is read only after the multi-resolution call, so that call must leave its values
    // intact.
    const auto frame = [&] (int index, float pitchFactor, float timeRatio, int32_t length, bool restart)
    {
        const float* block = sine.data() + index * hop;
        const float* track = engine.phaseVocoderFrame (block, static_cast<float> (cycles), pitchFactor, timeRatio, length, restart, false);
        engine.multiResolutionFrame (block, static_cast<float> (cycles), false);
        return track;
    };

    for (int index = 0; index < 2; ++index)
    {
        const float* track = frame (index, 1.0f, 1.0f, hop, true);
        // All n + 1 values must be zero, not just the hop requested. The stored phase must stay
        // zero as well, because the third frame's expected start builds on it.
        for (int32_t k = 0; k <= n; ++k)
            ASSERT_EQ (track[k], 0.0f);
        EXPECT_EQ (engine.getFundamentalPhase(), 0.0f);
        EXPECT_EQ (engine.getFundamentalEndPhase(), 0.0f);
    }

    // Restarting with pitch and time factors 1: value k is the stretched band phase plus its own
    // start minus the stored phase (0 here), so value 0 is twice the measured phase.
    const float* track = frame (2, 1.0f, 1.0f, hop, true);
    EXPECT_NEAR (wrapped (0.5 * track[0] - expectedPhaseAt (2)), 0.0, 1e-3);
    // One hop advances the phase by 2 pi x 20.5 x 256 / 4096, about 8.05 radians. That is more
    // than a full turn, so the track has to be continuous rather than wrapped.
    EXPECT_NEAR (track[hop] - track[0], omega * hop, 1e-3);

    // Without restart the output continues exactly from the stored end phase and advances
    // pitchFactor x timeRatio times as fast, stretched over the output length.
    int index = 3;

    for (const auto& [pitchFactor, timeRatio, length] : { std::tuple { 1.5f, 2.0f, 2 * hop }, std::tuple { 0.5f, 1.0f, hop },
                                                         std::tuple { 2.0f, 4.0f, 4 * hop } })
    {
        // Read before the next frame, which replaces the stored end phase.
        const float endPhase = engine.getFundamentalEndPhase();
        track = frame (index++, pitchFactor, timeRatio, length, false);
        EXPECT_NEAR (track[0], endPhase, 1e-5f);
        // In the first case this is 1.5 x 2 x 8.05 = 24.2 radians over 512 samples. Per output
        // sample that is 1.5 times the source's advance, so stretching the time leaves the pitch
        // alone.
        EXPECT_NEAR (track[length] - track[0], pitchFactor * timeRatio * omega * hop, 2e-3);
        EXPECT_NEAR (track[length / 2] - track[0], 0.5 * pitchFactor * timeRatio * omega * hop, 2e-3);
        // The stored phase is wrapped even though the track runs on past pi. The small margin
        // covers float rounding.
        EXPECT_LE (std::abs (engine.getFundamentalEndPhase()), static_cast<float> (pi) + 1e-6f);
    }
}

TEST (HarmonicBandAnalysis, UpperBandExtractorKeepsOnlyTheTopOctave)
{
    constexpr double rate = 96000.0;
    UpperBandExtractor extractor (8192, 512);
    std::vector<float> output (512);

    // Below a quarter of the rate: (nearly) nothing is left.
    const auto low = makeSine (rate, 0.1, 9000.0, 0.5f);
    // The same extractor handles three unrelated blocks in turn, so no call may carry anything
    // over from the one before. The offset of 768 selects which part of the block lands in the 512
    // output samples.
    extractor.process (low.data(), output.data(), 768);
    for (const float v : output)
        ASSERT_LT (std::abs (v), 2e-3f);

    // Above it: the block passes, so the output is the input from the offset on.
    const auto high = makeSine (rate, 0.1, 33000.0, 0.5f);
    extractor.process (high.data(), output.data(), 768);
    for (size_t k = 0; k < output.size(); ++k)
        ASSERT_NEAR (output[k], high[768 + k], 5e-3f) << k;

    // Both together: only the high one remains.
    std::vector<float> mixed (low.size());
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = low[i] + high[i];
    // The tolerance is slightly wider than for the high tone alone, as what remains of the low
    // tone adds to the error.
    extractor.process (mixed.data(), output.data(), 768);
    for (size_t k = 0; k < output.size(); ++k)
        ASSERT_NEAR (output[k], high[768 + k], 6e-3f) << k;
}
