/*
 * Lays new clips over clips already in an editing model and checks what becomes of the ones
 * beneath: parked, cut in two, trimmed or left alone. The main test walks a table of overlaps,
 * reads the one history record that the transfer leaves, then undoes and redoes it twice against
 * snapshots of the document. The other tests take a clip whose content starts later than the clip
 * itself, clips added without the transfer flag, and the front-to-back order together with times
 * set by the host. Calls to addTransferredClip sit in a scoped block of render locks, and the
 * checks follow once the block has closed.
 */
#include "ClipCuttingFixture.h"
#include "EditFixtures.h"

#include "model/NearestIndex.h"

#include <functional>

namespace
{
    // The first three values are what the history record stores as a clip's action. The last never
    // appears in a record: it tells the test that the clip must not be listed.
    constexpr int32_t coveredAction = 0, cutAction = 1, trimmedAction = 2, untouched = -1;

    // One overlap to try. The range is a function of the clip, so that a row can start exactly at
    // the end the model gave the clip, which need not be the end that was asked for.
    struct TransferCase
    {
        const char* name;
        double clipStart, clipEnd;                       // the clip already there, from source start 0
        std::function<std::pair<double, double> (const Clip&)> range;
        int32_t action;
        // Empty means the result depends on the clip's actual end, and the test then expects 0,
        // 0.5, from, to. A range that meets the old region is joined with it: 0.5 to 1.0 after 0
        // to 0.5 gives 0 to 1.
        std::vector<float> regionsAfter;                 // from the regions (0, 0.5)
    };

    // The order matches the four values a trimmed clip has in a history record, so index 0 is the
    // start and index 3 the source end. The values are narrowed to float because they are compared
    // exactly with the record's floats.
    std::vector<float> recordedTimes (const Clip& clip)
    {
        return { (float) clip.start, (float) clip.sourceStart, (float) clip.end, (float) clip.sourceEnd };
    }

    std::pair<double, double> fixed (double from, double to) { return { from, to }; }

    const TransferCase transferCases[] {
        { "touching its end", 1.0, 2.0, [] (const Clip& c) { return fixed (c.end, 3.0); }, trimmedAction, {} },
        { "touching its start", 1.0, 2.0, [] (const Clip&) { return fixed (0.5, 1.0); }, trimmedAction, { 0.0f, 1.0f } },
        { "covering it", 1.25, 1.75, [] (const Clip&) { return fixed (1.0, 2.0); }, coveredAction, { 0.0f, 0.5f, 1.0f, 2.0f } },
        { "inside it", 1.0, 2.5, [] (const Clip&) { return fixed (1.5, 2.0); }, cutAction, { 0.0f, 0.5f, 1.5f, 2.0f } },
        { "over its head", 1.5, 3.0, [] (const Clip&) { return fixed (1.0, 2.0); }, trimmedAction, { 0.0f, 0.5f, 1.0f, 2.0f } },
        { "over its tail", 1.0, 2.0, [] (const Clip&) { return fixed (1.5, 3.0); }, trimmedAction, { 0.0f, 0.5f, 1.5f, 3.0f } },
        { "apart from it", 1.0, 2.0, [] (const Clip&) { return fixed (2.5, 3.0); }, untouched, { 0.0f, 0.5f, 2.5f, 3.0f } },
    };
}

