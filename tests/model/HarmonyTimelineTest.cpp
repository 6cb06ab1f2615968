/*
 * Checks how rows of time ranges are edited, previewed, recorded for undo and handed to a
 * renderer. Adding and removing take a flag: false changes the working and published copies, true
 * commits the row and adds a history step. The fixture's helpers build on each other: a known row
 * is set up with an empty history, a preview and then the commit are run on it, and the copies,
 * the record, undo and redo are compared with the expected row. The later tests cover missing
 * rows, added rows, copies held by a renderer and damaged stored rows.
 */
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/EditRecord.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using Row = std::vector<TimeRange>;

    // One edit of row 0: the committed row before it, the range handed to the operation and the
    // row expected afterwards.
    struct RangeCase
    {
        const char* name;
        Row before;
        TimeRange range;
        Row after;
    };

    // Works on row 0, which a new model already has, so a test can edit it without creating it
    // first.
    class HarmonyTimelines : public ::testing::Test
    {
    protected:
        /** Row 0 committed as given, through Clear and one committed range each, then a fresh history. */
        void setRow (const Row& row)
        {
            model.clearHarmonyTimeline (0);
            for (const auto& range : row)
                model.addHarmonyRange (0, range.start, range.end, true);
            // Clear and each committed range have left a step of their own. Dropping them here
            // lets a test expect exactly one step from its own edit.
            model.clearHistory();
            // Holds only for rows that are sorted and whose ranges do not touch, because adding
            // merges: { 1, 2 } and { 2, 3 } would come back as { 1, 3 }. A failed ASSERT leaves
            // this helper only, and the calling test goes on.
            ASSERT_EQ (committed(), row);
        }

        const Row& committed() const { return model.getHarmonyTimelines().at (0); }
        const Row& working() const   { return model.getWorkingHarmonyTimelines().at (0); }

        /** The three copies the model keeps of a row agree: committed, working, published. */
        void expectAllCopies (const Row& expected) const
        {
            EXPECT_EQ (committed(), expected);
            EXPECT_EQ (working(), expected);
            EXPECT_EQ (model.harmonyTimelinesForRendering()->at (0), expected);
        }

        // Checks every field of the single step in the history. Expand and clear have no range of
        // their own and are expected with -1 for both bounds.
        void expectOneTimelineStep (float rangeStart, float rangeEnd, const Row& before, const Row& after) const
        {
            // The two size checks are ASSERTs because front() on an empty list is undefined.
            ASSERT_EQ (model.getHistory().size(), 1u);
            const auto& entry = model.getHistory().front();
            EXPECT_EQ (entry.focusClipId, -1);
            ASSERT_EQ (entry.records.size(), 1u);

            const auto& record = entry.records.front();
            EXPECT_EQ (record.kind, EditKind::harmonyTimeline);
            EXPECT_EQ (record.sourceId, 0);
            EXPECT_EQ (record.index, 0);
            EXPECT_EQ (record.firstFrame, 0);
            EXPECT_EQ (record.endFrame, -1);
            EXPECT_FALSE (record.temporary);
            EXPECT_EQ (record.rangeStart, rangeStart);
            EXPECT_EQ (record.rangeEnd, rangeEnd);
            // The record carries the whole row before and after, not only the part the range
            // touched.
            EXPECT_EQ (record.oldValues, toFlatValues (before));
            EXPECT_EQ (record.newValues, toFlatValues (after));
            EXPECT_TRUE (record.oldInts.empty());
            EXPECT_TRUE (record.newInts.empty());
        }

        /** Undo gives back the row before, redo the row after, in all three copies, twice over. */
        void expectUndoRedoExact (const Row& before, const Row& after)
        {
            // The flag is true in the first round and false in the second, and both must give the
            // same rows. The second round also shows that a redone step can be undone again.
            for (int round = 0; round < 2; ++round)
            {
                model.undoStep (round == 0);
                expectAllCopies (before);
                model.redoStep (round == 0);
                expectAllCopies (after);
            }
        }

        /** A preview of the range reaches the working row and the renderer but nothing else; the
            commit changes all three copies with one exact step. */
        void checkDragAndCommit (const RangeCase& c, void (DocumentModel::*operation) (int32_t, float, float, bool))
        {
            // Names the case in each failure up to the end of this function, those inside the
            // helpers included.
            SCOPED_TRACE (c.name);
            setRow (c.before);

            (model.*operation) (0, c.range.start, c.range.end, false);
            EXPECT_EQ (working(), c.after) << "preview";
            EXPECT_EQ (model.harmonyTimelinesForRendering()->at (0), c.after) << "the preview reaches the renderer";
            EXPECT_EQ (committed(), c.before) << "a preview commits nothing";
            EXPECT_TRUE (model.getHistory().empty());

            (model.*operation) (0, c.range.start, c.range.end, true);
            expectAllCopies (c.after);
            // The preview of the same range was still in the working row when the commit ran. The
            // old values must nevertheless be the committed row, otherwise undo would bring back
            // the preview.
            expectOneTimelineStep (c.range.start, c.range.end, c.before, c.after);
            expectUndoRedoExact (c.before, c.after);
        }

        EditingSession session;
        // Refers into the session, which therefore has to be declared first.
        DocumentModel& model = session.model;
    };

}

