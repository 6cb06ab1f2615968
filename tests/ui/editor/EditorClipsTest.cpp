/*
 * Exercises how an editor's session carries clips between the host, the document model and the
 * renderers. Host regions enter as pending entries, wait until their source is known, then become
 * model clips with render states, tied to the region by regionToClipId. Further tests cut
 * processing regions with and without history, delete clips and reset the document. The fixture's
 * panels record the calls made to them, and these records are checked beside the session's own
 * state.
 */
#include "EditorFixture.h"

#include <cmath>

namespace
{
    class EditorClips : public EditorFixture {};

    // Only the addresses matter: each element stands for one distinct host object, and the ints
    // are never read. The tests use indices 0 to 7, so a higher one needs a larger array.
    int hostObjects[8];
    HostObject host (int n) { return &hostObjects[n]; }

    std::vector<float> regionsOf (const MainComponent& editor) { return editor.getSession().processingRegionValues(); }
}

TEST_F (EditorClips, PendingClipsOfAnUnanalysedSourceWait)
{
    const auto present = addSource();
    // No source id is filed for this modification yet, so the two entries that carry it with
    // source id -1 cannot be resolved. Their regions are host (1) and host (7), from 1 + int (0.5)
    // and 1 + int (6.0).
    const auto modification = host (0);

    // Two clips of a source still being analysed, found through their modification, and two of a
    // source that is there.
    for (double start : { 0.5, 6.0 })
        editor.getSession().addPendingClip (host (1 + int (start)), modification, start, start + 1.0, 0.0, 1.0, 1.0, false, false,
                               {}, false, "waiting", -1, {});

    editor.getSession().addPendingClip (host (4), nullptr, 3.0, 4.0, 0.0, 1.0, 1.0, true, false, {}, false, "a", present, {});
    editor.getSession().addPendingClip (host (5), nullptr, 1.5, 2.0, 0.0, 0.5, 1.0, false, true, {}, false, "b", present, {});

    // host (7) is put in as a leftover from an earlier call. It is also the region of a clip still
    // waiting, so it must be gone afterwards.
    std::set<HostObject> applied { host (7) };
    editor.getSession().applyPendingClips (applied, false);

    EXPECT_EQ (applied, (std::set<HostObject> { host (4), host (5) })) << "emptied first, then the applied regions";
    EXPECT_EQ (editor.getSession().pendingClips.size(), 2u);
    EXPECT_EQ (editor.getSession().model.getClips().size(), 2u);
    EXPECT_EQ (editor.getSession().trackRenderers.size(), 2u);
    // Of the two applied starts, 3.0 and 1.5, the smaller counts. The waiting clip at 0.5 is
    // earlier but has no part in it.
    ASSERT_EQ (panel.scrolledToTimes, (std::vector<double> { 1.5 })) << "the earliest start of the first application";

    // Applied newest first: the later entry gets the first clip id.
    const auto first = editor.getSession().regionToClipId.at (host (5));
    EXPECT_EQ (first, 0);
    EXPECT_EQ (editor.getSession().regionToClipId.at (host (4)), 1);
    const auto& state = *editor.getSession().trackRenderers.at (first);
    // 1.5 s at 44100 samples per second gives 66150.
    EXPECT_EQ (state.startSample, 66150);
    EXPECT_FALSE (state.fadeIn);
    EXPECT_TRUE (state.fadeOut);
    // Applying leaves the host's name in the render state, while the model clip gets a numbered
    // one.
    EXPECT_EQ (state.name, "b");
    EXPECT_EQ (editor.getSession().model.findClip (first)->name, "Clip 1");

    // The modification's analysis arrives: its clips follow, without scrolling again.
    editor.getSession().modificationSourceIds[modification] = addSource();
    editor.getSession().applyPendingClips (applied, false);
    EXPECT_TRUE (editor.getSession().pendingClips.empty());
    EXPECT_EQ (editor.getSession().trackRenderers.size(), 4u);
    EXPECT_EQ (panel.scrolledToTimes.size(), 1u);
    ASSERT_FALSE (panel.refreshes.empty());
    EXPECT_TRUE (panel.refreshes.back().keepZoom) << "clips applied before keep the zoom";
}

