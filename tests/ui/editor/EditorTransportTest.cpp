/*
 * Checks how the editor moves processing region edges, rewinds by bars and starts, stops or scrubs
 * playback in its two run modes. Region edges go through moveProcessingRegionEdge, whose last
 * argument separates a drag step from the release that commits the list to the session and its
 * undo history. Rewinding depends on a tempo grid shared outside the editor, which its test builds
 * and resets again.
 */
#include "EditorFixture.h"

#include "model/EditRecord.h"
#include "model/HostTempoMap.h"
#include "ui/editor/ControlBar.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    class EditorTransport : public EditorFixture
    {
    protected:
        // Runs anew for each test. The 20 s length is the limit that edges are clamped to, and the
        // list is flat, with a start and an end for each region: 2 to 4 s and 6 to 8 s.
        EditorTransport()
        {
            editor.getTrackPanel()->setDocumentLength (20.0f);
            editor.getSession().setProcessingRegions ({ 2.0f, 4.0f, 6.0f, 8.0f });
        }

        std::vector<float> regions() const   { return editor.getSession().processingRegionValues(); }
    };
}

TEST_F (EditorTransport, RegionEdgesStayAtLeastATenthOfASecondAndInsideTheDocument)
{
    // The index counts regions, not list entries: region 1 with isStart false is the fourth value
    // of the list.
    struct Case { int index; bool isStart; float seconds; std::vector<float> after; };
    const Case cases[] = {
        { 0, true,  3.0f,  { 3.0f, 4.0f, 6.0f, 8.0f } },
        { 0, true,  4.05f, { 3.9f, 4.0f, 6.0f, 8.0f } },   // past the end: 0.1 s before it
        { 0, false, 1.0f,  { 2.0f, 2.1f, 6.0f, 8.0f } },   // before the start: 0.1 s after it
        { 1, false, 25.0f, { 2.0f, 4.0f, 6.0f, 20.0f } },  // clamped to the document
        { 0, true,  -3.0f, { 0.0f, 4.0f, 6.0f, 8.0f } },
        { 0, false, 7.0f,  { 2.0f, 8.0f } },               // reaches the next one: merged
    };

    for (const auto& c : cases)
    {
        // Set back for each case, so no case builds on the edges moved by the one before.
        editor.getSession().setProcessingRegions ({ 2.0f, 4.0f, 6.0f, 8.0f });
        editor.moveProcessingRegionEdge (c.index, c.isStart, c.seconds, true);
        const auto after = regions();
        // The merged case leaves two values instead of four, so the size must match before the
        // values are compared by index.
        ASSERT_EQ (after.size(), c.after.size()) << c.seconds;
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR (after[i], c.after[i], 1e-5f) << c.seconds << " at " << i;
    }
}

TEST_F (EditorTransport, DragStepsStartFromTheCommittedListAndTheReleaseIsOneUndoStep)
{
    const auto historyBefore = editor.getSession().model.getHistory().size();

    // With the last argument false these are drag steps; neither the committed list nor the
    // history may change.
    for (const float t : { 3.5f, 3.0f, 2.5f })
        editor.moveProcessingRegionEdge (0, false, t, false);

    EXPECT_EQ (regions(), (std::vector<float> { 2.0f, 4.0f, 6.0f, 8.0f }));   // nothing committed yet
    EXPECT_EQ (editor.getSession().model.getHistory().size(), historyBefore);

    // The release at 3.0 differs from the last drag step at 2.5, so the result shows that the
    // release's own time counts.
    editor.moveProcessingRegionEdge (0, false, 3.0f, true);
    EXPECT_EQ (regions(), (std::vector<float> { 2.0f, 3.0f, 6.0f, 8.0f }));
    ASSERT_EQ (editor.getSession().model.getHistory().size(), historyBefore + 1);
    EXPECT_EQ (editor.getSession().model.getHistory().back().records.front().kind, EditKind::processingRegion);

    editor.undo (1);
    EXPECT_EQ (regions(), (std::vector<float> { 2.0f, 4.0f, 6.0f, 8.0f }));
}

