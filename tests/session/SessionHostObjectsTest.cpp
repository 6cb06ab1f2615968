// What a host changes or takes away of a headless session's content, and the parked track states it
// reads: the session does the work, its view only hears when to look again.

#include "support/RecordingSessionView.h"
#include "support/SessionClips.h"
#include "support/SessionStreams.h"

#include "model/Clip.h"
#include "resynthesis/TrackRenderState.h"
#include "session/EditingSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
    int hostObjects[12];
    HostObject host (int n) { return &hostObjects[n]; }

    /** Applies the pending clips and answers the clip id of the region. */
    int32_t applyRegion (EditingSession& session, HostObject region)
    {
        std::set<HostObject> applied;
        session.applyPendingClips (applied, true);
        return session.regionToClipId.at (region);
    }

    /** Where a hook came among the calls the view heard, -1 when it did not come. */
    int indexOf (const RecordingSessionView& view, const std::string& name)
    {
        const auto found = std::find (view.calls.begin(), view.calls.end(), name);
        return found == view.calls.end() ? -1 : static_cast<int> (found - view.calls.begin());
    }
}

TEST (SessionHostObjects, HostUpdatesMoveTheClipOrItsPendingEntry)
{
    EditingSession session;
    std::optional<RecordingSessionView> shown (std::in_place, session);
    auto& view = *shown;
    const auto region = host (2);

    // No clip yet: the pending entry is appended, then updated; nothing shows it yet.
    session.updateClipFromHost (region, 1.0, 2.0, 0.0, 1.0, 1.0, true, false, "first");
    session.updateClipFromHost (region, 3.0, 5.0, 0.5, 2.5, 1.0, false, true, "second");
    ASSERT_EQ (session.pendingClips.size(), 1u);
    EXPECT_EQ (session.pendingClips[0].start, 3.0);
    EXPECT_EQ (session.pendingClips[0].sourceStart, 0.5);
    EXPECT_EQ (session.pendingClips[0].name, "second");
    EXPECT_TRUE (session.pendingClips[0].fadeOut);
    EXPECT_TRUE (session.model.getClips().empty());
    EXPECT_EQ (view.count ("historyWillChange"), 2);
    EXPECT_EQ (view.count ("clipTimesChanged"), 0);

    session.pendingClips[0].sourceId = addConstantSource (session);
    const auto clipId = applyRegion (session, region);
    const auto& state = *session.trackRenderers.at (clipId);
    EXPECT_EQ (state.startSample, 132300);
    view.calls.clear();

    // The clip and its render state follow; the history list closes before, the view refreshes after.
    session.updateClipFromHost (region, 2.0, 3.5, 0.25, 1.75, 1.0, true, true, "moved");
    const auto* clip = session.model.findClip (clipId);
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->start, 2.0);
    EXPECT_EQ (clip->name, "moved");
    EXPECT_EQ (state.startSample, 88200);
    EXPECT_EQ (state.sourceOffset, static_cast<int32_t> (std::lround (0.25 * 44100)));
    EXPECT_TRUE (state.fadeIn);
    EXPECT_TRUE (state.fadeOut);
    EXPECT_TRUE (session.pendingClips.empty());
    EXPECT_EQ (view.calls, (std::vector<std::string> { "historyWillChange", "clipTimesChanged" }));

    // Without a view the clip follows all the same.
    shown.reset();
    session.updateClipFromHost (region, 4.0, 5.5, 0.25, 1.75, 1.0, false, false, "again");
    EXPECT_EQ (session.model.findClip (clipId)->start, 4.0);
    EXPECT_EQ (state.startSample, 176400);
    EXPECT_FALSE (state.fadeIn);
}

TEST (SessionHostObjects, ARegionTakenAwayTakesItsPendingEntriesAndItsClip)
{
    EditingSession session;
    const auto source = addConstantSource (session);

    // Region 0 has a clip, region 1 only waits, region 2 waits for another source.
    session.addPendingClip (host (0), nullptr, 0.0, 1.0, 0.0, 1.0, 1.0, false, false, {}, false, "clip", source, {});
    const auto clipId = applyRegion (session, host (0));
    session.addPendingClip (host (1), host (5), 1.0, 2.0, 0.0, 1.0, 1.0, false, false, {}, false, "waits", -1, {});
    session.addPendingClip (host (2), host (5), 2.0, 3.0, 0.0, 1.0, 1.0, false, false, {}, false, "waits too", -1, {});

    RecordingSessionView view (session);
    session.removePlaybackRegion (host (1));
    ASSERT_EQ (session.pendingClips.size(), 1u);
    EXPECT_EQ (session.pendingClips[0].hostRegion, host (2));
    EXPECT_TRUE (view.calls.empty()) << "no clip went";

    session.removePlaybackRegion (host (0));
    EXPECT_EQ (session.model.findClip (clipId), nullptr);
    EXPECT_EQ (session.trackRenderers.count (clipId), 0u);
    EXPECT_TRUE (session.regionToClipId.empty());
    EXPECT_EQ (session.pendingClips.size(), 1u);
    EXPECT_EQ (view.count ("clipWillBeDeleted"), 1);
    EXPECT_EQ (view.count ("clipDeleted"), 1);

    // A region the session never knew changes nothing.
    view.calls.clear();
    session.removePlaybackRegion (host (7));
    EXPECT_EQ (session.pendingClips.size(), 1u);
    EXPECT_TRUE (view.calls.empty());
}