TEST_F (EditorClips, ProcessingRegionCuts)
{
    // Both lists are flat, the start and end of each region in turn: { 1, 2, 3, 5 } means 1 to 2
    // and 3 to 5.
    struct Cut { std::vector<float> before; float start, end; std::vector<float> after; };
    // In the second row only 4.97 to 5 would be left, about 0.03 s, so the region goes altogether.
    // In the sixth, one cut crosses two regions and shortens both: 1 to 2 now ends at 1.5, and 3
    // to 4 starts at 3.5.
    const Cut cuts[] {
        { { 1, 5 }, 2, 3, { 1, 2, 3, 5 } },             // split
        { { 1, 5 }, 1, 4.97f, {} },                    // the rest is shorter than 0.05 s
        { { 1, 5 }, 0, 2, { 2, 5 } },                  // head
        { { 1, 5 }, 4, 9, { 1, 4 } },                  // tail
        { { 1, 5 }, 0, 9, {} },                        // whole
        { { 1, 2, 3, 4 }, 1.5f, 3.5f, { 1, 1.5f, 3.5f, 4 } },
        { { 3, 4, 1, 2 }, 6, 7, { 1, 2, 3, 4 } },      // touches nothing, still sorted
        { { 1, 5 }, 5, 6, { 1, 5 } },                  // touching an end only
    };

    for (const auto& cut : cuts)
    {
        editor.getSession().setProcessingRegions (cut.before);
        editor.getSession().removeProcessingRegion (cut.start, cut.end, false);
        EXPECT_EQ (regionsOf (editor), cut.after) << cut.start << " to " << cut.end;
        EXPECT_EQ (toFlatValues (editor.getSession().processingRegions.working()), cut.after);
    }

    EXPECT_EQ (editor.getSession().model.getHistoryIndex(), -1) << "no record asked for";
}

TEST_F (EditorClips, RecordedRegionCutUndoesAndRedoes)
{
    // Setting regions records nothing: the history index reaches 0 only through the cut that
    // follows.
    editor.getSession().setProcessingRegions ({ 1, 5 });
    editor.getSession().removeProcessingRegion (2, 3, true);
    ASSERT_EQ (editor.getSession().model.getHistoryIndex(), 0);
    EXPECT_EQ (editor.getSession().model.currentEditRecord().kind, EditKind::processingRegion);

    // A cut that touches nothing is recorded as well.
    editor.getSession().removeProcessingRegion (7, 8, true);
    EXPECT_EQ (editor.getSession().model.getHistoryIndex(), 1);

    panel.calls.clear();
    // Two steps go back at once, yet the panel scrolls once, to 2.0, the start of the cut undone
    // last, not to 7.
    editor.undo (2);
    EXPECT_EQ (regionsOf (editor), (std::vector<float> { 1, 5 }));
    EXPECT_EQ (toFlatValues (editor.getSession().processingRegions.working()), (std::vector<float> { 1, 5 }));
    ASSERT_EQ (panel.scrolledTo.size(), 1u);
    EXPECT_FALSE (panel.scrolledTo.front().withPitch);
    EXPECT_EQ (panel.scrolledTo.front().startTime, 2.0f);

    editor.redo (1);
    EXPECT_EQ (regionsOf (editor), (std::vector<float> { 1, 2, 3, 5 }));
}

TEST_F (EditorClips, DeletingAClipInAraModeSkipsThePanelRefresh)
{
    for (const bool ara : { false, true })
    {
        const auto source = addSource();
        const auto clip = addClip (source, 0.0, 1.0);
        editor.setRunMode (ara ? RunMode::ara : RunMode::unattached);
        panel.refreshes.clear();

        editor.getSession().deleteClip (clip);

        EXPECT_EQ (editor.getSession().trackRenderers.count (clip), 0u);
        EXPECT_EQ (editor.getSession().model.findClip (clip), nullptr);
        EXPECT_EQ (panel.refreshes.size(), ara ? 0u : 1u);
        editor.setRunMode (RunMode::unattached);
    }
}

