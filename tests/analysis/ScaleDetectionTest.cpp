/*
 * Checks the table of scales, the note sets built from it, and the detection of a key from a list
 * of pitches. Pitches are folded into a histogram of twelve pitch classes, and detectScales
 * returns 24 candidates, best first: each of the twelve tonics with scale index 0 and 1. Those
 * indices point into the same table, so its order matters to the detection tests as well.
 */
#include "analysis/ScaleDetection.h"
#include "model/ScaleDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

TEST (ScaleDefinition, TableHoldsTheTwentyThreeScalesInOrder)
{
    const auto table = copyScaleTable();
    // Stops the test on a wrong size, since the loop and the comparisons below index the table
    // directly.
    ASSERT_EQ (table.size(), 23u);

    // Scales are addressed by their position, so moving an entry would change what an existing
    // index means.
    const std::vector<std::string> names { "Major", "Minor", "Melodic Minor", "Harmonic Minor", "Pentatonic Major",
                                           "Pentatonic Minor", "Blues Major", "Blues Minor", "Augmented", "Diminished",
                                           "Whole Half", "Half Whole", "Whole Tone", "Augmented Fifth", "Japanese",
                                           "Oriental", "Ionian", "Dorian", "Phrygian", "Lydian", "Mixolydian",
                                           "Aeolian", "Locrian" };
    for (size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (table[i].name, names[i]);
        // The intervals are steps from one note to the next, so together they must lead back to
        // the tonic an octave up.
        EXPECT_EQ (std::accumulate (table[i].intervals.begin(), table[i].intervals.end(), 0), 12) << names[i];
    }

    EXPECT_EQ (table[9].intervals, table[10].intervals);   // same pattern, separate entries
    EXPECT_EQ (table[0].intervals, table[16].intervals);
    EXPECT_EQ (table[1].intervals, table[21].intervals);
}

TEST (ScaleDefinition, NoteSets)
{
    EXPECT_EQ (scaleNoteSet (0, 0), (std::set<int32_t> { 0, 2, 4, 5, 7, 9, 11 }));
    // Root 9 with steps 2, 1, 2, 2, 1, 2 gives 9, 11, 12, 14, 16, 17, 19, and everything from 12
    // up wraps to 0, 2, 4, 5, 7.
    EXPECT_EQ (scaleNoteSet (9, 1), (std::set<int32_t> { 9, 11, 0, 2, 4, 5, 7 }));
    EXPECT_EQ (scaleNoteSet (0, 12).size(), 6u);
    EXPECT_EQ (scaleNoteSet (2, 4), (std::set<int32_t> { 2, 4, 6, 9, 11 }));

    // Values from stored data or a host: an unknown scale is empty, a root outside 0...11 wraps.
    EXPECT_TRUE (scaleNoteSet (0, 23).empty());
    EXPECT_TRUE (scaleNoteSet (0, -1).empty());
    // -3 has to become 9. The % operator alone would leave it at -3, so negative roots need an
    // extra step.
    EXPECT_EQ (scaleNoteSet (-3, 1), scaleNoteSet (9, 1));
    EXPECT_EQ (scaleNoteSet (14, 0), scaleNoteSet (2, 0));
    EXPECT_FALSE (isValidScaleIndex (23));
    EXPECT_TRUE (isValidScaleIndex (22));
}

