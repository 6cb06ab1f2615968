/*
 * Covers cutting a time range out of the processing regions through the session, with and without
 * a history record, and joining regions in the working list. Regions are compared as flat lists in
 * which each pair of values is a start and an end.
 */
#include "model/DocumentModel.h"
#include "session/EditingSession.h"

#include <gtest/gtest.h>

TEST (ProcessingRegionEdits, CutsSplitTrimAndDropShortLeftovers)
{
    struct Cut { float from, to; std::vector<float> before, after; };
    // A cut inside a region leaves two parts. Cutting 1..4.97 from 1..5 would leave 4.97..5, only
    // 0.03 long, and such a short rest is dropped, so the list ends up empty.
    const Cut cuts[] {
        { 2.0f, 3.0f, { 1.0f, 5.0f }, { 1.0f, 2.0f, 3.0f, 5.0f } },
        { 1.0f, 4.97f, { 1.0f, 5.0f }, {} },
        { 0.5f, 1.5f, { 1.0f, 2.0f, 3.0f, 4.0f }, { 1.5f, 2.0f, 3.0f, 4.0f } },
        { 1.5f, 3.5f, { 1.0f, 2.0f, 3.0f, 4.0f }, { 1.0f, 1.5f, 3.5f, 4.0f } },
        { 2.0f, 3.0f, { 1.0f, 2.0f, 3.0f, 4.0f }, { 1.0f, 2.0f, 3.0f, 4.0f } },   // touches only
        { 0.0f, 9.0f, { 1.0f, 2.0f, 3.0f, 4.0f }, {} },
    };

    for (const auto& cut : cuts)
    {
        EditingSession session;
        session.setProcessingRegions (cut.before);
        // The last argument decides whether the edit is recorded; with false the history must stay
        // empty.
        session.removeProcessingRegion (cut.from, cut.to, false);
        EXPECT_EQ (session.processingRegionValues(), cut.after) << cut.from << " to " << cut.to;
        EXPECT_EQ (toFlatValues (session.processingRegions.working()), cut.after);
        EXPECT_TRUE (session.model.getHistory().empty());
    }

    // Recorded, even when it changes nothing.
    EditingSession session;
    session.setProcessingRegions ({ 1.0f, 2.0f });
    session.removeProcessingRegion (5.0f, 6.0f, true);
    ASSERT_EQ (session.model.getHistory().size(), 1u);
    // The record keeps the requested range and the full lists before and after, which are equal
    // here because 5..6 meets no region.
    const auto record = session.model.currentEditRecord();
    EXPECT_EQ (record.kind, EditKind::processingRegion);
    EXPECT_EQ (record.rangeStart, 5.0f);
    EXPECT_EQ (record.rangeEnd, 6.0f);
    EXPECT_EQ (record.oldValues, (std::vector<float> { 1.0f, 2.0f }));
    EXPECT_EQ (record.newValues, (std::vector<float> { 1.0f, 2.0f }));
}

TEST (ProcessingRegionEdits, MergeJoinsOverlappingAndTouchingRegionsInStartOrder)
{
    EditingSession session;
    // 1..2, 1.5..3 and 3..4 chain into 1..4. The region 6.5..6.75 lies inside 6..7, so the join
    // must keep the larger end, 7, and not take the later region's 6.75.
    session.processingRegions.setWorking ({ { 1.0f, 2.0f }, { 1.5f, 3.0f }, { 3.0f, 4.0f }, { 6.0f, 7.0f }, { 6.5f, 6.75f }, { 8.0f, 9.0f } });
    session.processingRegions.merge();
    EXPECT_EQ (toFlatValues (session.processingRegions.working()), (std::vector<float> { 1.0f, 4.0f, 6.0f, 7.0f, 8.0f, 9.0f }));
    EXPECT_TRUE (session.processingRegions.committed().empty()) << "the committed list follows only when the caller copies it";
}
