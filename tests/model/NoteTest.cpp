/*
 * Checks how note segments are repaired, how they become fade curves, and how a SourceData answers
 * questions about its notes. A segment holds start, attack end, release start and end, then a
 * pitch range; the curves are derived from the first four. Most tests build a source of constant
 * pitch from a list of boundaries, so that expected frames can be worked out by hand. Changes to a
 * note go through the source, which keeps segments, backups and curves in step, while the queries
 * read the same lists and use index -1 for the temporary note.
 */
#include "ModelFixtures.h"

#include "model/NoteCurves.h"
#include "model/NoteQueries.h"
#include "model/NoteSegment.h"
#include "model/SourceData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Recomputes the expected window value on its own: a Hann window over the given number of
    // points, raised to 1.3. The last index is points - 1, so points must be at least 2 or the
    // division is by zero.
    float hannPower (int i, int points)
    {
        return std::pow (0.5f * (1.0f - std::cos (6.2831855f * static_cast<float> (i) / static_cast<float> (points - 1))), 1.3f);
    }

    /** A source of n frames at one pitch with notes between the boundaries. */
    SourceData flatSource (int32_t frames, const std::vector<int32_t>& boundaries = {})
    {
        // The reference is 440 Hz too, so every frame comes out as note 69.
        return SourceData (nullptr, 0, makeConstantResult (frames, 44100.0, 440.0f, boundaries), 440.0f);
    }
}

// Crossed transitions are replaced by c frames at each end, where c is 0.4 of the length L,
// rounded, and at most 10. For L = 23 that is 9.2, so c = 9 and the segment 0..23 gets 9 and 14.
// For L = 30 it would be 12, and the limit makes it 10.
TEST (NoteSegmentNormalise, TableOfCases)
{
    struct Case { NoteSegment in, out; const char* why; };
    // The inverted pitch range 15..5 uses the same rule on its own: L = 20 gives c = 8, so it
    // becomes 0 + 8 and 20 - 8 while the four transition frames stay.
    const Case cases[] {
        { { 10, 20, 15, 30, 0, 0 }, { 10, 18, 22, 30, 0, 0 }, "crossed transitions, L = 20 gives c = 8" },
        { { 0, 20, 10, 30, 0, 0 }, { 0, 10, 20, 30, 0, 0 }, "L = 30 gives c = 10" },
        { { 0, 12, 11, 23, 0, 0 }, { 0, 9, 14, 23, 0, 0 }, "L = 23 gives round (9.2) = 9" },
        { { 0, 12, 11, 24, 0, 0 }, { 0, 10, 14, 24, 0, 0 }, "L = 24 gives 10" },
        { { 12, 10, 20, 25, 3, 9 }, { 10, 10, 20, 25, 3, 9 }, "start after the attack end moves to it" },
        { { 0, 5, 20, 18, 3, 9 }, { 0, 5, 20, 20, 3, 9 }, "end before the release start moves to it" },
        { { 0, 5, 10, 20, 15, 5 }, { 0, 5, 10, 20, 8, 12 }, "an inverted pitch range gets c from each end" },
        { { 4, 6, 9, 12, 5, 10 }, { 4, 6, 9, 12, 5, 10 }, "a normal segment stays" },
    };

    for (const auto& c : cases)
    {
        // The function changes its argument in place, so it gets a copy and the table stays
        // constant.
        auto segment = c.in;
        normaliseNoteSegment (segment);
        EXPECT_EQ (segment, c.out) << c.why;
    }
}