// Each row gets a session of its own. Ids then restart at 0 and the history starts empty, which is
// why the same expected id, name and entry count hold for every row.
TEST_F (ClipCutting, TransfersReplaceWhatTheyCoverAndUndoAndRedoExactly)
{
    for (const auto& transfer : transferCases)
    {
        SCOPED_TRACE (transfer.name);
        EditingSession fresh;
        auto& m = fresh.model;
        const auto result = makeConstantResult (sourceFrames, 44100.0, 220.0f, { 0, 50, 100, 150, 200, 250, 300, 399 });
        const auto sourceId = m.addSource (SourceData (&m, 0, result, 440.0f));
        int32_t clipId = -1;
        {
            // The locks are held while the clip list and the renderer map change together, and are
            // let go at the closing brace, before the regions are set.
            const EditingSession::ScopedRenderLocks locks (&fresh);
            clipId = m.addClip (sourceId, transfer.clipStart, transfer.clipEnd, 0.0, transfer.clipEnd - transfer.clipStart, 1.0, "Clip 1");
            // Only the first clip gets a renderer. The covering row later looks for it among the
            // parked ones, under the same clip id.
            fresh.trackRenderers[clipId] = std::make_unique<TrackRenderState>();
            m.addClip (sourceId, 6.0, 7.0, 0.0, 1.0, 1.0, "Clip 2");   // elsewhere: never listed
        }
        fresh.setProcessingRegions ({ 0.0f, 0.5f });

        auto& clip = *m.findClip (clipId);
        const auto [from, to] = transfer.range (clip);
        // Holds the timeline time of each source frame, indexed by frame. A cut or trim may change
        // which frames a clip plays but not where a remaining frame lies, so the loops further
        // down compare by the same index.
        const auto timesBefore = [&] { std::vector<float> t; for (int32_t f = 0; f < sourceFrames; ++f) t.push_back (clip.timeAtFrame (f)); return t; }();
        const auto clipBefore = recordedTimes (clip);
        // Taken before the recording is added as well as before the transfer, so an undo has to
        // show no difference from a document that knew neither.
        const DocumentSnapshot before (fresh);

        // The recording arrives as the source of the transfer (its clip waits parked after an undo).
        const auto recordingId = m.addSource (SourceData (&m, 0, result, 440.0f));
        juce::String name;
        int32_t newId = -1;
        {
            const EditingSession::ScopedRenderLocks locks (&fresh);
            // The new clip plays its source from 0 for as long as the range lasts, at stretch 1.
            // The name is passed empty and is filled in by the call, and the final true asks for a
            // transfer.
            newId = m.addTransferredClip (recordingId, from, to, 0.0, to - from, 1.0, name, true);
        }

        // Ids 0 and 1 went to the two clips above. The default name counts from one, hence "Clip
        // 3" for id 2.
        EXPECT_EQ (newId, 2);
        EXPECT_EQ (name, "Clip 3") << "an empty name is named after the id";
        ASSERT_NE (m.findClip (newId), nullptr);
        EXPECT_EQ (m.findClip (newId)->name, "Clip 3");
        EXPECT_EQ (m.getClipOrder().front(), newId) << "the transfer goes to the front";
        EXPECT_EQ (fresh.processingRegionValues(),
                   transfer.regionsAfter.empty() ? (std::vector<float> { 0.0f, 0.5f, (float) from, (float) to }) : transfer.regionsAfter);

        ASSERT_EQ (m.getHistory().size(), 1u);
        const auto& entry = m.getHistory().front();
        EXPECT_EQ (entry.focusClipId, newId);
        ASSERT_EQ (entry.records.size(), 1u);
        const auto& record = entry.records.front();
        EXPECT_EQ (record.kind, EditKind::audioTransfer);
        EXPECT_EQ (record.sourceId, 0);
        EXPECT_EQ (record.rangeStart, (float) from);
        EXPECT_EQ (record.rangeEnd, (float) to);

        // A record's values hold four floats for each listed clip, followed by the regions as
        // start and end pairs. With one clip listed, the regions begin at index 4.
        const auto regionsOf = [] (const std::vector<float>& values, size_t clips)
        {
            return std::vector<float> (values.begin() + static_cast<std::ptrdiff_t> (4 * clips), values.end());
        };

        // A transfer that meets no clip still makes a history entry, only with an empty clip list.
        if (transfer.action == untouched)
        {
            EXPECT_TRUE (record.oldInts.empty());
            EXPECT_EQ (recordedTimes (clip), clipBefore);
        }
        else
        {
            // Comparing the whole list also proves that the clip at 6 to 7 s was not recorded.
            EXPECT_EQ (record.oldInts, std::vector<int32_t> { clipId });
            EXPECT_EQ (record.newInts[0], transfer.action);
            EXPECT_EQ (regionsOf (record.oldValues, 1), (std::vector<float> { 0.0f, 0.5f }));
            EXPECT_EQ (regionsOf (record.newValues, 1), fresh.processingRegionValues());
        }

        if (transfer.action == coveredAction)
        {
            // Each listed clip has two ints in the new list: its action, and the id of the piece
            // split off from it, or -1 when there is none.
            EXPECT_EQ (record.newInts, (std::vector<int32_t> { coveredAction, -1 }));
            // A covered clip is parked whole, so its four time slots carry nothing. The first and
            // last slot of the old and the new list are checked through one sum.
            EXPECT_EQ (record.oldValues[0] + record.oldValues[3] + record.newValues[0] + record.newValues[3], 0.0f);
            EXPECT_EQ (m.findClip (clipId), nullptr);
            EXPECT_NE (m.findRemovedClip (clipId), nullptr);
            EXPECT_EQ (fresh.parkedTrackRenderers.count (clipId), 1u);
        }
        else if (transfer.action == cutAction)
        {
            // A cut leaves the old clip as the part in front of the transfer and makes a new clip
            // for the part behind it. The piece takes the id after the transfer's, here 3.
            const auto pieceId = record.newInts[1];
            EXPECT_EQ (pieceId, newId + 1);
            const auto& piece = *m.findClip (pieceId);
            EXPECT_EQ (piece.name, "Clip 4");
            // For the clip from 1.0 to 2.5 and the transfer from 1.5 to 2.0, the piece starts at
            // 2.0 and reads its source from 2.0 - 1.0 = 1.0.
            EXPECT_EQ (piece.start, to);
            EXPECT_EQ (piece.sourceStart, to - transfer.clipStart);
            EXPECT_EQ (piece.stretch, 1.0);
            // The piece has a source entry of its own, shared neither with the clip it came from
            // nor with the recording, and that entry has no time shift.
            EXPECT_NE (piece.sourceId, sourceId);
            EXPECT_NE (piece.sourceId, recordingId);
            EXPECT_EQ (piece.source()->timeShift.load(), 0.0f);
            EXPECT_EQ (clip.end, from);
            // At stretch 1 the source end moves back by as much as the clip's end: cutting an end
            // at 2.5 back to 1.5 takes 1.0 off both.
            EXPECT_EQ (clip.sourceEnd, clipBefore[3] - (clipBefore[2] - from));

            // The piece keeps the frame numbers of the clip it was cut from, so its frames can be
            // looked up directly in the earlier times.
            for (auto f = piece.firstFrame; f <= piece.lastFrame; ++f)
                ASSERT_EQ (piece.timeAtFrame (f), timesBefore[static_cast<size_t> (f)]) << "frame " << f;

            EXPECT_EQ (std::vector<float> (record.oldValues.begin(), record.oldValues.begin() + 4), clipBefore);
            // For a cut the four new values are the two edges of the gap, not one clip's times:
            // end and source end of the front part, then start and source start of the piece.
            EXPECT_EQ (std::vector<float> (record.newValues.begin(), record.newValues.begin() + 4),
                       (std::vector<float> { (float) clip.end, (float) clip.sourceEnd, (float) piece.start, (float) piece.sourceStart }));
        }
        else if (transfer.action == trimmedAction)
        {
            EXPECT_EQ (record.newInts, (std::vector<int32_t> { trimmedAction, -1 }));
            EXPECT_EQ (std::vector<float> (record.oldValues.begin(), record.oldValues.begin() + 4), clipBefore);
            EXPECT_EQ (std::vector<float> (record.newValues.begin(), record.newValues.begin() + 4), recordedTimes (clip));

            // A clip that shares just an edge with the transfer still counts as trimmed and is
            // listed, with equal old and new times.
            const bool onlyTouches = from == clipBefore[2] || to == clipBefore[0];
            // A transfer over the head moves start and source start together: a clip from 1.5
            // under a transfer ending at 2.0 starts at 2.0 and reads from 0.5. One over the tail
            // moves end and source end instead, and the head values stay.
            if (onlyTouches)
                EXPECT_EQ (recordedTimes (clip), clipBefore) << "listed, but unchanged";
            else if (from <= transfer.clipStart)
                EXPECT_EQ (recordedTimes (clip), (std::vector<float> { (float) to, (float) (to - transfer.clipStart), clipBefore[2], clipBefore[3] }));
            else
                EXPECT_EQ (recordedTimes (clip), (std::vector<float> { clipBefore[0], clipBefore[1], (float) from, clipBefore[3] - (clipBefore[2] - (float) from) }));

            for (auto f = clip.firstFrame; f <= clip.lastFrame; ++f)
                ASSERT_EQ (clip.timeAtFrame (f), timesBefore[static_cast<size_t> (f)]) << "the frames it keeps stay, frame " << f;
        }

        const DocumentSnapshot after (fresh);

        // The second round starts from a document that redo has built, so it shows that redo
        // leaves everything the next undo needs.
        for (int round = 0; round < 2; ++round)
        {
            // Undo returns the transfer's range as the place to show.
            EXPECT_EQ (m.undoStep (true), (UndoFocus { (float) from, (float) to, true }));
            EXPECT_EQ (DocumentSnapshot (fresh).differenceTo (before), juce::String()) << "undo, round " << round;
            EXPECT_EQ (m.findClip (newId), nullptr);

            m.redoStep (true);
            EXPECT_EQ (DocumentSnapshot (fresh).differenceTo (after), juce::String()) << "redo, round " << round;
        }
    }
}

