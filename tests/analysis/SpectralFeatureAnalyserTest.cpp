#include "analysis/SpectralFeatureAnalyser.h"

#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** A block holding a cosine that completes `cycles` periods over `period` samples. */
    std::vector<float> cosineBlock (int32_t length, double cycles, int32_t period, float amplitude)
    {
        std::vector<float> block (static_cast<size_t> (length));
        for (int32_t i = 0; i < length; ++i)
            block[size_t (i)] = amplitude * float (std::cos (2.0 * M_PI * cycles * i / period));
        return block;
    }

    /** One analysis block of equal-amplitude harmonics. */
    std::vector<float> toneBlock (double f0)
    {
        auto tone = makeHarmonicTone (44100.0, 0.2, f0, 8, 0.3f);
        tone.resize (4096);
        return tone;
    }

    /** The band level of a Hann-windowed cosine on bin k: the peak bin holds a quarter of the
        window length times the amplitude, its two neighbours an eighth, every other bin nothing. */
    float expectedBandLevel (float amplitude, int32_t size, int32_t bins)
    {
        const auto term = [] (float magnitude) { return std::log10 (magnitude + 0.5f) - std::log10 (0.5f); };
        return (term (amplitude * float (size) / 4.0f) + 2.0f * term (amplitude * float (size) / 8.0f)) / float (bins);
    }
}

TEST (SpectralFeatureAnalyser, SizesFollowTheRate)
{
    const SpectralFeatureAnalyser normal (1), high (2);
    EXPECT_EQ (normal.getSpectrumSize(), 4096);
    EXPECT_EQ (normal.getBandSpectrumSize(), 1024);
    EXPECT_EQ (high.getSpectrumSize(), 8192);
    EXPECT_EQ (high.getBandSpectrumSize(), 2048);
}

TEST (SpectralFeatureAnalyser, SpectrumFramesKeepBinsTwentyToTwoHundred)
{
    for (const int32_t k : { 1, 2 })
    {
        SpectralFeatureAnalyser analyser (k);
        const int32_t n = 4096 * k;
        const auto block = cosineBlock (n, 50.0, n, 0.5f);
        analyser.addSpectrumFrame (block.data(), n);

        ASSERT_EQ (analyser.getSpectrumFrames().size(), 1u);
        const auto& frame = analyser.getSpectrumFrames()[0];
        ASSERT_EQ (frame.size(), 180u);

        // Bin 50 sits at index 30.
        const float peak = 0.5f * float (n) / 4.0f;
        EXPECT_NEAR (frame[30], peak, peak * 1e-4f);
        EXPECT_NEAR (frame[29], peak / 2.0f, peak * 1e-4f);
        EXPECT_NEAR (frame[31], peak / 2.0f, peak * 1e-4f);
        EXPECT_NEAR (frame[0], 0.0f, peak * 1e-4f);
        EXPECT_NEAR (frame[179], 0.0f, peak * 1e-4f);
    }
}

TEST (SpectralFeatureAnalyser, BandLevelsAreTheMeanLogMagnitudeOfTheCentre)
{
    for (const int32_t k : { 1, 2 })
    {
        SpectralFeatureAnalyser analyser (k);
        const int32_t n = 4096 * k, size = 1024 * k;

        // A cosine on bin 10 of the centre window; the rest of the block is not looked at.
        auto block = cosineBlock (n, 10.0, size, 0.25f);
        std::fill (block.begin(), block.begin() + (n - size) / 2, 1.0f);
        std::fill (block.end() - (n - size) / 2, block.end(), 1.0f);
        analyser.addBandLevelFrame (block.data(), n);

        const auto silence = std::vector<float> (size_t (n), 0.0f);
        analyser.addBandLevelFrame (silence.data(), n);

        ASSERT_EQ (analyser.getBandLevels().size(), 2u);
        const int32_t bins = 100 * k - 3;
        EXPECT_NEAR (analyser.getBandLevels()[0], expectedBandLevel (0.25f, size, bins), 1e-4f);
        EXPECT_EQ (analyser.getBandLevels()[1], 0.0f);
    }
}