// The rise has attack end minus start values and the fall has end minus release start. Each is one
// half of a window twice that long, so a fade of three frames takes its values from a window of 6
// points.
TEST (NoteCurvesShape, HalvesOfASymmetricHannWindow)
{
    EXPECT_EQ (makeNoteCurves ({ 0, 1, 5, 5, 0, 0 }).rise, std::vector<float> { 0.0f }) << "attack of one frame";

    const auto curves = makeNoteCurves ({ 0, 3, 7, 10, 0, 0 });
    ASSERT_EQ (curves.rise.size(), 3u);
    ASSERT_EQ (curves.fall.size(), 3u);
    EXPECT_EQ (curves.rise[0], 0.0f);
    // With 6 points, index 1 lies at 360 / 5 = 72 degrees, and 0.5 * (1 - cos 72) = 0.345. Index 2
    // lies at 144 degrees and gives 0.905.
    EXPECT_NEAR (curves.rise[1], std::pow (0.345f, 1.3f), 1e-3f);
    EXPECT_NEAR (curves.rise[2], std::pow (0.905f, 1.3f), 1e-3f);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (curves.rise[static_cast<size_t> (i)], hannPower (i, 6), 1e-6f);
        // The fall is the second half of the same window, hence the offset of 3.
        EXPECT_NEAR (curves.fall[static_cast<size_t> (i)], hannPower (i + 3, 6), 1e-6f);
        EXPECT_NEAR (curves.fall[static_cast<size_t> (i)], curves.rise[static_cast<size_t> (2 - i)], 1e-6f) << "the fall mirrors the rise";
    }
    EXPECT_NEAR (curves.fall.back(), 0.0f, 1e-6f) << "the fall ends in 0";

    // Start equals attack end and release start equals end, so both fades have no frames and the
    // curves are empty, not one zero long.
    const auto none = makeNoteCurves ({ 5, 5, 9, 9, 5, 9 });
    EXPECT_TRUE (none.rise.empty() && none.fall.empty());
}

TEST (NoteParallelVectors, SetInsertEraseKeepTheCompanionsInStep)
{
    // Four boundaries make three notes: 0..30, 30..60 and 60..99.
    auto source = flatSource (100, { 0, 30, 60, 99 });
    const NoteSegment replacement { 28, 34, 50, 64, 35, 50 };

    source.setNote (1, replacement);
    EXPECT_EQ (source.segments[1], replacement);
    EXPECT_EQ (source.segmentsBackup[1], replacement);
    EXPECT_EQ (source.noteCurves[1], makeNoteCurves (replacement));

    // Inserting at 1 pushes the replacement to index 2. The new attack runs from 20 to 25, so its
    // rise must have 5 values.
    source.insertNote (1, { 20, 25, 26, 31, 25, 26 });
    ASSERT_EQ (source.segments.size(), 4u);
    EXPECT_EQ (source.segments[2], replacement);
    EXPECT_EQ (source.noteCurves[1].rise.size(), 5u);

    // Erasing the inserted entry must bring the replacement back to index 1 in each companion
    // list; a list that was missed would differ in size.
    source.eraseNote (1);
    EXPECT_EQ (source.segments.size(), 3u);
    EXPECT_EQ (source.segmentsBackup.size(), 3u);
    EXPECT_EQ (source.noteCurves.size(), 3u);
    EXPECT_EQ (source.segments[1], replacement);
    EXPECT_EQ (source.notes.size(), 3u) << "the caller changes the notes themselves";
}

TEST (TemporaryNote, SegmentReachesTenFramesOutsideWithinTheCurves)
{
    // With 45 frames both sides are clipped: 5 - 10 stops at 0 and 40 + 10 stops at 45. The note
    // itself stays as the inner part, 5..40. The pitch of 0 given here is replaced by the one
    // found in the frames.
    auto small = flatSource (45);
    small.temporaryNote = { 5, 40, 0.0f, false, false };
    small.updateTemporaryNote();
    EXPECT_EQ (small.temporarySegment, (NoteSegment { 0, 5, 40, 45, 5, 40 }));
    EXPECT_FLOAT_EQ (small.temporaryNote.pitch, 69.0f);
    EXPECT_EQ (small.temporaryCurves, makeNoteCurves (small.temporarySegment));

    // With 100 frames only the start is clipped, and the end gets its full ten frames, 40 + 10 =
    // 50.
    auto large = flatSource (100);
    large.temporaryNote = { 5, 40, 0.0f, false, false };
    large.updateTemporaryNote();
    EXPECT_EQ (large.temporarySegment, (NoteSegment { 0, 5, 40, 50, 5, 40 }));
}