// The source's shift of 0.1 makes the clip's content begin 0.1 s after the clip does. A transfer
// ending at 1.5 therefore moves the clip's start to 1.5 - 0.1 = 1.4, so that the content, not the
// clip, begins where the transfer ends.
TEST_F (ClipCutting, TrimmingTheHeadOfATimeShiftedClipKeepsItsFramesInPlace)
{
    const auto clipId = addClip (addSource (0.1f), 1.0, 4.0);
    const auto recording = addSource();
    const auto timesBefore = frameTimesOf (clipId);

    juce::String name ("Take 2");
    {
        const EditingSession::ScopedRenderLocks locks (&session);
        model.addTransferredClip (recording, 0.5, 1.5, 0.0, 1.0, 1.0, name, true);
    }
    EXPECT_EQ (name, "Take 2") << "a given name stays";

    const auto& clip = *model.findClip (clipId);
    EXPECT_NEAR (clip.contentStart(), 1.5, 0.003) << "the voice resumes where the transfer ends, within a frame";
    EXPECT_NEAR (clip.start, 1.4, 1e-6) << "the lead-in stays in front of it";

    for (auto f = clip.firstFrame; f <= clip.lastFrame; ++f)
        ASSERT_NEAR (clip.timeAtFrame (f), timesBefore[static_cast<size_t> (f)], 1e-6f) << "frame " << f;

    // The clip's start at 1.4 lies before the transfer's end at 1.5, yet this must not count as an
    // overlap.
    EXPECT_TRUE (model.getOverlapIntervals().empty()) << "the lead-in under the transfer plays nothing";

    // A transfer that ends inside the lead-in leaves the start alone.
    const auto later = addClip (addSource (0.25f), 5.0, 7.0);
    // This content begins at 5.0 + 0.25 = 5.25, after the transfer's end at 5.1. The rule used
    // above would put the start at 5.1 - 0.25 = 4.85, ahead of where the clip begins.
    const auto laterStart = model.findClip (later)->start, laterSourceStart = model.findClip (later)->sourceStart;
    {
        const EditingSession::ScopedRenderLocks locks (&session);
        juce::String unnamed;
        model.addTransferredClip (recording, 4.5, 5.1, 0.0, 0.6, 1.0, unnamed, true);
    }
    EXPECT_EQ (model.findClip (later)->start, laterStart);
    EXPECT_EQ (model.findClip (later)->sourceStart, laterSourceStart);
}

