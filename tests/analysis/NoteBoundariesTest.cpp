#include "analysis/NoteBoundaries.h"

#include "support/FlagPictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pair;

namespace
{
    /** A flat onset curve with the given values at the given frames. */
    std::vector<float> onsetWith (size_t length, const std::vector<std::pair<int, float>>& values, float base = 0.0f)
    {
        std::vector<float> onset (length, base);
        for (const auto& [frame, value] : values)
            onset[size_t (frame)] = value;
        return onset;
    }

    /** Voiced over [first, end) ranges of a flag vector of the given length. */
    std::vector<bool> voicedOver (size_t length, const std::vector<std::pair<int, int>>& ranges)
    {
        std::vector<bool> voiced (length, false);
        for (const auto& [first, end] : ranges)
            std::fill (voiced.begin() + first, voiced.begin() + end, true);
        return voiced;
    }
}

TEST (NoteBoundaries, SilentRunsReachFromTheFrameBeforeToTheFrameAfter)
{
    const std::vector<float> quiet (20, 0.0f);

    EXPECT_THAT (findSilentRuns (flagsFromPicture ("..###..."), quiet), ElementsAre (Pair (1, 5)));
    EXPECT_THAT (findSilentRuns (flagsFromPicture ("###.."), quiet), ElementsAre (Pair (0, 3))) << "a run at frame 0 starts at 0";
    EXPECT_THAT (findSilentRuns (flagsFromPicture ("...###"), quiet), ElementsAre (Pair (2, 5))) << "a run at the end ends at the last frame";
    EXPECT_THAT (findSilentRuns (flagsFromPicture ("......"), quiet), ElementsAre());
    EXPECT_THAT (findSilentRuns ({}, {}), ElementsAre());

    // One clear frame between two runs: the second starts where the first did, and they merge.
    EXPECT_THAT (findSilentRuns (flagsFromPicture ("..##.##.."), quiet), ElementsAre (Pair (1, 7)));

    // Runs further apart merge unless a level between them rises above 0.025.
    const auto silent = flagsFromPicture (".##....##.");
    std::vector<float> levels (10, 0.025f);
    EXPECT_THAT (findSilentRuns (silent, levels), ElementsAre (Pair (0, 9)));
    levels[5] = 0.0251f;
    EXPECT_THAT (findSilentRuns (silent, levels), ElementsAre (Pair (0, 3), Pair (6, 9)));
    levels[5] = 0.025f;
    levels[3] = 0.5f;   // the end of the first run counts, the start of the next does not
    EXPECT_THAT (findSilentRuns (silent, levels), ElementsAre (Pair (0, 3), Pair (6, 9)));
    levels[3] = 0.025f;
    levels[6] = 0.5f;
    EXPECT_THAT (findSilentRuns (silent, levels), ElementsAre (Pair (0, 9)));
}

TEST (NoteBoundaries, OnsetPeaksAreStrictMaximaAboveTheThreshold)
{
    const auto onset = onsetWith (60, { { 10, 0.1668896f }, { 20, 0.1669f }, { 30, 0.5f }, { 31, 0.5f }, { 45, 0.3f } });
    EXPECT_THAT (findOnsetPeaks (onset), ElementsAre (0, 20, 45, 59));

    EXPECT_THAT (findOnsetPeaks ({}), ElementsAre (0));
    EXPECT_THAT (findOnsetPeaks ({ 0.9f, 0.1f }), ElementsAre (0, 1)) << "the ends are never peaks themselves";
}