TEST (TemporaryNote, EndingAtTheLastFrameStaysInsideTheCurves)
{
    auto source = flatSource (30);
    // No frame stays voiced, so the search has nothing to find, yet the pitch must still come out
    // as 69, the value every frame holds.
    for (size_t i = 0; i < 30; ++i)
        source.voiced[i] = false;   // forces the search for the voiced frame nearest the centre

    // The end frame is exclusive: 30 is one past the last index, 29, and the segment must not grow
    // beyond it.
    source.temporaryNote = { 20, 30, 0.0f, false, false };
    source.updateTemporaryNote();
    EXPECT_EQ (source.temporarySegment.end, 30);
    EXPECT_FLOAT_EQ (source.temporaryNote.pitch, 69.0f);
}

TEST (NoteQueries, FramesOfNotes)
{
    // The range runs from the segment start of the first note to the segment end of the last one,
    // so it includes the transitions. An empty list gives 0, 0, and -1 takes precedence over other
    // indices in the list.
    auto source = flatSource (100, { 0, 30, 60, 99 });
    source.temporarySegment = { 3, 5, 8, 12, 5, 8 };

    EXPECT_EQ (source.framesOfNotes ({}), std::make_pair (0, 0));
    EXPECT_EQ (source.framesOfNotes ({ -1, 1 }), std::make_pair (3, 12)) << "the temporary note";
    EXPECT_EQ (source.framesOfNotes ({ 0, 1 }), std::make_pair (source.segments[0].start, source.segments[1].end));
    EXPECT_EQ (source.framesOfNotes ({ 2 }), std::make_pair (source.segments[2].start, 99));
}

TEST (NoteQueries, UnvoicedSpansOfRuns)
{
    // Consecutive indices form a run. Unvoiced entries are cut to the run; with the flag false the
    // result is then widened by 4 frames on each side. So 25..55 in run 10..30 becomes 25..30, and
    // widened 21..34.
    auto source = flatSource (100, { 0, 10, 20, 30, 40, 50, 60, 70, 99 });
    // Notes 1-2 cover frames 10..30, notes 5-6 cover 50..70.
    source.unvoicedSegments = { { 2, 8 }, { 12, 14 }, { 25, 55 }, { 68, 90 } };

    using Spans = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ (frameRangesOfNotes (source, { 1, 2, 5, 6 }, true), (Spans { { 12, 14 }, { 25, 30 }, { 68, 70 } }))
        << "the entry reaching into both runs is reported once, for the first";
    EXPECT_EQ (frameRangesOfNotes (source, { 5, 6 }, true), (Spans { { 50, 55 }, { 68, 70 } }));
    EXPECT_EQ (frameRangesOfNotes (source, { 1, 2, 5, 6 }, false), (Spans { { 8, 18 }, { 21, 34 }, { 64, 74 } }));
    EXPECT_EQ (frameRangesOfNotes (source, { 0 }, false), (Spans { { 0, 12 } })) << "widening stops at frame 0";
    EXPECT_EQ (frameRangesOfNotes (source, { 7 }, false), (Spans { { 66, 94 } }));

    // Widening 95..99 would give 91..103; the end is held at 99.
    source.unvoicedSegments = { { 95, 99 } };
    EXPECT_EQ (frameRangesOfNotes (source, { 7 }, false), (Spans { { 91, 99 } })) << "and at the last frame";

    // The temporary note counts from 90 to 97, without its transitions, so 95..99 is cut to
    // 95..97.
    source.temporarySegment = { 80, 90, 97, 99, 90, 97 };
    EXPECT_EQ (frameRangesOfNotes (source, { -1 }, true), (Spans { { 95, 97 } })) << "the temporary note's own frames";
}