TEST_F (ClipCutting, AddedClipsWithoutTransferLeaveOthersAloneAndTheFirstSpansTheHarmonyTimeline)
{
    const auto recording = addSource();
    juce::String name;
    int32_t first = -1;
    {
        const EditingSession::ScopedRenderLocks locks (&session);
        first = model.addTransferredClip (recording, 1.0, 2.0, 0.0, 1.0, 1.0, name, false);
    }
    EXPECT_EQ (first, 0);
    EXPECT_EQ (name, "Clip 1");
    // Read back from the clip instead of written as 2.0, because the timeline has to match the end
    // the model settled on. It starts at 0 although the clip starts at 1.0.
    const auto firstEnd = static_cast<float> (model.findClip (first)->end);
    const std::vector<TimeRange> whole { { 0.0f, firstEnd } };
    EXPECT_EQ (model.getHarmonyTimelines().front(), whole);
    EXPECT_EQ (model.getWorkingHarmonyTimelines().front(), whole);
    EXPECT_EQ ((*model.harmonyTimelinesForRendering()).front(), whole) << "published to the renderer";

    const auto before = recordedTimes (*model.findClip (first));
    // The first call wrote "Clip 1" into this string. Without the reset it would count as a given
    // name and be kept for the second clip.
    name = {};
    {
        const EditingSession::ScopedRenderLocks locks (&session);
        model.addTransferredClip (recording, 1.5, 3.0, 0.0, 1.5, 1.0, name, false);
    }
    EXPECT_EQ (recordedTimes (*model.findClip (first)), before) << "overlapped, not trimmed";
    // Without the transfer flag, adding a clip is not an undoable step.
    EXPECT_TRUE (model.getHistory().empty());
    EXPECT_EQ (model.getHarmonyTimelines().front(), whole) << "only the first clip spans the timeline";
    EXPECT_FALSE (model.getOverlapIntervals().empty());
    EXPECT_EQ (session.processingRegionValues(), (std::vector<float> { 1.0f, 3.0f })) << "joined regions";

    // A model read from saved state keeps its stored timelines.
    EditingSession restored;
    restored.model.setRestoredFromState (true);
    const auto id = restored.model.addSource (SourceData (&restored.model, 0, makeConstantResult (sourceFrames, 44100.0, 220.0f), 440.0f));
    {
        const EditingSession::ScopedRenderLocks locks (&restored);
        juce::String unnamed;
        restored.model.addTransferredClip (id, 1.0, 2.0, 0.0, 1.0, 1.0, unnamed, false);
    }
    // The first clip does not stretch the timeline here, since the model is marked as restored.
    EXPECT_EQ (restored.model.getHarmonyTimelines().front(), (std::vector<TimeRange> { { 0.0f, 0.0f } }));
}

