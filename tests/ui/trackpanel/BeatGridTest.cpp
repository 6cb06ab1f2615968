/*
 * Checks how a beat grid is built from tempo, signature and length, how it is subdivided, how a
 * time snaps to it, and how far apart ruler labels stand at each zoom. A new grid has beats and
 * bars but no snap times, so setSnapDivision has to run before snap can move a value.
 */
#include "ui/trackpanel/BeatGrid.h"
#include "ui/trackpanel/RulerLabelSteps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // One input row with the grid it should give. beats includes the line at 0 and the closing
    // one; barEvery differs from perBar where a numerator of 0 is replaced.
    struct GridCase
    {
        double bpm;
        int perBar;
        float unit;
        float length;
        size_t beats;
        float beatLength;
        int barEvery;
    };
}

TEST (BeatGrid, TempoSignatureAndLengthGiveTheBeatsAndBars)
{
    // At 120 BPM in 4/4 a beat lasts 60 / 120 * 4 / 4 = 0.5 s, so 10 s hold 20 beats; one more bar
    // and the closing line make 20 + 4 + 1 = 25. The 6/8 row gives 9 + 6 + 1 = 16.
    const GridCase cases[] = {
        { 120.0, 4, 4.0f, 10.0f, 25, 0.5f, 4 },        // m = 20 plus one bar
        { 90.0, 6, 8.0f, 3.0f, 16, 1.0f / 3.0f, 6 },   // 6/8 at 90: 0.3333 s beats, bars every 6
        { 120.0, 4, 8.0f, 1.0f, 9, 0.25f, 4 },
        { 120.0, 4, 0.0f, 10.0f, 25, 0.5f, 4 },        // unit 0 counts as 4
        { 120.0, 0, 4.0f, 10.0f, 25, 0.5f, 4 },        // numerator 0 counts as 4
        { 0.0, 4, 4.0f, 10.0f, 25, 0.5f, 4 },          // tempo below 0.1 counts as 120
        { 120.0, 4, 4.0f, 0.0f, 5, 0.5f, 4 },          // an empty document still has one bar
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " BPM " << c.perBar << "/" << c.unit << " over " << c.length);
        const auto grid = beatGridFromTempo (c.bpm, c.perBar, c.unit, c.length);
        ASSERT_EQ (grid.beatTimes.size(), c.beats);
        // The loop below indexes both lists with the same i, so a size mismatch has to stop the
        // test here.
        ASSERT_EQ (grid.barStarts.size(), c.beats);
        EXPECT_TRUE (grid.snapTimes.empty());

        for (size_t i = 0; i < grid.beatTimes.size(); ++i)
        {
            EXPECT_NEAR (grid.beatTimes[i], static_cast<float> (i) * c.beatLength, 1e-4f);
            EXPECT_EQ (grid.barStarts[i], i % static_cast<size_t> (c.barEvery) == 0);
        }

        // With 25 beats, bars start at beats 0, 4, ... 24, which is 24 / 4 + 1 = 7.
        EXPECT_EQ (grid.barTimes.size(), (c.beats - 1) / static_cast<size_t> (c.barEvery) + 1);
    }

    const auto grid = beatGridFromTempo (120.0, 4, 4.0f, 10.0f);
    EXPECT_FLOAT_EQ (grid.barTimes.back(), 12.0f);
}

TEST (BeatGrid, DamagedSettingsGiveABoundedGrid)
{
    // The limit is 2^20 beats plus the closing line; an unbounded list for 1e30 s would exhaust
    // memory.
    EXPECT_LE (beatGridFromTempo (120.0, 4, 4.0f, 1e30f).beatTimes.size(), size_t { (1 << 20) + 1 });
    EXPECT_FALSE (beatGridFromTempo (std::nan (""), 4, 4.0f, 2.0f).beatTimes.empty());
    EXPECT_EQ (beatGridFromTempo (120.0, 4, 4.0f, std::nanf ("")).beatTimes.size(), size_t { 5 });
}

TEST (BeatGrid, SnapDivisionsSubdivideEveryBeatButTheLast)
{
    auto grid = beatGridFromTempo (120.0, 4, 4.0f, 10.0f);

    grid.setSnapDivision (1);
    EXPECT_EQ (grid.snapTimes, grid.beatTimes);

    grid.setSnapDivision (3);   // 1/16: four steps a beat
    // The 25 beats enclose 24 gaps, so 24 * 4 = 96 steps of 0.125 s. The last is 12 - 0.125 =
    // 11.875 s: the closing beat is no snap time here, though it is with division 1.
    ASSERT_EQ (grid.snapTimes.size(), size_t { 96 });
    EXPECT_FLOAT_EQ (grid.snapTimes.front(), 0.0f);
    EXPECT_NEAR (grid.snapTimes[1], 0.125f, 1e-6f);
    EXPECT_NEAR (grid.snapTimes.back(), 11.875f, 1e-4f);

    grid.setSnapDivision (2);   // replaces what was there
    EXPECT_EQ (grid.snapTimes.size(), size_t { 48 });

    BeatGrid empty;
    empty.setSnapDivision (4);
    EXPECT_TRUE (empty.snapTimes.empty());
}

TEST (BeatGrid, SnapTakesTheNearerNeighbourAndTheLaterOnATie)
{
    auto grid = beatGridFromTempo (120.0, 4, 4.0f, 2.0f);
    grid.setSnapDivision (1);   // 0, 0.5, ..., 4.0

    // 0.25 is midway between 0 and 0.5 and goes up, while 1.74 is 0.24 from 1.5 and 0.26 from 2.0.
    // Values outside go to the ends, and the far end is 4.0 because the 2 s document gets an extra
    // bar.
    const std::pair<float, float> cases[] = {
        { 0.2f, 0.0f }, { 0.25f, 0.5f }, { 0.3f, 0.5f }, { 1.74f, 1.5f }, { -3.0f, 0.0f }, { 99.0f, 4.0f }, { 2.0f, 2.0f },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_FLOAT_EQ (grid.snap (value), expected) << value;

    // Nothing to snap to: the value stays, and nothing indexes the empty list.
    BeatGrid empty;
    EXPECT_FLOAT_EQ (empty.snap (3.7f), 3.7f);
    EXPECT_EQ (empty.nearestSnapIndex (3.7f), -1);
}

TEST (BeatGrid, RulerLabelsThinOutAsTheZoomGoesOut)
{
    const std::pair<float, int> seconds[] = { { 2.9f, 60 }, { 3.0f, 20 }, { 7.4f, 20 }, { 7.5f, 10 }, { 12.4f, 10 },
                                              { 12.5f, 5 }, { 49.9f, 5 }, { 50.0f, 1 }, { 300.0f, 1 } };
    for (const auto& [pps, step] : seconds)
        EXPECT_EQ (timeLabelStepSeconds (pps), step) << pps;

    // Each halving of the width doubles the step. A value at a limit already gets the finer one,
    // and below 5 the step of 16 exceeds the 10 bars there are.
    const std::pair<float, size_t> bars[] = { { 4.9f, 16 }, { 5.0f, 8 }, { 9.9f, 8 }, { 10.0f, 4 }, { 19.9f, 4 },
                                              { 20.0f, 2 }, { 39.9f, 2 }, { 40.0f, 1 } };
    for (const auto& [width, step] : bars)
        EXPECT_EQ (barLabelStep (10, width), step) << width;
    EXPECT_EQ (barLabelStep (1, 1.0f), size_t { 1 });   // one bar: its number always shows
}