TEST_F (HarmonyTimelines, AddingMergesEveryRangeItOverlapsOrTouches)
{
    // A shared bound is enough to merge: { 1, 2 } and { 2, 3 } become { 1, 3 }. A range that
    // reaches several others takes the smallest start and the largest end: 1.5 to 3.5 over { 1, 2
    // } and { 3, 4 } gives { 1, 4 }.
    const RangeCase cases[] {
        { "into an empty row", {}, { 1.0f, 2.0f }, { { 1.0f, 2.0f } } },
        { "apart from the others", { { 1.0f, 2.0f } }, { 3.0f, 4.0f }, { { 1.0f, 2.0f }, { 3.0f, 4.0f } } },
        { "overlapping two", { { 1.0f, 2.0f }, { 3.0f, 4.0f } }, { 1.5f, 3.5f }, { { 1.0f, 4.0f } } },
        { "touching at its start", { { 1.0f, 2.0f } }, { 2.0f, 3.0f }, { { 1.0f, 3.0f } } },
        { "touching at its end", { { 1.0f, 2.0f } }, { 0.5f, 1.0f }, { { 0.5f, 2.0f } } },
        { "earlier than all, overlapping the first", { { 2.0f, 3.0f }, { 5.0f, 6.0f } }, { 0.0f, 2.5f }, { { 0.0f, 3.0f }, { 5.0f, 6.0f } } },
        { "earlier than all, apart", { { 2.0f, 3.0f } }, { 0.0f, 1.0f }, { { 0.0f, 1.0f }, { 2.0f, 3.0f } } },
        { "in front of two it covers", { { 1.0f, 2.0f }, { 3.0f, 4.0f } }, { 0.0f, 10.0f }, { { 0.0f, 10.0f } } },
        { "inside one", { { 1.0f, 5.0f } }, { 2.0f, 3.0f }, { { 1.0f, 5.0f } } },
    };

    for (const auto& c : cases)
        checkDragAndCommit (c, &DocumentModel::addHarmonyRange);
}

TEST_F (HarmonyTimelines, RemovingCutsSplitsAndLeavesTouchingRanges)
{
    // Unlike adding, a shared bound does not count here: taking 2 to 3 from { 1, 2 } leaves it
    // whole. A cut inside a range leaves two pieces that end and start at the bounds of the cut,
    // so 2 to 3 out of { 1, 5 } gives { 1, 2 } and { 3, 5 }.
    const RangeCase cases[] {
        { "strictly inside splits it", { { 1.0f, 5.0f } }, { 2.0f, 3.0f }, { { 1.0f, 2.0f }, { 3.0f, 5.0f } } },
        { "inside the first of two, sorted after", { { 1.0f, 5.0f }, { 6.0f, 9.0f } }, { 2.0f, 3.0f },
          { { 1.0f, 2.0f }, { 3.0f, 5.0f }, { 6.0f, 9.0f } } },
        { "equal bounds remove it", { { 1.0f, 2.0f }, { 3.0f, 4.0f } }, { 3.0f, 4.0f }, { { 1.0f, 2.0f } } },
        { "covering its end", { { 1.0f, 5.0f } }, { 4.0f, 6.0f }, { { 1.0f, 4.0f } } },
        { "covering its start", { { 1.0f, 5.0f } }, { 0.0f, 2.0f }, { { 2.0f, 5.0f } } },
        { "across two", { { 1.0f, 3.0f }, { 4.0f, 6.0f } }, { 2.0f, 5.0f }, { { 1.0f, 2.0f }, { 5.0f, 6.0f } } },
        { "covering all", { { 1.0f, 3.0f }, { 4.0f, 6.0f } }, { 0.0f, 7.0f }, {} },
        { "only touching changes nothing", { { 1.0f, 2.0f } }, { 2.0f, 3.0f }, { { 1.0f, 2.0f } } },
        { "outside changes nothing", { { 1.0f, 2.0f } }, { 3.0f, 4.0f }, { { 1.0f, 2.0f } } },
    };

    // The two cases that change nothing run through the same checks, so a commit is expected to
    // leave a step even when its old and new values are equal.
    for (const auto& c : cases)
        checkDragAndCommit (c, &DocumentModel::removeHarmonyRange);
}