TEST_F (EditorTransport, AnEdgeTheListNoLongerHoldsChangesNothing)
{
    // An undo during a drag took the second region away under the ruler.
    editor.getSession().setProcessingRegions ({ 2.0f, 4.0f });

    // With one region left, 1 is just past the end, 5 far past it and -1 before the start.
    for (const int index : { 1, 5, -1 })
        editor.moveProcessingRegionEdge (index, true, 3.0f, true);

    EXPECT_EQ (regions(), (std::vector<float> { 2.0f, 4.0f }));
}

TEST_F (EditorTransport, RewindGoesToTheBarBeforeThePlayPosition)
{
    editor.setRunMode (RunMode::standalone);
    resetTempoMap (nullptr);
    {
        // The map is shared beyond this editor, so it is created, extended and rebuilt under the
        // write lock.
        const juce::ScopedWriteLock lock (hostTempoMapLock);
        if (! HostTempoMap::exists (nullptr))
            hostTempoMaps[nullptr] = std::make_unique<HostTempoMap>();
        // The grid must reach beyond the latest play position tried below, 12.5 s.
        HostTempoMap::find (nullptr)->gridEnd = 30.0f;
        rebuildTempoGrid (nullptr);   // 120 BPM in 4/4: bars every 2 s
    }

    struct Case { float from, to; };
    // Exactly on a bar, 12.0 goes to the bar before, 10.0; between bars, 12.5 goes back to 12.0.
    // Near or at the start the result stays at 0 and never turns negative.
    const Case cases[] = { { 12.0f, 10.0f }, { 12.5f, 12.0f }, { 0.005f, 0.0f }, { 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        editor.getSession().currentPlayTime = c.from;
        editor.rewindToPreviousGridPosition();
        EXPECT_FLOAT_EQ (editor.getSession().currentPlayTime.load(), c.to) << c.from;
    }

    // The map outlives the editor, so it is reset for the tests that follow.
    resetTempoMap (nullptr);
}

TEST_F (EditorTransport, PlayAndStopInTheStandaloneProgramAndInAPlainPlugIn)
{
    editor.setRunMode (RunMode::standalone);

    // Nothing to play: play only stops.
    EXPECT_TRUE (editor.togglePlayback());
    EXPECT_EQ (editor.getSession().transportState.load(), 0);

    addClip (addSource(), 0.0, 1.0);
    EXPECT_TRUE (editor.togglePlayback());
    EXPECT_EQ (editor.getSession().transportState.load(), 1);
    EXPECT_TRUE (editor.getSession().renderActive.load());

    // Moved away from 0 so that the return to the start on stopping can be seen.
    editor.getSession().currentPlayTime = 0.5f;
    EXPECT_TRUE (editor.stopPlayback());
    EXPECT_EQ (editor.getSession().transportState.load(), 0);
    EXPECT_EQ (editor.getSession().currentPlayTime.load(), 0.0f);
    EXPECT_EQ (editor.getSession().playHeadPosition.load(), 0);

    // A plain plug-in follows its host: the keys pass on and the transport buttons are off.
    editor.setRunMode (RunMode::plugin);
    editor.onPluginBaseAttached();
    // The return value tells whether the editor took the key: false leaves it to the host.
    EXPECT_FALSE (editor.togglePlayback());
    EXPECT_FALSE (editor.stopPlayback());
    EXPECT_FALSE (editor.getControlBar()->areTransportButtonsEnabled());

    // Scrubbing still drives the transport in this mode, although the play and stop keys are
    // refused.
    editor.setScrubState (1);
    EXPECT_EQ (editor.getSession().transportState.load(), 1);
    editor.setScrubState (0);
    EXPECT_EQ (editor.getSession().transportState.load(), 0);
    EXPECT_FALSE (editor.getSession().renderActive.load());
}