TEST (NoteBoundaries, CloseOnsetPeaksLoseTheWeakerOne)
{
    struct Case
    {
        int spacing;
        float valley, second;    // the first peak is 0.6
        std::vector<int> kept;   // of the peaks at 20 and 20 + spacing
    };

    const Case cases[] {
        { 11, 0.4f, 0.5f, { 20 } },         // a dip of 0.1
        { 12, 0.4f, 0.5f, { 20, 32 } },
        { 13, 0.45f, 0.5f, { 20 } },        // a dip of 0.05
        { 14, 0.45f, 0.5f, { 20, 34 } },
        { 13, 0.0f, 0.07f, { 20, 33 } },    // a dip of exactly 0.07 counts as a dip
        { 11, 0.0f, 0.07f, { 20 } },
    };

    for (const auto& c : cases)
    {
        auto onset = onsetWith (100, { { 20, 0.6f }, { 20 + c.spacing, c.second } }, c.valley);
        onset[99] = 0.0f;
        std::vector<int32_t> expected { 0 };
        expected.insert (expected.end(), c.kept.begin(), c.kept.end());
        expected.push_back (99);

        EXPECT_THAT (thinOnsetPeaks (onset, { 0, 20, 20 + c.spacing, 99 }), ElementsAreArray (expected))
            << "spacing " << c.spacing << " valley " << c.valley;
    }

    // Equally strong: the later one goes. The weaker one goes when it comes first as well.
    EXPECT_THAT (thinOnsetPeaks (onsetWith (100, { { 20, 0.5f }, { 25, 0.5f } }), { 0, 20, 25, 99 }), ElementsAre (0, 20, 99));
    EXPECT_THAT (thinOnsetPeaks (onsetWith (100, { { 20, 0.4f }, { 25, 0.5f } }), { 0, 20, 25, 99 }), ElementsAre (0, 25, 99));

    // Decisions use the unthinned list: 30 is removed by 20 and still removes 40.
    EXPECT_THAT (thinOnsetPeaks (onsetWith (100, { { 20, 0.6f }, { 30, 0.5f }, { 40, 0.4f } }), { 0, 20, 30, 40, 99 }),
                 ElementsAre (0, 20, 99));

    // The leading 0 never takes part; the last frame does.
    EXPECT_THAT (thinOnsetPeaks (onsetWith (100, { { 5, 0.5f }, { 93, 0.1f } }), { 0, 5, 93, 99 }), ElementsAre (0, 5, 93));
}

TEST (NoteBoundaries, SilenceEndsFarFromEveryPeakAreAdded)
{
    std::vector<int32_t> boundaries { 0, 100, 400 };
    addSilenceEnds (boundaries, { { 129, 200 }, { 300, 370 }, { 372, 500 } });

    // 129 is 29 frames after 100 and 372 28 frames before 400; 370 is 30 frames away.
    EXPECT_THAT (boundaries, ElementsAre (0, 100, 200, 300, 370, 400, 500));

    boundaries = { 0, 100 };
    addSilenceEnds (boundaries, { { 130, 140 } });
    EXPECT_THAT (boundaries, ElementsAre (0, 100, 130, 140)) << "ends are not compared with each other";
}

TEST (NoteBoundaries, BoundariesMoveBackToTheVoicingOnset)
{
    struct Case
    {
        int firstVoiced;        // frames firstVoiced to 40 are voiced, the rest up to 40 unvoiced
        int expectedBoundary;
    };

    const Case cases[] {
        { 31, 30 },   // 10 voiced frames: back to the unvoiced frame before them
        { 26, 25 },   // 15 voiced frames
        { 25, 40 },   // 16 voiced frames: too long a stretch
        { 41, 40 },   // nothing voiced at the boundary
    };

    for (const auto& c : cases)
    {
        std::vector<int32_t> boundaries { 0, 40, 100 };
        const auto voiced = voicedOver (101, { { c.firstVoiced, 41 } });
        moveToVoicingOnsets (boundaries, voiced);
        EXPECT_THAT (boundaries, ElementsAre (0, c.expectedBoundary, 100)) << "voiced from " << c.firstVoiced;
    }

    // The note before the moved boundary must keep 12 frames.
    for (const auto& [previous, expected] : { std::pair { 18, 30 }, std::pair { 19, 40 } })
    {
        std::vector<int32_t> boundaries { previous, 40 };
        moveToVoicingOnsets (boundaries, voicedOver (41, { { 31, 41 } }));
        EXPECT_THAT (boundaries, ElementsAre (previous, expected)) << "previous boundary " << previous;
    }

    // A moved boundary is the start of the next pair.
    std::vector<int32_t> boundaries { 0, 40, 60 };
    moveToVoicingOnsets (boundaries, voicedOver (61, { { 35, 41 }, { 50, 61 } }));
    EXPECT_THAT (boundaries, ElementsAre (0, 34, 49));
}