TEST_F (HarmonyTimelines, ADragRebuildsEveryPreviewFromTheCommittedRow)
{
    setRow ({ { 4.0f, 5.0f } });

    model.addHarmonyRange (0, 1.0f, 2.0f, false);
    model.addHarmonyRange (0, 1.0f, 3.0f, false);
    model.removeHarmonyRange (0, 4.2f, 4.4f, false);
    EXPECT_EQ (working(), (Row { { 4.0f, 4.2f }, { 4.4f, 5.0f } })) << "only the last preview shows";
    EXPECT_EQ (committed(), (Row { { 4.0f, 5.0f } }));

    // The commit starts from the committed row too: the previewed cut at 4.2 is gone and { 4, 5 }
    // is whole again beside the new range.
    model.addHarmonyRange (0, 1.0f, 3.5f, true);
    expectAllCopies ({ { 1.0f, 3.5f }, { 4.0f, 5.0f } });
    EXPECT_EQ (model.harmonyTimelineValues (0), (std::vector<float> { 1.0f, 3.5f, 4.0f, 5.0f }));

    model.addHarmonyRange (0, 0.0f, 0.5f, false);
    EXPECT_EQ (model.harmonyTimelineValues (0), (std::vector<float> { 1.0f, 3.5f, 4.0f, 5.0f })) << "the values are the committed row";
}

TEST_F (HarmonyTimelines, ExpandAndClear)
{
    // Without clips the arrangement ends at 0.
    setRow ({ { 1.0f, 2.0f } });
    // The flag means something else here than for adding and removing: with false the row is still
    // committed and published, and only the history step is left out.
    model.expandHarmonyTimeline (0, false);
    expectAllCopies ({ { 0.0f, 0.0f } });
    EXPECT_TRUE (model.getHistory().empty()) << "expand without record";

    const auto sourceId = model.addSource (SourceData (&model, 0, makeConstantResult (300, 44100.0, 220.0f, { 0, 100, 299 }), 440.0f));
    {
        // The render locks are held just for adding the clip; the braces end them before the
        // timeline is edited.
        const EditingSession::ScopedRenderLocks locks (&session);
        model.addClip (sourceId, 1.0, 2.5, 0.0, 1.5, 1.0, {});
    }
    // The expected row uses the model's own figure, so the checks below depend only on expand
    // reaching exactly as far as lastClipEnd reports.
    const auto end = model.lastClipEnd();
    ASSERT_GT (end, 1.0f);

    setRow ({ { 0.5f, 0.7f }, { 3.0f, 4.0f } });
    model.expandHarmonyTimeline (0, true);
    expectAllCopies ({ { 0.0f, end } });
    expectOneTimelineStep (-1.0f, -1.0f, { { 0.5f, 0.7f }, { 3.0f, 4.0f } }, { { 0.0f, end } });
    expectUndoRedoExact ({ { 0.5f, 0.7f }, { 3.0f, 4.0f } }, { { 0.0f, end } });

    setRow ({ { 1.0f, 2.0f } });
    model.clearHarmonyTimeline (0);
    expectAllCopies ({});
    expectOneTimelineStep (-1.0f, -1.0f, { { 1.0f, 2.0f } }, {});
    expectUndoRedoExact ({ { 1.0f, 2.0f } }, {});

    // Before and after are both empty here, so undoing such a step changes nothing in the row.
    setRow ({});
    model.clearHarmonyTimeline (0);
    expectOneTimelineStep (-1.0f, -1.0f, {}, {});
    model.clearHarmonyTimeline (0);
    EXPECT_EQ (model.getHistory().size(), 2u) << "clear always records";
}

TEST_F (HarmonyTimelines, RowsThatDoNotExistAreLeftAlone)
{
    setRow ({ { 1.0f, 2.0f } });
    const auto published = model.harmonyTimelinesForRendering();

    // Only row 0 exists: -1 lies below the valid indices, 1 is the first past the end and 7 lies
    // further out. The edits that take a flag get true, so one that went through would show up in
    // the history.
    for (const auto row : { -1, 1, 7 })
    {
        model.addHarmonyRange (row, 0.0f, 5.0f, true);
        model.removeHarmonyRange (row, 0.0f, 5.0f, true);
        model.expandHarmonyTimeline (row, true);
        model.clearHarmonyTimeline (row);
        EXPECT_TRUE (model.harmonyTimelineValues (row).empty());
    }

    EXPECT_TRUE (model.getHistory().empty());
    expectAllCopies ({ { 1.0f, 2.0f } });
    // Compares the pointers, not the rows, so publishing an equal copy again would fail here as
    // well.
    EXPECT_EQ (model.harmonyTimelinesForRendering(), published) << "nothing was published";
}

