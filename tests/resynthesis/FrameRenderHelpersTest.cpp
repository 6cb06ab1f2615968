/*
 * These tests check the small numeric helpers used when a frame is rendered: curve resampling,
 * Hann fades, level gain, side gains and gain ramps. They are plain functions without shared
 * state, so a test needs no engine or session and compares results with values worked out by hand.
 * Buffers are often filled with a known value first, so that a sample left unwritten, or one
 * written outside the requested range, shows up. Edge cases cover empty curves, fades that don't
 * fit the buffer and levels that are NaN or infinite.
 */
#include "resynthesis/FrameRenderHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// Value k is read at k x source count / destination count, between the two neighbouring source
// values, and positions past the last value return that value. The first sample therefore always
// maps to the first sample, while the last one need not map to the last.
TEST (FrameRenderHelpers, ResampleCurveLinearInterpolatesAndHoldsTheLastValue)
{
    struct Case
    {
        std::vector<float> source;
        int32_t destinationCount;
        std::vector<float> expected;
    };

    // Four values stretched to eight step by 0.5, so the last read falls at 3.5 and holds 3. Six
    // shrunk to four step by 1.5 and read 0, 3, 6 and 9. An empty source gives zeros.
    const Case cases[] = {
        { { 0, 1, 2, 3 }, 8, { 0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3 } },
        { { 0, 1, 2, 3 }, 4, { 0, 1, 2, 3 } },
        { { 0, 2, 4, 6, 8, 10 }, 4, { 0, 3, 6, 9 } },
        { { 4, 8 }, 3, { 4, 4 + 8.0f / 3.0f, 8 } },
        { { 7 }, 3, { 7, 7, 7 } },
        { {}, 2, { 0, 0 } },
        // Squares, shrunk: read at 0, 5/3 and 10/3.
        { { 0, 1, 4, 9, 16 }, 3, { 0, 3, 9 + 7.0f / 3.0f } },
        // A peak, stretched: read at k x 3/7; beyond the last value it holds.
        { { 0, 6, 0 }, 7, { 0, 18.0f / 7.0f, 36.0f / 7.0f, 30.0f / 7.0f, 12.0f / 7.0f, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        // The -1 occurs in no expected result, so a value the function failed to write can't pass,
        // not even in the case with the empty source.
        std::vector<float> destination (static_cast<size_t> (c.destinationCount), -1.0f);
        resampleCurveLinear (c.source.data(), destination.data(), static_cast<int32_t> (c.source.size()), c.destinationCount);

        for (size_t k = 0; k < destination.size(); ++k)
            EXPECT_NEAR (destination[k], c.expected[k], 1.0e-5f) << c.source.size() << " to " << c.destinationCount << ", value " << k;
    }
}

TEST (FrameRenderHelpers, ResampleCurveLinearKeepsALongRampStraight)
{
    // A ramp of 512 synthesised samples into a 300-sample frame and of 300 into 512: value k is
    // read at sourceCount / destinationCount x k, so a ramp stays one.
    std::vector<float> ramp (512);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (i);

    std::vector<float> shrunk (300);
    // The step is 512 / 300, about 1.707. Value 75 is read at exactly 128, and the last value at
    // about 510.3, still below the final source index 511, so nothing is held here.
    resampleCurveLinear (ramp.data(), shrunk.data(), 512, 300);

    EXPECT_EQ (shrunk.front(), 0.0f);
    EXPECT_NEAR (shrunk[75], 128.0f, 1.0e-4f);
    EXPECT_NEAR (shrunk[150], 256.0f, 1.0e-4f);
    EXPECT_NEAR (shrunk[299], 299.0f * 512.0f / 300.0f, 1.0e-3f);

    // The constant difference between neighbours also rules out a jump between the points checked
    // above.
    for (size_t k = 1; k < shrunk.size(); ++k)
        EXPECT_NEAR (shrunk[k] - shrunk[k - 1], 512.0f / 300.0f, 1.0e-3f) << k;

    // 300 / 512 = 0.5859375 is exact; past source value 299 the last value holds.
    std::vector<float> stretched (512);
    // The ramp holds 512 values but only 300 are offered. A read past the given count would find
    // 299.41 at the last position, where the expected result is the held 299.
    resampleCurveLinear (ramp.data(), stretched.data(), 300, 512);

    EXPECT_EQ (stretched[256], 150.0f);
    EXPECT_EQ (stretched[510], 298.828125f);
    EXPECT_EQ (stretched[511], 299.0f);

    // The loop leaves out value 511, which is held and no longer lies on the ramp.
    for (size_t k = 0; k < 511; ++k)
        EXPECT_NEAR (stretched[k], 0.5859375f * static_cast<float> (k), 1.0e-4f) << k;
}

TEST (FrameRenderHelpers, HannFadesFollowHalfAWindowOfTwiceTheLength)
{
    const int32_t length = 256;

    // Fades two of three channels over samples 100 to 355 and checks the borders at once: samples
    // 99 and 356 and the whole third channel must keep their 2.
    const auto faded = [] (bool fadeIn)
    {
        juce::AudioBuffer<float> buffer (3, 1024);
        for (int channel = 0; channel < 3; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 2.0f, 1024);

        applyHannFade (buffer, 100, length, fadeIn, 2);

        EXPECT_EQ (buffer.getSample (0, 99), 2.0f);
        EXPECT_EQ (buffer.getSample (0, 100 + length), 2.0f);
        EXPECT_EQ (buffer.findMinMax (2, 0, 1024), juce::Range<float> (2.0f, 2.0f)) << "only the channels asked for";
        return buffer;
    };

    const auto in = faded (true);
    const auto out = faded (false);

    // 0.5 (1 - cos (pi k / 256)) times the 2 of the buffer: 0, 1 - sqrt (1/2), 1, 1 + sqrt (1/2)
    // at the quarters of a fade-in; a fade-out starts where a fade-in would end.
    const float quarter = 1.0f - std::sqrt (0.5f);
    const std::pair<int32_t, float> fadeInValues[] = { { 0, 0.0f }, { 64, quarter }, { 128, 1.0f }, { 192, 2.0f - quarter } };
    const std::pair<int32_t, float> fadeOutValues[] = { { 0, 2.0f }, { 64, 2.0f - quarter }, { 128, 1.0f }, { 192, quarter } };

    for (int channel = 0; channel < 2; ++channel)
    {
        for (const auto& [k, value] : fadeInValues)
            EXPECT_NEAR (in.getSample (channel, 100 + k), value, 1.0e-6f) << k;

        for (const auto& [k, value] : fadeOutValues)
            EXPECT_NEAR (out.getSample (channel, 100 + k), value, 1.0e-6f) << k;

        // A fade-in rises throughout, and with the fade-out of the same length it sums to the
        // unfaded sound: the cross-fade at a border keeps the level.
        for (int32_t k = 0; k < length; ++k)
        {
            // The first faded sample is skipped because its neighbour, sample 99, lies before the
            // fade and still has the full level.
            if (k > 0)
            {
                EXPECT_GT (in.getSample (channel, 100 + k), in.getSample (channel, 99 + k)) << k;
            }

            EXPECT_NEAR (in.getSample (channel, 100 + k) + out.getSample (channel, 100 + k), 2.0f, 1.0e-5f) << k;
        }
    }
}

// A fade that doesn't fit is dropped as a whole and not cut to size. From 900, 124 of the 256
// samples would still fit, yet none may change; the other cases start one sample early and end one
// sample late.
TEST (FrameRenderHelpers, HannFadesOutsideTheBufferChangeNothing)
{
    struct Case
    {
        int32_t start, length;
    };

    for (const auto& c : { Case { 900, 256 }, Case { -1, 16 }, Case { 0, 1025 } })
    {
        juce::AudioBuffer<float> buffer (2, 1024);
        buffer.clear();
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 1024);

        applyHannFade (buffer, c.start, c.length, true, 2);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (buffer.findMinMax (channel, 0, 1024), juce::Range<float> (1.0f, 1.0f)) << c.start << ", " << c.length;
    }
}

// The result is kept between 0 and maxLevelGain. Infinite ratios end at the cap, but infinity over
// infinity and infinity times 0 are NaN and give 0, so that no NaN reaches the audio.
TEST (FrameRenderHelpers, LevelGainIsTheLevelRatioTimesTheGainAndSilenceForNoRatio)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float level, originalLevel, gain, expected;
    };

    // The levels get a floor of 0.0001 each: 0.9999 over 0.0999 is 1 over 0.1.
    const Case cases[] = {
        { "unchanged", 0.3f, 0.3f, 1.0f, 1.0f },
        { "gain alone", 0.3f, 0.3f, 0.5f, 0.5f },
        { "muted", 0.3f, 0.3f, 0.0f, 0.0f },
        { "both levels 0", 0.0f, 0.0f, 2.0f, 2.0f },
        { "ten times the level", 0.9999f, 0.0999f, 1.0f, 10.0f },
        { "ten times the level, gain 3: capped", 0.9999f, 0.0999f, 3.0f, maxLevelGain },
        { "gain 25: capped", 0.3f, 0.3f, 25.0f, maxLevelGain },
        { "negative gain", 0.3f, 0.3f, -1.0f, 0.0f },
        { "infinite level", infinity, 0.3f, 1.0f, maxLevelGain },
        { "NaN level", nan, 0.3f, 1.0f, 0.0f },
        { "NaN original level", 0.3f, nan, 1.0f, 0.0f },
        { "NaN gain", 0.3f, 0.3f, nan, 0.0f },
        { "infinite over infinite", infinity, infinity, 1.0f, 0.0f },
        { "infinite level, gain 0", infinity, 0.3f, 0.0f, 0.0f },
    };

    // A NaN result fails this check too, because no comparison with NaN holds.
    for (const auto& c : cases)
        EXPECT_NEAR (levelGain (c.level, c.originalLevel, c.gain), c.expected, 1.0e-5f) << c.name;
}

