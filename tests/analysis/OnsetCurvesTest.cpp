#include "analysis/ConstantWeightNetworks.h"
#include "analysis/OnsetCurves.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::Each;

TEST (OnsetCurves, PitchVariationFollowsTheSlopeOfTheTrack)
{
    // A ramp survives mirrored smoothing in its interior; 7 steps of the slope, scaled by 1/8.
    std::vector<float> ramp (300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 20.0f + 0.01f * float (i);

    const auto variation = pitchVariationCurve (ramp);
    ASSERT_EQ (variation.size(), 300u);
    for (size_t i = 120; i < 180; ++i)
        EXPECT_NEAR (variation[i], 0.875f * 0.01f, 1e-4f) << "frame " << i;

    EXPECT_THAT (pitchVariationCurve (std::vector<float> (100, 30.0f)), Each (::testing::FloatNear (0.0f, 1e-6f)));
    EXPECT_THAT (*std::min_element (variation.begin(), variation.end()), ::testing::Ge (0.0f));

    // Eight values or fewer give eight zeros, whatever the length.
    EXPECT_THAT (pitchVariationCurve ({ 1.0f, 5.0f, 2.0f }), ElementsAre (0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT (pitchVariationCurve (std::vector<float> (8, 3.0f)), ElementsAre (0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ (pitchVariationCurve (std::vector<float> (9, 3.0f)).size(), 9u);
}

TEST (OnsetCurves, PeakVariationIsRelativeAndSaturates)
{
    EXPECT_EQ (envelopeFeatureCurve (std::vector<float> (100, 0.3f)), std::vector<float> (95, 0.0f));
    EXPECT_EQ (envelopeFeatureCurve (std::vector<float> (10, 0.3f)), std::vector<float> (5, 0.0f));
    EXPECT_EQ (envelopeFeatureCurve ({}), std::vector<float> (5, 0.0f));
    EXPECT_EQ (envelopeFeatureCurve (std::vector<float> (11, 0.3f)).size(), 6u);

    // A long stretch where the peak jumps between 0.001 and 0.1 every frame: measured from the low
    // frames the change is far above 2 and saturates, from the high frames it is 9 * 0.099 / 10 / 0.1.
    std::vector<float> peaks (200);
    for (size_t i = 0; i < peaks.size(); ++i)
        peaks[i] = i % 2 == 0 ? 0.001f : 0.1f;

    const float fromHigh = 9.0f * 0.099f / 10.0f / (0.1f + 1e-5f);
    const auto variation = envelopeFeatureCurve (peaks);
    ASSERT_EQ (variation.size(), 195u);
    for (size_t i = 40; i < 150; ++i)
        EXPECT_NEAR (variation[i], (2.0f + fromHigh) / 2.0f, 0.02f) << "frame " << i;

    // Relative to its start: the same rise from a ten times higher level gives a tenth.
    std::vector<float> low (100, 0.01f), high (100, 0.1f);
    std::fill (low.begin() + 50, low.end(), 0.011f);
    std::fill (high.begin() + 50, high.end(), 0.101f);
    const auto lowVariation = envelopeFeatureCurve (low), highVariation = envelopeFeatureCurve (high);
    const float lowPeak = *std::max_element (lowVariation.begin(), lowVariation.end());
    EXPECT_NEAR (*std::max_element (highVariation.begin(), highVariation.end()), lowPeak / 10.0f, lowPeak * 0.01f);
}

TEST (OnsetCurves, TheOnsetNetworkSeesItsInputsInOrder)
{
    const std::vector<float> novelty (50, 0.1f), level (60, 0.2f), pitch (70, 0.3f), peak (45, 0.4f), framePeaks (80, 0.5f);

    for (const bool voiced : { true, false })
    {
        const auto onset = computeOnsetCurve (novelty, level, pitch, peak, std::vector<bool> (80, voiced), framePeaks);

        // The shortest curve decides the length; a constant input stays constant through the smoothing.
        ASSERT_EQ (onset.size(), 45u);
        const float expected = evaluateOnsetNet ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, voiced ? 1.0f : -1.0f });
        EXPECT_THAT (onset, Each (::testing::FloatNear (expected, 1e-5f)));
    }

    // Fewer voiced flags than curve values: the curve stops at the last flag.
    EXPECT_EQ (computeOnsetCurve (novelty, level, pitch, peak, std::vector<bool> (30, true), framePeaks).size(), 30u);
    EXPECT_TRUE (computeOnsetCurve ({}, level, pitch, peak, std::vector<bool> (30, true), framePeaks).empty());
}

TEST (OnsetCurves, NoveltyBoundariesAreTheEndsAndPeaksAboveTheThreshold)
{
    std::vector<float> novelty (40, 0.0f);
    novelty[5] = 0.005f;    // not above the threshold
    novelty[10] = 0.0051f;
    novelty[20] = 0.3f;
    novelty[21] = 0.3f;     // a plateau is no strict maximum
    novelty[30] = -0.2f;

    EXPECT_THAT (findNoveltyBoundaries (novelty), ElementsAre (0, 10, 39));
    EXPECT_THAT (findNoveltyBoundaries ({ 1.0f, 2.0f }), ElementsAre (0, 1));
    EXPECT_THAT (findNoveltyBoundaries ({ 1.0f }), ElementsAre (0));
    EXPECT_TRUE (findNoveltyBoundaries ({}).empty());
}

TEST (OnsetCurves, OnsetStrengthIsScaledToItsRangeAndAConstantCurveIsZero)
{
    EXPECT_THAT (normaliseOnsetStrength ({ 1.0f, 3.0f, 2.0f }), ElementsAre (0.0f, 1.0f, 0.5f, 0.0f));
    EXPECT_THAT (normaliseOnsetStrength ({ -2.0f, 2.0f }), ElementsAre (0.0f, 1.0f, 0.0f));
    EXPECT_THAT (normaliseOnsetStrength ({ 0.4f, 0.4f, 0.4f }), ElementsAre (0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_THAT (normaliseOnsetStrength ({ 0.4f }), ElementsAre (0.0f, 0.0f));
    EXPECT_THAT (normaliseOnsetStrength ({}), ElementsAre (0.0f));
}