TEST_F (HarmonyTimelines, NewRowsCoverTheArrangementWithoutARecord)
{
    const auto sourceId = model.addSource (SourceData (&model, 0, makeConstantResult (300, 44100.0, 220.0f, { 0, 100, 299 }), 440.0f));
    {
        const EditingSession::ScopedRenderLocks locks (&session);
        model.addClip (sourceId, 0.5, 2.0, 0.0, 1.5, 1.0, {});
    }

    model.addHarmonyVoiceTimeline();
    // Stays bound to the model's own list, so the checks after the removal and the undo read the
    // current rows.
    const auto& rows = model.getHarmonyTimelines();
    ASSERT_EQ (rows.size(), 2u);
    // The new row is one range from 0 to the end of the last clip, although the clip itself starts
    // later than 0.
    EXPECT_EQ (rows[1], (Row { { 0.0f, model.lastClipEnd() } }));
    EXPECT_EQ (model.getWorkingHarmonyTimelines(), rows);
    EXPECT_EQ (*model.harmonyTimelinesForRendering(), rows);
    EXPECT_TRUE (model.getHistory().empty());

    // Row 1 is edited and undone on its own.
    model.removeHarmonyRange (1, 1.0f, 1.5f, true);
    EXPECT_EQ (model.getHistory().front().records.front().index, 1);
    // Row 0 keeps the { 0, 0 } it had before the clip was added; neither the clip nor the new row
    // widens it.
    EXPECT_EQ (rows[0], (Row { { 0.0f, 0.0f } })) << "row 0 untouched";
    model.undoStep (false);
    EXPECT_EQ (rows[1], (Row { { 0.0f, model.lastClipEnd() } }));
    EXPECT_EQ (model.harmonyTimelinesForRendering()->at (1), rows[1]);
}

TEST_F (HarmonyTimelines, ARendererKeepsTheCopyItTookWhileEditsGoOn)
{
    setRow ({ { 1.0f, 2.0f } });
    const auto taken = model.harmonyTimelinesForRendering();

    model.addHarmonyRange (0, 3.0f, 4.0f, false);
    model.clearHarmonyTimeline (0);
    model.undoStep (false);

    EXPECT_EQ (taken->at (0), (Row { { 1.0f, 2.0f } }));
    // The undo has brought back { 1, 2 }, so the published rows equal the taken ones again, and
    // only the pointer shows that they are another copy.
    EXPECT_NE (model.harmonyTimelinesForRendering(), taken) << "every change publishes a new copy";
    EXPECT_TRUE (DocumentModel::harmonyRowContains (*taken, 0, 1.0));
    EXPECT_TRUE (DocumentModel::harmonyRowContains (*taken, 0, 2.0)) << "both bounds belong to the range";
    EXPECT_FALSE (DocumentModel::harmonyRowContains (*taken, 0, 2.0001));
    EXPECT_FALSE (DocumentModel::harmonyRowContains (*taken, 1, 1.5)) << "a missing row contains nothing";
}

TEST_F (HarmonyTimelines, StoredRowsAreSortedMergedAndCleanedOfDamagedRanges)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    // In row 0 the range with a NaN bound and the one that ends before it starts are dropped. The
    // rest is sorted, and { 0, 1 } and { 1, 2 } touch and merge into { 0, 2 }, while { 3, 4 }
    // stays apart. Row 1 loses the range with the infinite end.
    model.restoreHarmonyTimelines ({ { { 3.0f, 4.0f }, { nan, 1.0f }, { 0.0f, 1.0f }, { 1.0f, 2.0f }, { 6.0f, 5.0f } },
                                     { { 0.0f, infinity }, { 2.0f, 3.0f } } });

    const DocumentModel::HarmonyRows expected { { { 0.0f, 2.0f }, { 3.0f, 4.0f } }, { { 2.0f, 3.0f } } };
    EXPECT_EQ (model.getHarmonyTimelines(), expected);
    EXPECT_EQ (model.getWorkingHarmonyTimelines(), expected);
    EXPECT_EQ (*model.harmonyTimelinesForRendering(), expected);
    EXPECT_TRUE (model.getHistory().empty());

    // An empty list does not leave the model without rows, so edits of row 0 still find one.
    model.restoreHarmonyTimelines ({});
    EXPECT_EQ (model.getHarmonyTimelines(), (DocumentModel::HarmonyRows { { { 0.0f, 0.0f } } })) << "row 0 of a new model";
    EXPECT_EQ (*model.harmonyTimelinesForRendering(), model.getHarmonyTimelines());
}