TEST (SessionHostObjects, ADestroyedModificationTakesItsSourceAndEverythingThatNamesIt)
{
    EditingSession session;
    const auto gone = host (0), kept = host (1);

    // Two modifications with a source and a clip each, then waiting work of both.
    const auto addModification = [&] (HostObject modification, HostObject region, const juce::String& key)
    {
        const auto sourceId = addConstantSource (session);
        session.recordModification (modification, sourceId, key);
        session.sourceKeyIds[key] = sourceId;
        session.addPendingClip (region, modification, 0.0, 1.0, 0.0, 1.0, 1.0, false, false, {}, false, key, -1, {});
        applyRegion (session, region);
        return sourceId;
    };
    const auto goneSource = addModification (gone, host (2), "gone");
    const auto keptSource = addModification (kept, host (3), "kept");

    for (const auto& [modification, region] : { std::pair { gone, host (8) }, std::pair { kept, host (9) } })
    {
        session.addPendingClip (region, modification, 2.0, 3.0, 0.0, 1.0, 1.0, false, false, {}, false, "later", -1, {});
        session.pendingAnalyses.push_back ({ modification, "id", "key" });
    }

    ASSERT_EQ (session.model.getClips().size(), 2u);
    ASSERT_EQ (session.pendingClips.size(), 2u);

    RecordingSessionView view (session);
    session.removeHostModification (gone);

    EXPECT_EQ (session.model.findSource (goneSource), nullptr);
    EXPECT_NE (session.model.findSource (keptSource), nullptr);
    ASSERT_EQ (session.model.getClips().size(), 1u);
    EXPECT_EQ (session.model.getClips().begin()->second->sourceId, keptSource);

    EXPECT_EQ (session.modificationSourceIds, (std::map<HostObject, int32_t> { { kept, keptSource } }));
    EXPECT_EQ (session.sourceModifications, (std::map<int32_t, HostObject> { { keptSource, kept } }));
    EXPECT_EQ (session.sourceKeyIds, (std::map<juce::String, int32_t> { { "kept", keptSource } }));
    EXPECT_EQ (session.modificationNames.count (gone), 0u);
    EXPECT_EQ (session.modificationNames.count (kept), 1u);
    EXPECT_EQ (session.regionToClipId.count (host (2)), 0u);
    EXPECT_EQ (session.regionToClipId.count (host (3)), 1u);
    ASSERT_EQ (session.pendingClips.size(), 1u);
    EXPECT_EQ (session.pendingClips[0].audioModification, kept);
    ASSERT_EQ (session.pendingAnalyses.size(), 1u);
    EXPECT_EQ (session.pendingAnalyses[0].modification, kept);

    // The view lets go of its edits first and looks again once all is gone.
    EXPECT_EQ (indexOf (view, "hostSourceWillBeRemoved"), 0);
    EXPECT_GT (indexOf (view, "commandStatusChanged"), 0);
    EXPECT_EQ (view.calls.back(), "sourcesChanged");

    // A modification the session never knew leaves the rest as it was.
    session.removeHostModification (host (10));
    EXPECT_EQ (session.model.getClips().size(), 1u);
    EXPECT_EQ (session.pendingClips.size(), 1u);
    EXPECT_EQ (session.pendingAnalyses.size(), 1u);
}

TEST (SessionHostObjects, AParkedStateIsReadAndAnAraTrackHandsItsTrackEntryToTheView)
{
    EditingSession writer;
    SessionStreams::addDocument (writer);

    // The parked block: the session's stream, then the track chooser's row.
    juce::MemoryOutputStream out;
    writer.writeState (out);
    out.writeInt (3);
    out.writeInt64 (1234);
    out.writeBool (true);
    const auto block = out.getMemoryBlock();

    struct EntryReader : RecordingSessionView
    {
        using RecordingSessionView::RecordingSessionView;
        void readTrackEntry (juce::InputStream& input) override
        {
            RecordingSessionView::readTrackEntry (input);
            customIndex = input.readInt();
        }
        int customIndex = -1;
    };

    for (const auto mode : { RunMode::plugin, RunMode::ara })
    {
        SCOPED_TRACE (static_cast<int> (mode));
        EditingSession reader;
        reader.setRunMode (mode);
        EntryReader view (reader);

        reader.restoreParkedState (block);
        EXPECT_EQ (reader.model.getClips().size(), 1u);
        EXPECT_EQ (reader.trackRenderers.size(), 1u);
        EXPECT_EQ (view.count ("readTrackEntry"), mode == RunMode::ara ? 1 : 0);
        EXPECT_EQ (view.customIndex, mode == RunMode::ara ? 3 : -1) << "the entry starts where the session's part ends";

        // A block that cannot be read leaves the session empty and hands the view nothing.
        EditingSession damaged;
        damaged.setRunMode (mode);
        EntryReader damagedView (damaged);
        damaged.restoreParkedState (juce::MemoryBlock (block.getData(), block.getSize() / 3));
        EXPECT_TRUE (damaged.model.getClips().empty());
        EXPECT_EQ (damagedView.count ("readTrackEntry"), 0);
    }
}