// The front of the order is the clip on top. The time 2.75 lies in all three clips, so clipAtTime
// shows which one wins.
TEST_F (ClipCutting, HostTimesAndClipOrder)
{
    const auto source = addSource();
    const auto a = addClip (source, 1.0, 3.0);
    const auto b = addClip (source, 2.0, 4.0);
    const auto c = addClip (source, 2.5, 3.5);
    EXPECT_EQ (model.getClipOrder(), (std::deque<int32_t> { a, b, c })) << "content-start order";
    EXPECT_EQ (model.clipAtTime (2.75f), a) << "the earliest content lies on top";

    model.bringClipToFront (a, true);
    EXPECT_EQ (model.getClipOrder(), (std::deque<int32_t> { a, b, c }));
    EXPECT_EQ (model.clipAtTime (2.75f), a);

    model.bringClipToFront (c, true);
    EXPECT_EQ (model.getClipOrder(), (std::deque<int32_t> { c, a, b }));
    EXPECT_EQ (model.clipAtTime (2.75f), c);
    // With true the new order also reaches the saved ranges. With false, as for b below, only the
    // working ranges change and the two differ.
    EXPECT_EQ (model.findClip (a)->savedHiddenRanges, model.findClip (a)->hiddenRanges) << "published";

    model.bringClipToFront (b, false);
    EXPECT_EQ (model.getClipOrder().front(), b);
    EXPECT_NE (model.findClip (b)->savedHiddenRanges, model.findClip (b)->hiddenRanges) << "a preview keeps the published ranges";

    model.bringClipToFront (99, true);
    EXPECT_EQ (model.getClipOrder().size(), 3u) << "an unknown id changes nothing";

    // The host moves c: its frames follow, its stored last frame waits for the next end-frame update.
    auto& moved = *model.findClip (c);
    // Remembered because setClipTimes finds a new first frame but must leave this one alone. The
    // clip's end then follows from its frames, while the 1.0 passed in is kept as hostEnd.
    const auto lastFrame = moved.lastFrame;
    model.setClipTimes (c, 0.5, 1.0, 0.25, 0.75, 1.0, "Host region");
    EXPECT_EQ (moved.start, 0.5);
    EXPECT_EQ (moved.hostEnd, 1.0);
    EXPECT_EQ (moved.firstFrame, nearestFrameIndex (moved.source()->frameTimes.values(), 0.25f));
    EXPECT_EQ (moved.lastFrame, lastFrame);
    EXPECT_EQ (moved.end, static_cast<double> (moved.endTime()));
    // The source end is derived from that end as well: with start 0.5 and source start 0.25 it
    // lies 0.25 before it.
    EXPECT_EQ (moved.sourceEnd, moved.end + 0.25 - 0.5);
    EXPECT_EQ (moved.name, "Host region");
    EXPECT_EQ (model.getClipOrder().front(), c) << "brought to the front after the rebuild";
    EXPECT_TRUE (model.getHistory().empty());
}
