/*
 * Splits and merges notes of generated phrases and checks the notes, their segments and pitches,
 * and the edit record that each step leaves behind. Document snapshots taken before and after a
 * step are compared with the state that undo and redo produce. The record stores segments as
 * groups of six integers, with the edited notes first, then the previous and the next neighbour.
 * Cases at both ends of the phrase cover a neighbour that does not exist.
 */
#include "EditFixtures.h"
#include "ModelFixtures.h"

#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include "dsp/NotePitchEstimation.h"

#include <gtest/gtest.h>

namespace
{
    class SplitMergeFixture : public ::testing::Test
    {
    protected:
        void makeSource (uint32_t seed, int32_t frames = 360)
        {
            id = model.addSource (SourceData (&model, 0, makeRandomResult (seed, frames), 440.0f));
            source = model.findSource (id);
        }

        // Cuts out one group of six, so position 2 gives the values 12 to 17. The range is not
        // checked here; callers assert the size of the list first where it matters.
        std::vector<int32_t> slot (const std::vector<int32_t>& values, size_t position) const
        {
            const auto first = values.begin() + static_cast<std::ptrdiff_t> (position * 6);
            return { first, first + 6 };
        }

        /** Undo gives back the document before the step, redo the one after it, twice over. */
        void expectExactRoundTrip (const DocumentSnapshot& before, const char* what)
        {
            // Taken on entry, so this must be called directly after the edit under test. The
            // second round starts from a redone state and so catches a step whose stored values
            // were altered by the first undo or redo. On return the edit is applied again.
            const DocumentSnapshot after (session);

            for (int round = 0; round < 2; ++round)
            {
                model.undoStep (true);
                EXPECT_EQ (DocumentSnapshot (session).differenceTo (before), juce::String()) << what << ": undo";
                model.redoStep (true);
                EXPECT_EQ (DocumentSnapshot (session).differenceTo (after), juce::String()) << what << ": redo";
            }
        }

        EditingSession session;
        // Bound to the session's own model, so session has to be declared before it.
        DocumentModel& model = session.model;
        int32_t id = -1;
        SourceData* source = nullptr;
        // What a record holds in place of a neighbour that does not exist: six times -1.
        const std::vector<int32_t> missing = std::vector<int32_t> (6, -1);
    };
}

TEST_F (SplitMergeFixture, SplittingTheFirstAndTheLastNote)
{
    makeSource (3);
    const auto count = source->notes.size();
    // These are copies, because the split rewrites the entries they are compared with.
    const auto first = source->notes[0];
    const auto firstSegment = source->segments[0];

    const DocumentSnapshot beforeFirst (session);
    source->splitNote (0, first.firstFrame + first.length() / 2, -1);
    ASSERT_EQ (source->notes.size(), count + 1);

    const auto& record = model.currentEditRecord();
    EXPECT_EQ (record.kind, EditKind::noteSplit);
    EXPECT_EQ (record.index, 0);
    // A split has one position and no range, so both ends are the same frame.
    EXPECT_EQ (record.firstFrame, record.endFrame);
    // Three groups before the split (note, previous, next) make 18 values; four after it (left,
    // right, previous, next) make 24.
    ASSERT_EQ (record.oldInts.size(), 18u);
    ASSERT_EQ (record.newInts.size(), 24u);
    EXPECT_EQ (slot (record.oldInts, 1), missing) << "no previous note";
    EXPECT_EQ (slot (record.newInts, 2), missing);
    EXPECT_NE (slot (record.oldInts, 2), missing);
    EXPECT_EQ (source->segments[0].start, firstSegment.start) << "the left part keeps the note's own attack";
    EXPECT_EQ (source->segments[0].attackEnd, firstSegment.attackEnd);
    EXPECT_EQ (source->segments[0].pitchRangeStart, firstSegment.pitchRangeStart);
    expectExactRoundTrip (beforeFirst, "first note");

    // Counted again because the first split is still applied and has moved the last index up by
    // one.
    const auto lastIndex = static_cast<int32_t> (source->notes.size()) - 1;
    const auto last = source->notes.back();
    const auto lastSegment = source->segments.back();
    const DocumentSnapshot beforeLast (session);
    source->splitNote (lastIndex, last.firstFrame + 5, -1);

    const auto& lastRecord = model.currentEditRecord();
    EXPECT_EQ (slot (lastRecord.oldInts, 2), missing) << "no next note";
    EXPECT_EQ (slot (lastRecord.newInts, 3), missing);
    EXPECT_EQ (source->segments.back().releaseStart, lastSegment.releaseStart) << "the right part keeps the note's own release";
    EXPECT_EQ (source->segments.back().end, lastSegment.end);
    EXPECT_EQ (source->segments.back().pitchRangeEnd, lastSegment.pitchRangeEnd);
    expectExactRoundTrip (beforeLast, "last note");
}