TEST (NoteBoundaries, NotesSplitAtTheirVoicingGap)
{
    // Frames 1 to 24 voiced, 25 to 29 unvoiced, 30 to 59 voiced: the quieter side of the gap.
    const auto voiced = voicedOver (61, { { 1, 25 }, { 30, 60 } });
    for (const auto& [louderAfter, expected] : { std::pair { true, 25 }, std::pair { false, 30 } })
    {
        std::vector<float> peaks (61, 0.3f);
        peaks[30] = louderAfter ? 0.4f : 0.2f;
        std::vector<int32_t> boundaries { 0, 60 };
        splitAtVoicingGaps (boundaries, voiced, peaks);
        EXPECT_THAT (boundaries, ElementsAre (0, expected, 60)) << "louder after " << louderAfter;
    }

    const std::vector<float> flat (300, 0.3f);
    const auto split = [&] (std::vector<int32_t> boundaries, const std::vector<std::pair<int, int>>& voicedRanges)
    {
        splitAtVoicingGaps (boundaries, voicedOver (300, voicedRanges), flat);
        return boundaries;
    };

    // Too near the start: the start moves when the rest keeps 12 frames.
    EXPECT_THAT (split ({ 100, 160 }, { { 101, 105 }, { 108, 160 } }), ElementsAre (108, 160));
    EXPECT_THAT (split ({ 100, 115 }, { { 101, 105 }, { 108, 115 } }), ElementsAre (100, 115));
    // Too near the end: the end moves.
    EXPECT_THAT (split ({ 100, 160 }, { { 101, 150 }, { 155, 160 } }), ElementsAre (100, 155));
    // The first gap only: after a split the new pair is scanned for its own gap.
    EXPECT_THAT (split ({ 0, 200 }, { { 1, 50 }, { 60, 100 }, { 110, 200 } }), ElementsAre (0, 60, 110, 200));
    // A gap before any voiced frame, or one that never ends inside the note, splits nothing.
    EXPECT_THAT (split ({ 0, 100 }, { { 20, 100 } }), ElementsAre (0, 100));
    EXPECT_THAT (split ({ 0, 100 }, { { 1, 50 }, { 99, 100 } }), ElementsAre (0, 100));
}

TEST (NoteBoundaries, TheListStartsAtZeroAndSnapsToTheLastFrame)
{
    struct Case
    {
        std::vector<int32_t> boundaries, snapped;
    };

    const Case cases[] {
        { { 0, 500, 990 }, { 0, 500, 999 } },
        { { 0, 500, 970 }, { 0, 500, 970, 999 } },
        { { 0, 500, 982 }, { 0, 500, 999 } },
        { { 0, 500, 981 }, { 0, 500, 981, 999 } },
        { { 500, 7, 999 }, { 0, 500, 999 } },
        { { 0 }, { 0, 999 } },
    };

    for (const auto& c : cases)
    {
        auto boundaries = c.boundaries;
        snapBoundaryEnds (boundaries, 1000);
        EXPECT_THAT (boundaries, ElementsAreArray (c.snapped)) << ::testing::PrintToString (c.boundaries);
    }

    // A source shorter than the snap distance is still one note from frame 0.
    std::vector<int32_t> single { 0 };
    snapBoundaryEnds (single, 10);
    EXPECT_THAT (single, ElementsAre (0, 9));
}

TEST (NoteBoundaries, PickingRunsTheStepsInOrder)
{
    // 1000 frames; onset peaks at 200 and 600 and a weak one at 990; a silence from 400 to 450;
    // the second note's voicing starts 8 frames before its onset peak.
    constexpr int frames = 1000;
    const auto onset = onsetWith (frames - 5, { { 200, 0.5f }, { 600, 0.4f }, { 985, 0.2f } }, 0.05f);
    const auto voiced = voicedOver (frames, { { 190, 400 }, { 592, 700 }, { 720, 900 } });

    std::vector<bool> silent (frames, false);
    std::fill (silent.begin() + 405, silent.begin() + 445, true);
    std::vector<float> peaks (frames, 0.2f);
    std::fill (peaks.begin() + 400, peaks.begin() + 450, 0.001f);
    peaks[700] = 0.1f;

    // 0, 200 (voiced from 190: moved back to 189), 404 and 445 (the silence), 600 (moved to 591),
    // 700 (the voicing gap, its first frame being the quieter), then the end snapped to 999.
    EXPECT_THAT (pickNoteBoundaries (onset, peaks, voiced, silent, frames), ElementsAre (0, 189, 404, 445, 591, 700, 999));

    EXPECT_TRUE (pickNoteBoundaries ({}, {}, {}, {}, 0).empty()) << "no frames, no boundaries";
    EXPECT_THAT (pickNoteBoundaries ({}, { 0.0f }, { false }, { false }, 1), ElementsAre (0));
}
