#include "dsp/NotePitchEstimation.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** Curves of one source: pitch, level and voicing per frame. */
    struct Curves
    {
        explicit Curves (size_t n, float pitchValue = 60.0f, bool isVoiced = true)
            : pitch (n, pitchValue), level (n, 1.0f), voiced (n, isVoiced) {}

        float estimate (int first, int end, int searchFirst, int searchLast) const
        {
            return estimateNotePitch (first, end, searchFirst, searchLast, pitch, level, voiced);
        }

        std::vector<float> pitch, level;
        std::vector<bool> voiced;
    };

    Curves rampCurves (size_t n)
    {
        Curves c (n);
        for (size_t i = 0; i < n; ++i)
            c.pitch[i] = 50.0f + float (i);
        return c;
    }
}

TEST (NotePitchEstimation, OneLoudVoicedFrameGivesItsPitch)
{
    auto c = rampCurves (20);
    EXPECT_EQ (c.estimate (7, 8, 0, 19), 57.0f);

    // Quiet frames (at or below half the mean level) do not count.
    c.level.assign (20, 0.1f);
    c.level[12] = 5.0f;
    EXPECT_EQ (c.estimate (10, 15, 0, 19), 62.0f);
}

TEST (NotePitchEstimation, FallbacksWhenTheRangeIsUnvoiced)
{
    auto c = rampCurves (40);
    for (int f = 10; f < 20; ++f)
        c.voiced[size_t (f)] = false;

    EXPECT_EQ (c.estimate (10, 20, 5, 30), 59.0f) << "the frame just before the range";

    c.voiced[9] = false;
    EXPECT_EQ (c.estimate (10, 20, 5, 30), 70.0f) << "frame end";

    c.voiced[20] = false;
    for (int f = 5; f <= 30; ++f)
        c.voiced[size_t (f)] = false;
    c.voiced[14] = true;
    c.voiced[22] = true;
    // The centre of [5, 30] is round(17.5) = 18; frames 14 and 22 are both 4 away: the left one wins.
    EXPECT_EQ (c.estimate (10, 20, 5, 30), 64.0f);

    c.voiced[14] = false;
    EXPECT_EQ (c.estimate (10, 20, 5, 30), 72.0f) << "nearest voiced frame on the right";

    c.voiced[22] = false;
    EXPECT_EQ (c.estimate (10, 20, 5, 30), 65.0f) << "pitch at the centre of [first, end)";
}

TEST (NotePitchEstimation, RangesAtTheEdgesOfTheCurve)
{
    // At frame 0 there is no frame before the range; the frame at its end answers.
    auto c = rampCurves (10);
    for (int f = 0; f < 4; ++f)
        c.voiced[size_t (f)] = false;
    EXPECT_EQ (c.estimate (0, 4, 0, 9), 54.0f);

    // At the end of the curve, "frame end" is the last frame (voiced but too quiet to be collected).
    auto d = rampCurves (10);
    for (int f = 4; f < 9; ++f)
        d.voiced[size_t (f)] = false;
    d.level[9] = 0.0f;
    EXPECT_EQ (d.estimate (5, 10, 0, 9), 59.0f);
}

TEST (NotePitchEstimation, EmptyCurveHasNoPitch)
{
    const Curves none (0);
    EXPECT_EQ (none.estimate (0, 0, 0, 0), 0.0f);
}

TEST (NotePitchEstimation, EmptyRangeReadsTheSearchCentreWhateverTheVoicing)
{
    auto c = rampCurves (30);
    c.voiced.assign (30, false);
    EXPECT_EQ (c.estimate (12, 12, 4, 9), 57.0f);   // round(6.5) = 7
    EXPECT_EQ (c.estimate (15, 10, 20, 20), 70.0f);
}