TEST (SpectralFeatureAnalyser, ASteadyToneResemblesItselfUntilTheLookAheadRunsOut)
{
    SpectralFeatureAnalyser analyser (1);
    const auto block = toneBlock (220.0);
    constexpr int frames = 120;

    for (int f = 0; f < frames; ++f)
        analyser.addSpectrumFrame (block.data(), 4096);

    const auto resemblance = analyser.computeResemblance();
    ASSERT_EQ (resemblance.size(), size_t (frames));
    for (int f = 0; f < frames; ++f)
        EXPECT_NEAR (resemblance[size_t (f)], f + 14 <= frames - 1 ? 1.0f : 0.0f, 1e-5f) << "frame " << f;

    // The novelty is flat until the kernel reaches the drop where the look-ahead ends.
    const auto novelty = analyser.computeNoveltyCurve();
    ASSERT_EQ (novelty.size(), size_t (frames - 1));
    for (int f = 0; f < frames - 16 - 35; ++f)
        EXPECT_NEAR (novelty[size_t (f)], 0.0f, 1e-5f) << "frame " << f;
    EXPECT_LT (novelty[size_t (frames - 16)], -0.01f);
}

TEST (SpectralFeatureAnalyser, NoveltyRisesWhereTheSoundChanges)
{
    SpectralFeatureAnalyser analyser (1);
    const auto first = toneBlock (220.0);
    const auto second = toneBlock (330.0);
    constexpr int frames = 200, change = 100;

    for (int f = 0; f < frames; ++f)
        analyser.addSpectrumFrame ((f < change ? first : second).data(), 4096);

    // A frame finds itself among the frames 14 to 39 ahead of it until all of them are the new
    // tone, from 14 frames before the change; after the change it finds itself again.
    const auto resemblance = analyser.computeResemblance();
    EXPECT_NEAR (resemblance[size_t (change - 15)], 1.0f, 1e-5f) << "the last frame of the old tone is ahead";
    EXPECT_LT (resemblance[size_t (change - 14)], 0.9f);
    EXPECT_LT (resemblance[size_t (change - 1)], 0.9f);
    EXPECT_NEAR (resemblance[size_t (change)], 1.0f, 1e-5f);

    const auto novelty = analyser.computeNoveltyCurve();
    const auto rise = std::max_element (novelty.begin(), novelty.begin() + 150) - novelty.begin();
    EXPECT_NEAR (double (rise), change - 1, 2.0);
}

TEST (SpectralFeatureAnalyser, LevelsAreNormalisedBeforeTheirChangesAreTaken)
{
    SpectralFeatureAnalyser analyser (1);
    const auto loud = toneBlock (220.0);
    const auto silence = std::vector<float> (4096, 0.0f);
    constexpr int frames = 200;

    for (int f = 0; f < frames; ++f)
        analyser.addBandLevelFrame ((f >= 80 && f < 140 ? loud : silence).data(), 4096);

    const auto level = analyser.computeLevelCurve();
    ASSERT_EQ (level.size(), size_t (frames - 1));
    EXPECT_NEAR (*std::max_element (analyser.getBandLevels().begin(), analyser.getBandLevels().end()), 1.0f, 1e-5f);

    // The step up sums to the normalised level 1, the step down to -1.
    float up = 0.0f, down = 0.0f;
    for (size_t f = 0; f < level.size(); ++f)
        (f < 110 ? up : down) += level[f];
    EXPECT_NEAR (up, 1.0f, 1e-3f);
    EXPECT_NEAR (down, -1.0f, 1e-3f);

    // Silence everywhere stays at 0 (the normalisation divides by more than 0).
    SpectralFeatureAnalyser quiet (1);
    for (int f = 0; f < 50; ++f)
        quiet.addBandLevelFrame (silence.data(), 4096);
    for (const float v : quiet.computeLevelCurve())
        EXPECT_EQ (v, 0.0f);
}

TEST (SpectralFeatureAnalyser, FewerThanTwoFramesGiveEmptyCurves)
{
    SpectralFeatureAnalyser analyser (1);
    EXPECT_TRUE (analyser.computeNoveltyCurve().empty());
    EXPECT_TRUE (analyser.computeLevelCurve().empty());

    const auto block = std::vector<float> (4096, 0.1f);
    analyser.addSpectrumFrame (block.data(), 4096);
    analyser.addBandLevelFrame (block.data(), 4096);
    EXPECT_TRUE (analyser.computeNoveltyCurve().empty());
    EXPECT_TRUE (analyser.computeLevelCurve().empty());
}