// Panning never raises a side: the near one stays at the volume and the far one falls in
// proportion to the pan. Volume 2 with pan -0.25 leaves 2 on the left and gives 2 x 0.75 = 1.5 on
// the right.
TEST (FrameRenderHelpers, SideGainsKeepTheNearSideAndLowerTheFarOne)
{
    struct Case
    {
        double volume, pan;
        float left, right;
    };

    for (const auto& c : { Case { 1.0, 0.0, 1.0f, 1.0f }, Case { 1.0, -1.0, 1.0f, 0.0f }, Case { 1.0, 1.0, 0.0f, 1.0f },
                           Case { 0.5, 0.5, 0.25f, 0.5f }, Case { 2.0, -0.25, 2.0f, 1.5f }, Case { 0.0, 0.3, 0.0f, 0.0f } })
    {
        const auto gains = sideGains (c.volume, c.pan);
        EXPECT_FLOAT_EQ (gains[0], c.left) << c.volume << ", " << c.pan;
        EXPECT_FLOAT_EQ (gains[1], c.right) << c.volume << ", " << c.pan;
    }
}

TEST (FrameRenderHelpers, GainRampsStartAtTheirStartAndStepEverySample)
{
    // The fifth sample lies beyond the four requested and must stay at 2. The others are
    // multiplied by 1, 0.75, 0.5 and 0.25, so the step is applied after a sample and not before
    // it.
    std::vector<float> samples (5, 2.0f);
    applyGainRamp (samples.data(), 4, 1.0f, -0.25f);
    EXPECT_EQ (samples, (std::vector<float> { 2.0f, 1.5f, 1.0f, 0.5f, 2.0f }));
}