TEST_F (SplitMergeFixture, SplittingANoteInTheMiddle)
{
    makeSource (8);
    size_t k = 1;
    // Finds the first note of at least 40 frames that has a neighbour on both sides. If there is
    // none, k stops at the last note and the assertion below fails.
    while (k + 1 < source->notes.size() && source->notes[k].length() < 40)
        ++k;
    ASSERT_LT (k + 1, source->notes.size());

    const auto note = source->notes[k];
    const auto middle = note.firstFrame + note.length() / 2;
    const DocumentSnapshot before (session);
    source->splitNote (static_cast<int32_t> (k), middle, 7);

    // The last argument of splitNote ends up in the history step as the clip to focus.
    EXPECT_EQ (model.getHistory().back().focusClipId, 7);
    EXPECT_EQ (source->notes[k].endFrame, middle);
    EXPECT_EQ (source->notes[k + 1].firstFrame, middle);
    EXPECT_EQ (source->notes[k + 1].endFrame, note.endFrame);
    // The split has to reach the live segments and their backup alike.
    EXPECT_EQ (source->segments, source->segmentsBackup);
    EXPECT_EQ (source->segments.size(), source->notes.size());
    EXPECT_EQ (source->noteCurves.size(), source->notes.size());

    for (auto part : { k, k + 1 })
    {
        const auto& g = source->segments[part];
        EXPECT_TRUE (g.start <= g.attackEnd && g.attackEnd <= g.releaseStart && g.releaseStart <= g.end) << part;
        EXPECT_EQ (source->noteCurves[part], makeNoteCurves (g));
        EXPECT_EQ (source->notes[part].pitch, estimateNotePitch (g.pitchRangeStart, g.pitchRangeEnd, source->notes[part].firstFrame,
                                                                 source->notes[part].endFrame, source->pitch.values(),
                                                                 source->originalLevel, source->voiced))
            << "each part measured over its own pitch range";
    }

    // A split only moves note boundaries, so no frame may count as edited.
    EXPECT_EQ (source->frameEditCounts.values(), std::vector<int32_t> (source->frameEditCounts.size(), 0)) << "the sound stays";
    expectExactRoundTrip (before, "middle note");
}

TEST_F (SplitMergeFixture, MergingTheFirstAndTheLastTwoNotes)
{
    makeSource (4);
    const auto count = source->notes.size();

    const DocumentSnapshot beforeFirst (session);
    const auto meeting = source->notes[0].endFrame;
    const auto end = source->notes[1].endFrame;
    // Copied before the merge, since the record must hold the following segment as it was.
    const auto nextSegment = source->segments[2];
    source->mergeNotes (0, -1);
    ASSERT_EQ (source->notes.size(), count - 1);
    EXPECT_EQ (source->notes[0].endFrame, end);

    const auto& record = model.currentEditRecord();
    EXPECT_EQ (record.kind, EditKind::noteMerge);
    EXPECT_EQ (record.firstFrame, meeting);
    EXPECT_EQ (record.endFrame, meeting);
    ASSERT_EQ (record.oldInts.size(), 24u);
    ASSERT_EQ (record.newInts.size(), 18u);
    EXPECT_EQ (slot (record.oldInts, 2), missing) << "no previous note";
    EXPECT_EQ (slot (record.newInts, 1), missing);
    // The lambda flattens the segment into six integers in the order the record uses.
    EXPECT_EQ (slot (record.oldInts, 3), slot ([&] { std::vector<int32_t> v; SegmentValues::append (v, nextSegment); return v; }(), 0));
    expectExactRoundTrip (beforeFirst, "first two notes");

    // Index of the left note of the last pair: with 10 notes left, 8 is merged with 9.
    const auto last = static_cast<int32_t> (source->notes.size()) - 2;
    const auto previousSegment = source->segments[static_cast<size_t> (last - 1)];
    const DocumentSnapshot beforeLast (session);
    source->mergeNotes (last, -1);
    const auto& lastRecord = model.currentEditRecord();
    EXPECT_EQ (slot (lastRecord.oldInts, 3), missing) << "no note after the pair";
    EXPECT_EQ (slot (lastRecord.newInts, 2), missing);
    EXPECT_EQ (source->segments[static_cast<size_t> (last - 1)].start, previousSegment.start) << "the previous note keeps its attack";
    expectExactRoundTrip (beforeLast, "last two notes");

    // Both round trips ended with their merge redone, so two undos are needed to get back to the
    // start.
    model.undoStep (false);
    model.undoStep (false);
    EXPECT_EQ (DocumentSnapshot (session).differenceTo (beforeFirst), juce::String()) << "both undone";
}

TEST_F (SplitMergeFixture, UndoOfASplitMeasuresTheNeighbourAgain)
{
    // In this phrase the split moves the previous note's pitch range far enough to change its
    // pitch; undo must bring back that note's own value too, not only the joined note's.
    makeSource (1);
    const auto previousPitch = source->notes[0].pitch;
    source->splitNote (1, source->notes[1].firstFrame + 4, -1);
    // Guards the test itself: if this phrase no longer moved the neighbour's pitch, the check
    // after the undo would pass without proving anything.
    ASSERT_NE (source->notes[0].pitch, previousPitch) << "the fixture must move the neighbour";

    model.undoStep (false);
    EXPECT_EQ (source->notes[0].pitch, previousPitch);
}