TEST (NoteQueries, PositionsInRuns)
{
    // Positions are shares of a run's length in frames, not of its number of notes. Notes 2 and 3
    // last 10 and 15 frames, so they meet at 10 / 25 = 0.4. With -1 in the list only the temporary
    // note is answered, spanning 0 to 1.
    const auto source = flatSource (100, { 0, 10, 20, 30, 45, 99 });
    using Positions = std::map<int32_t, std::pair<float, float>>;

    EXPECT_EQ (notePositionsInRuns (source, { 2 }), (Positions { { 2, { 0.0f, 1.0f } } }));
    EXPECT_EQ (notePositionsInRuns (source, { 0, 1 }), (Positions { { 0, { 0.0f, 0.5f } }, { 1, { 0.5f, 1.0f } } }));
    EXPECT_EQ (notePositionsInRuns (source, { 1, 3 }), (Positions { { 1, { 0.0f, 1.0f } }, { 3, { 0.0f, 1.0f } } }))
        << "a gap starts a new run";
    EXPECT_EQ (notePositionsInRuns (source, { 2, 3 }), (Positions { { 2, { 0.0f, 0.4f } }, { 3, { 0.4f, 1.0f } } }));
    EXPECT_EQ (notePositionsInRuns (source, { -1, 4 }), (Positions { { -1, { 0.0f, 1.0f } } }));
}

TEST (NoteSplitAndMergePreview, PitchesOfThePiecesAndTheMergedNote)
{
    // One note holding two pitches: 60 over frames 0..39, 64 over 40..79, then a note at 67.
    auto result = makeConstantResult (120, 44100.0, midiNoteToHz (60.0f), { 0, 80, 119 });
    // The raw curve counts cycles per 4096 samples, so hertz are multiplied by 4096 / 44100 before
    // they are stored.
    for (size_t i = 40; i < 80; ++i)
        result.pitchCurve[i] = midiNoteToHz (64.0f) * 4096.0f / 44100.0f;
    for (size_t i = 80; i < 120; ++i)
        result.pitchCurve[i] = midiNoteToHz (67.0f) * 4096.0f / 44100.0f;
    const SourceData source (nullptr, 0, result, 440.0f);

    // Splitting at 40 must give each piece the pitch of its own frames, not the mean of the whole
    // note. The source is const, so this is only a preview.
    const auto [left, right] = source.noteSplitSegments (0, 40);
    EXPECT_EQ (left.firstFrame, 0);
    EXPECT_EQ (left.endFrame, 40);
    EXPECT_EQ (right.firstFrame, 40);
    EXPECT_EQ (right.endFrame, 80);
    EXPECT_NEAR (left.pitch, 60.0f, 1e-3f);
    EXPECT_NEAR (right.pitch, 64.0f, 1e-3f);
    EXPECT_TRUE (left.reservedFlagA && right.reservedFlagB) << "the flags of the split note";

    const auto [shownLeft, shownRight] = source.noteDisplayInfo (0, 40);
    EXPECT_EQ (shownLeft.endFrame, 40);
    EXPECT_EQ (shownRight.firstFrame, 40);
    EXPECT_NEAR (shownLeft.pitch, 60.0f, 1e-3f);
    EXPECT_NEAR (shownRight.pitch, 64.0f, 1e-3f);

    // Index 0 stands for the join of note 0 with the note after it, hence the frames 0..119.
    const auto merged = source.noteTransitionInfo (0);
    EXPECT_EQ (merged.firstFrame, 0);
    EXPECT_EQ (merged.endFrame, 119);
    // Only bounds are checked: the merged pitch has to lie between the lowest and highest pitch of
    // the joined frames.
    EXPECT_GE (merged.pitch, 60.0f - 1e-3f);
    EXPECT_LE (merged.pitch, 67.0f + 1e-3f);
}