TEST (ScaleDetection, HistogramSplitsBetweenNeighbouringSemitones)
{
    const auto expectBins = [] (const std::vector<float>& values, const std::vector<float>& expected)
    {
        const auto bins = pitchClassHistogram (values);
        ASSERT_EQ (bins.size(), 12u);
        for (size_t i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ (bins[i], expected[i]) << "bin " << i << " of first value " << (values.empty() ? 0.0f : values[0]);
    };

    // A quarter of the way from 60 to 61, so bin 0 gets 0.75 and bin 1 gets 0.25; each value adds
    // 1 in total.
    expectBins ({ 60.25f }, { 0.75f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    expectBins ({ 60.0f }, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    // Halfway between 71 and 72, which are pitch classes 11 and 0, so the split has to wrap round
    // the end of the histogram.
    expectBins ({ 71.5f }, { 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f });
    // Pitches below 0 do not wrap: -3.5 and -0.5 each put their full weight of 1 into bin 0.
    expectBins ({ -3.5f, -0.5f }, { 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    expectBins ({}, std::vector<float> (12, 0.0f));

    // Values that are not numbers are skipped.
    expectBins ({ std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 62.0f },
                { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
}

// With nothing to tell the keys apart, equal scores must keep their order: tonic by tonic, scale 0
// before scale 1. Candidate 5, for example, is tonic 2 with scale 1.
TEST (ScaleDetection, EmptyInputScoresEveryKeyAtOneHalfInTableOrder)
{
    const auto candidates = detectScales ({});
    ASSERT_EQ (candidates.size(), 24u);
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        EXPECT_EQ (candidates[i].tonic, int32_t (i / 2));
        EXPECT_EQ (candidates[i].scaleIndex, int32_t (i % 2));
        EXPECT_EQ (candidates[i].score, 0.5f);
    }
}

TEST (ScaleDetection, InvariantUnderTransposition)
{
    // Fifty equal pitches fill a single class, 0 for note 60 and 7 for note 67, so the second
    // result must be the first with its tonics moved up by 7.
    const auto at60 = detectScales (std::vector<float> (50, 60.0f));
    const auto at67 = detectScales (std::vector<float> (50, 67.0f));
    ASSERT_EQ (at67.size(), 24u);

    for (const auto& candidate : at67)
    {
        // Matched by key and not by position, because candidates with equal scores may be ordered
        // differently after the shift. Tonic 2 here corresponds to (2 - 7 + 12) % 12 = 7 there.
        const auto match = std::find_if (at60.begin(), at60.end(), [&] (const ScaleCandidate& c)
        {
            return c.tonic == (candidate.tonic - 7 + 12) % 12 && c.scaleIndex == candidate.scaleIndex;
        });
        ASSERT_NE (match, at60.end());
        // Compared for exact equality, so the score of a key must not depend on which tonic the
        // calculation starts from.
        EXPECT_EQ (match->score, candidate.score);
    }

    for (size_t i = 1; i < at67.size(); ++i)
        EXPECT_GE (at67[i - 1].score, at67[i].score) << "best first";
}

TEST (ScaleDetection, FindsTheKeyOfAMelodyNotItsRelative)
{
    struct Tune
    {
        // Frames act as weight, and octaves add up: in the first tune, notes 62 and 74 together
        // give class 2 a total of 70 frames.
        std::vector<std::pair<float, int>> notes;   // note number, frames
        int tonic, scale;
    };

    // Tunes that dwell on their tonic and fifth, sung slightly out of tune. Each shares its notes
    // with its relative major or minor, which must not win.
    const std::vector<Tune> tunes {
        { { { 62, 40 }, { 64, 10 }, { 66, 20 }, { 67, 10 }, { 69, 30 }, { 71, 10 }, { 73, 10 }, { 74, 30 }, { 69, 20 }, { 66, 15 } }, 2, 0 },
        { { { 60, 40 }, { 62, 10 }, { 64, 10 }, { 65, 10 }, { 67, 30 }, { 69, 10 }, { 71, 10 }, { 72, 10 } }, 0, 0 },
        { { { 57, 40 }, { 59, 10 }, { 60, 20 }, { 62, 10 }, { 64, 30 }, { 65, 10 }, { 67, 10 }, { 57, 20 } }, 9, 1 },
    };

    for (const auto& tune : tunes)
    {
        std::vector<float> pitches;
        // Each note is repeated once per frame with a wobble of at most 0.1 semitone, so a little
        // of its weight spills into the neighbouring bins.
        for (const auto& [note, frames] : tune.notes)
            for (int f = 0; f < frames; ++f)
                pitches.push_back (note + 0.1f * std::sin (float (f)));

        const auto best = detectScales (pitches).front();
        EXPECT_EQ (best.tonic, tune.tonic);
        EXPECT_EQ (best.scaleIndex, tune.scale) << "tonic " << tune.tonic;
        EXPECT_GT (best.score, 0.9f);
    }
}
