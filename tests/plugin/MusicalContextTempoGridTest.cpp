/*
 * Checks how tempo entries and bar signatures become beat and bar times in seconds. The cases
 * cover the length a grid must span, the beats it holds beyond that length, a change of signature,
 * content too poor for a grid, and the conversion from quarters to seconds. The conversion is
 * tested on entries set by hand, without building a grid.
 */
#include "plugin/MusicalContextTempoGrid.h"

#include <gtest/gtest.h>

namespace
{
    using Grid = MusicalContextTempoGrid;

    // Entries pair seconds with quarters: one quarter in 0.5 s is 120 BPM.
    const std::vector<Grid::TempoEntry> steady120 { { 0.0, 0.0 }, { 0.5, 1.0 } };
    const std::vector<Grid::BarSignature> fourFour { { 4, 4, 0.0 } };
}

TEST (MusicalContextTempoGrid, NeededLengthIsAtLeastSixtySecondsPlusItsMargin)
{
    struct Case { double latestEnd, length; };
    // The length is the later of 60 s and the latest end, plus 5 s: 59 gives 65, 200 gives 205.
    const Case cases[] = { { 0.0, 65.0 }, { 59.0, 65.0 }, { 60.0, 65.0 }, { 200.0, 205.0 }, { 45.0, 65.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (Grid::neededLength (c.latestEnd), c.length) << c.latestEnd;
}

TEST (MusicalContextTempoGrid, BeatsRunOneBarBeyondTheLength)
{
    struct Case { double length; size_t beats; float lastBeat; size_t bars; };
    // 120 BPM in 4/4: beats every 0.5 s, from 0 to floor(2 * length) + 4.
    const Case cases[] = { { 65.0, 135, 67.0f, 34 }, { 205.0, 415, 207.0f, 104 } };

    for (const auto& c : cases)
    {
        const auto grid = Grid::build (steady120, fourFour, c.length);
        ASSERT_EQ (grid.beatTimes.size(), c.beats) << c.length;
        EXPECT_FLOAT_EQ (grid.beatTimes.front(), 0.0f);
        EXPECT_FLOAT_EQ (grid.beatTimes.back(), c.lastBeat);
        EXPECT_EQ (grid.barTimes.size(), c.bars);
        EXPECT_FLOAT_EQ (grid.barTimes[1], 2.0f);
        EXPECT_EQ (grid.barFlags.size(), grid.beatTimes.size());
        EXPECT_FLOAT_EQ (grid.length, static_cast<float> (c.length));
        EXPECT_TRUE (grid.reservedTimes.empty());
    }
}

TEST (MusicalContextTempoGrid, SignatureChangeStartsABarAndEighthBeatsAreHalfQuarters)
{
    // 4/4 for two bars (8 quarters), then 6/8 from quarter 8: beats of half a quarter (0.25 s).
    const auto grid = Grid::build (steady120, { { 4, 4, 0.0 }, { 6, 8, 8.0 } }, 6.0);

    ASSERT_GE (grid.beatTimes.size(), 16u);
    EXPECT_FLOAT_EQ (grid.beatTimes[7], 3.5f);
    EXPECT_FLOAT_EQ (grid.beatTimes[8], 4.0f);    // the 6/8 bar line
    EXPECT_FLOAT_EQ (grid.beatTimes[9], 4.25f);
    EXPECT_TRUE (grid.barFlags[8]);
    EXPECT_TRUE (grid.barFlags[14]);              // six eighths later
    EXPECT_FLOAT_EQ (grid.beatTimes[14], 5.5f);
    EXPECT_FALSE (grid.barFlags[13]);
}

TEST (MusicalContextTempoGrid, TooLittleOrDamagedContentBuildsAnEmptyGrid)
{
    struct Case { std::vector<Grid::TempoEntry> entries; std::vector<Grid::BarSignature> signatures; };
    const Case cases[] = {
        { {}, fourFour },
        { { { 0.0, 0.0 } }, fourFour },                      // one entry: no tempo
        { steady120, {} },                                   // no signature
        { { { 0.0, 0.0 }, { 0.0, 1.0 } }, fourFour },        // no time between entries
        { steady120, { { 0, 4, 0.0 } } },
        { steady120, { { 4, 0, 0.0 } } },
    };

    for (const auto& c : cases)
    {
        const auto grid = Grid::build (c.entries, c.signatures, 65.0);
        EXPECT_TRUE (grid.beatTimes.empty());
        EXPECT_TRUE (grid.barTimes.empty());
        // The entries are kept even when no beats can be built from them.
        EXPECT_EQ (grid.tempoEntries.size(), c.entries.size());
    }
}

TEST (MusicalContextTempoGrid, TimeForQuarterFollowsTheEntriesAndExtrapolatesAlongTheLastPair)
{
    Grid grid;
    grid.tempoEntries = { { 1.0, 2.0 }, { 2.0, 4.0 }, { 4.0, 6.0 } };   // 120 BPM, then 60 BPM

    struct Case { double quarters, seconds; };
    // Quarter 5 lies one quarter into the 60 BPM pair: 2 + 1 = 3 s. Quarter 0 follows that same
    // pair backwards, 2 - 4 = -2 s, where the first pair would give 0.
    const Case cases[] = {
        { 2.0, 1.0 }, { 3.0, 1.5 }, { 4.0, 2.0 }, { 5.0, 3.0 },
        { 8.0, 6.0 },    // past the last entry
        { 0.0, -2.0 },   // before the first: along the last pair
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (grid.timeForQuarter (c.quarters), c.seconds) << c.quarters;

    // With fewer than two entries there is no slope to follow, and the result is 0.
    grid.tempoEntries = { { 3.0, 1.0 } };
    EXPECT_EQ (grid.timeForQuarter (7.0), 0.0);
    grid.tempoEntries.clear();
    EXPECT_EQ (grid.timeForQuarter (7.0), 0.0);
}