TEST (NotePitchEstimation, MedianOfTheSettledStretch)
{
    struct Case
    {
        std::vector<float> values;
        float expected;
    };

    const std::vector<Case> cases {
        { { 60, 61.5f, 60.5f, 59, 58 }, 60.5f },   // 59 is exactly 1 away and ends nothing
        { { 72, 60, 60.2f, 73 }, 66.1f },          // nothing within 1 of the median
        { { 60, 60, 70, 60, 60 }, 60.0f },         // a spike between settled values stays in
        { { 62 }, 62.0f },
    };

    for (const auto& testCase : cases)
    {
        Curves c (testCase.values.size());
        c.pitch = testCase.values;
        EXPECT_NEAR (c.estimate (0, int (c.pitch.size()), 0, int (c.pitch.size()) - 1), testCase.expected, 1e-5f)
            << "first value " << testCase.values.front();
    }
}

TEST (PitchSettlePoints, FlatStepsDecideOnAConstantCurve)
{
    constexpr int boundary = 40;
    Curves c (80);
    EXPECT_EQ (findPitchSettlePoints (c.pitch, c.voiced, boundary, 40, 40),
               (PitchSettlePoints { boundary - 8, boundary + 8, boundary - 8, boundary + 8 }));

    c.voiced[boundary] = false;
    EXPECT_EQ (findPitchSettlePoints (c.pitch, c.voiced, boundary, 40, 40),
               (PitchSettlePoints { boundary, boundary, boundary - 8, boundary + 8 }));
}

TEST (PitchSettlePoints, TurningPointNearTheEarlierNote)
{
    // 60 up to an overshoot at B - 3, a dip at B - 2, then the rise to 64 and a flat 64.
    constexpr int boundary = 40;
    Curves c (80, 64.0f);
    for (int f = 0; f < boundary - 4; ++f)
        c.pitch[size_t (f)] = 60.0f;
    c.pitch[boundary - 4] = 60.1f;
    c.pitch[boundary - 3] = 60.3f;
    c.pitch[boundary - 2] = 60.2f;
    c.pitch[boundary - 1] = 62.0f;
    c.pitch[boundary] = 63.5f;

    EXPECT_EQ (findPitchSettlePoints (c.pitch, c.voiced, boundary, 40, 40),
               (PitchSettlePoints { boundary - 2, boundary + 8, boundary - 2, boundary + 8 }));
}

TEST (PitchSettlePoints, VoicingEdgesAndLimits)
{
    // A steady glide (no flat steps, no turning points): every candidate falls back to its limit.
    constexpr int n = 100;
    constexpr int boundary = 50;
    Curves c (n);
    for (int f = 0; f < n; ++f)
        c.pitch[size_t (f)] = 55.0f + 0.05f * float (f);

    EXPECT_EQ (findPitchSettlePoints (c.pitch, c.voiced, boundary, 20, 40),
               (PitchSettlePoints { boundary - 9, boundary + 18, boundary - 9, boundary + 18 }));

    // No limit on either side: the candidates reach frame 0 and the end of the curve.
    EXPECT_EQ (findPitchSettlePoints (c.pitch, c.voiced, boundary, 0, 0), (PitchSettlePoints { 0, n, 0, n }));

    // Unvoiced frames on both sides are the nearest candidates.
    c.voiced[boundary - 5] = false;
    c.voiced[boundary + 6] = false;
    EXPECT_EQ (findPitchSettlePoints (c.pitch, c.voiced, boundary, 20, 40),
               (PitchSettlePoints { boundary - 5, boundary + 6, boundary - 5, boundary + 6 }));
}

TEST (PitchSettlePoints, TurningPointsMustBeNearTheirOwnNote)
{
    // A zigzag around 60 before the boundary, 67 after it: the zigzag's turning points belong to the
    // earlier note, and the first one scanned back from the boundary wins (B - 1 leads into the jump).
    constexpr int boundary = 30;
    Curves c (60, 67.0f);
    for (int f = 0; f < boundary; ++f)
        c.pitch[size_t (f)] = 60.0f + ((f % 2) != 0 ? 0.05f : -0.05f);

    const auto points = findPitchSettlePoints (c.pitch, c.voiced, boundary, 30, 30);
    EXPECT_EQ (points.previousRangeEnd, boundary - 2);
    EXPECT_EQ (points.nextRangeStart, boundary + 8);
}
