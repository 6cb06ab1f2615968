/*
 * Tests the region container, which holds a working list and a committed list, and the session
 * call built on it. Adding joins and commits in one step, merging touches the working list alone,
 * and removing cuts the working list, commits the result and answers the earlier committed values.
 * The last test checks that the session reports an added region to its view.
 */
#include "model/EditRecord.h"
#include "model/ProcessingRegions.h"
#include "session/EditingSession.h"
#include "support/RecordingSessionView.h"

#include <gtest/gtest.h>

TEST (ProcessingRegions, AddJoinsOverlappingAndTouchingRegionsAndCommits)
{
    struct Case { const char* name; std::vector<float> before; float start, end; std::vector<float> after; };
    // Spanning several: 1.5..6.5 overlaps 1..2 and 6..7 and covers 3..4, so all three collapse
    // into one region from the smallest start, 1, to the largest end, 7.
    const Case cases[] {
        { "into nothing",           {},                         2.0f, 3.0f, { 2.0f, 3.0f } },
        { "before, in start order", { 4.0f, 5.0f },             1.0f, 2.0f, { 1.0f, 2.0f, 4.0f, 5.0f } },
        { "between two",            { 1.0f, 2.0f, 6.0f, 7.0f }, 3.0f, 4.0f, { 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 7.0f } },
        { "overlapping one",        { 1.0f, 3.0f },             2.0f, 4.0f, { 1.0f, 4.0f } },
        { "touching an end",        { 1.0f, 2.0f },             2.0f, 3.0f, { 1.0f, 3.0f } },
        { "inside one",             { 1.0f, 5.0f },             2.0f, 3.0f, { 1.0f, 5.0f } },
        { "spanning several",       { 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 7.0f }, 1.5f, 6.5f, { 1.0f, 7.0f } },
    };

    for (const auto& c : cases)
    {
        ProcessingRegions regions;
        regions.set (c.before);
        regions.add (c.start, c.end);
        // Both lists are compared, since adding must leave the working list and the committed list
        // equal.
        EXPECT_EQ (regions.committedValues(), c.after) << c.name;
        EXPECT_EQ (toFlatValues (regions.working()), c.after) << c.name;
    }
}

TEST (ProcessingRegions, MergeSortsAnUnorderedWorkingListFirst)
{
    // A dragged edge can leave the list out of start order; neighbours apart only after sorting.
    ProcessingRegions regions;
    // Sorted by start the list is 1..2, 1.5..3, 5..6, 5.5..7. Without sorting, the overlapping
    // pairs would not be neighbours and a single pass over neighbours would miss them.
    regions.setWorking ({ { 5.0f, 6.0f }, { 1.0f, 2.0f }, { 5.5f, 7.0f }, { 1.5f, 3.0f } });
    regions.merge();
    EXPECT_EQ (toFlatValues (regions.working()), (std::vector<float> { 1.0f, 3.0f, 5.0f, 7.0f }));
    EXPECT_TRUE (regions.committedValues().empty());   // nothing committed
}

TEST (ProcessingRegions, RemoveAnswersTheCommittedValuesFromBeforeTheCut)
{
    ProcessingRegions regions;
    regions.set ({ 1.0f, 5.0f });
    // Makes the two lists differ: committed ends at 5, working at 6. The cut works on 1..6, hence
    // the final 3..6, while the answer still shows the old committed end.
    regions.setWorking ({ { 1.0f, 6.0f } });

    EXPECT_EQ (regions.remove (2.0f, 3.0f), (std::vector<float> { 1.0f, 5.0f })) << "the committed list, not the working one";
    EXPECT_EQ (regions.committedValues(), (std::vector<float> { 1.0f, 2.0f, 3.0f, 6.0f }));
}

TEST (ProcessingRegions, SessionAddsARegionAndTellsTheView)
{
    EditingSession session;
    // The view exists before the regions are set, yet only one call is expected in the end.
    RecordingSessionView view (session);
    session.setProcessingRegions ({ 1.0f, 2.0f });

    session.addProcessingRegion (2.0f, 4.0f);

    EXPECT_EQ (session.processingRegionValues(), (std::vector<float> { 1.0f, 4.0f }));
    EXPECT_EQ (view.calls, (std::vector<std::string> { "processingRegionsChanged" }));
    EXPECT_TRUE (session.model.getHistory().empty()) << "adding a region records no step of its own";
}