TEST_F (EditorClips, ResetEmptiesClipsRenderStatesSourcesAndHostMaps)
{
    const auto source = addSource();
    const auto kept = addClip (source, 0.0, 1.0);
    const auto parked = addClip (source, 1.0, 2.0);
    {
        // The model loses the clip and the renderers are matched to it under the render locks,
        // held for this block only. The sync moves the removed clip's render state to
        // parkedTrackRenderers, which the reset must empty too.
        const MainComponent::ScopedRenderLocks locks (&editor.getSession());
        editor.getSession().model.removeClip (parked);
        editor.getSession().syncTrackRenderers();
    }
    editor.getSession().regionToClipId[host (0)] = kept;
    editor.getSession().sourceModifications[source] = host (1);
    editor.getSession().model.editSelectedNotesPitch ({ { source, { 1 } } }, 1.0f, true, kept);
    // Passing true records the cut, so the history has content for the reset to remove.
    editor.getSession().removeProcessingRegion (0, 1, true);
    ASSERT_EQ (editor.getSession().parkedTrackRenderers.size(), 1u);

    editor.getSession().resetDocument();

    EXPECT_TRUE (editor.getSession().trackRenderers.empty());
    EXPECT_TRUE (editor.getSession().parkedTrackRenderers.empty());
    EXPECT_TRUE (editor.getSession().model.getClips().empty());
    EXPECT_TRUE (editor.getSession().model.getRemovedClips().empty());
    EXPECT_TRUE (editor.getSession().model.getSources().empty());
    EXPECT_TRUE (editor.getSession().model.getHistory().empty());
    EXPECT_TRUE (editor.getSession().regionToClipId.empty());
    EXPECT_TRUE (editor.getSession().modificationSourceIds.empty());
    EXPECT_TRUE (editor.getSession().sourceModifications.empty());
    // The call list is not cleared in this test, so closing the undo history is the first call the
    // side panels get.
    EXPECT_EQ (sidePanels.calls.front(), "closeUndoHistory");
}

TEST_F (EditorClips, HostUpdatesMoveTheClipOrItsPendingEntry)
{
    const auto region = host (2);

    // No clip yet: the pending entry is appended, then updated.
    editor.updateClipFromHost (region, 1.0, 2.0, 0.0, 1.0, 1.0, true, false, "first");
    editor.updateClipFromHost (region, 3.0, 5.0, 0.5, 2.5, 1.0, false, true, "second");
    ASSERT_EQ (editor.getSession().pendingClips.size(), 1u);
    EXPECT_EQ (editor.getSession().pendingClips[0].start, 3.0);
    EXPECT_EQ (editor.getSession().pendingClips[0].sourceStart, 0.5);
    EXPECT_EQ (editor.getSession().pendingClips[0].name, "second");
    EXPECT_TRUE (editor.getSession().pendingClips[0].fadeOut);
    EXPECT_TRUE (editor.getSession().model.getClips().empty());

    // The update calls pass no source, so the entry is given one here to make it ready to apply.
    editor.getSession().pendingClips[0].sourceId = addSource();
    std::set<HostObject> applied;
    editor.getSession().applyPendingClips (applied, true);
    const auto clipId = editor.getSession().regionToClipId.at (region);
    // This reference is read again after the next host update, so that update has to change the
    // existing render state in place; a replacement would leave the reference dangling.
    const auto& state = *editor.getSession().trackRenderers.at (clipId);
    EXPECT_EQ (state.startSample, 132300);

    editor.updateClipFromHost (region, 2.0, 3.5, 0.25, 1.75, 1.0, true, true, "moved");
    const auto* clip = editor.getSession().model.findClip (clipId);
    EXPECT_EQ (clip->start, 2.0);
    EXPECT_EQ (clip->name, "moved");
    EXPECT_EQ (state.startSample, 88200);
    EXPECT_EQ (state.sourceOffset, static_cast<int32_t> (std::lround (0.25 * 44100)));
    EXPECT_TRUE (state.fadeIn);
    EXPECT_TRUE (editor.getSession().pendingClips.empty());
}
