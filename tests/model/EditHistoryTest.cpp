/*
 * Drives the document's undo history and checks its effect on edit counters, clips, processing
 * regions, focus ranges and host notices. The tests describe a change in edit records, push them
 * as one step, then move back and forth with undoStep and redoStep. Where a step's clips, regions
 * or pitches matter, the test first brings the document into the edited state by hand or with the
 * edit itself, then pushes the record that describes it. The history index names the last applied
 * step and is -1 when none is applied.
 */
#include "EditFixtures.h"
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"
#include "support/RecordingSessionView.h"

#include <gtest/gtest.h>

namespace
{
    // The framework builds a new fixture for each test, so ids start afresh; several tests rely on
    // the first source or clip having id 0.
    class EditHistoryFixture : public ::testing::Test
    {
    protected:
        int32_t addSource (int32_t frames = 300)
        {
            return model.addSource (SourceData (&model, 0, makeConstantResult (frames, 44100.0, 220.0f, { 0, 100, 200, frames - 1 }), 440.0f));
        }

        // Holds the render locks for the duration of the call and releases them on return, so
        // callers need not take them for adding a clip.
        int32_t addClip (int32_t sourceId, double start, double end)
        {
            const EditingSession::ScopedRenderLocks locks (&session);
            return model.addClip (sourceId, start, end, 0.0, 0.0, 1.0, {});
        }

        // Returns a copy, so a result taken before a step can be compared with the counters after
        // it. The source must exist, as the lookup is dereferenced unchecked.
        std::vector<int32_t> counters (int32_t sourceId) const
        {
            return model.findSource (sourceId)->frameEditCounts.values();
        }

        EditingSession session;
        // Bound to a member of the session, so it has to be declared after it.
        DocumentModel& model = session.model;
    };

    /** Frames [first, end) raised by one, the rest 0. */
    std::vector<int32_t> raisedOver (std::initializer_list<std::pair<int32_t, int32_t>> spans, size_t frames = 300)
    {
        std::vector<int32_t> expected (frames, 0);
        for (const auto& [first, end] : spans)
            for (auto j = first; j < end; ++j)
                expected[static_cast<size_t> (j)] += 1;
        return expected;
    }
}

TEST (EditKinds, NamesClassesAndTimeRanges)
{
    // The position in this table is the kind's number, so the order matters: entry 9 must be the
    // name of kind 9.
    const char* names[] {
        "Note Pitch", "Note Slope", "Note Vibrato", "Pitch Drawing", "Auto Pitch Correct", "Note Formants",
        "Note Amplitude", "Note Sibilant Amplitude", "Note Mute", "Timing Change", "Note Split", "Note Merge",
        "Overtone Magnitude", "Harmony Timeline", "New Harmony Voice", "Delete Harmony Voice",
        "Harmony Voice Volume", "Harmony Voice Pan", "Harmony Voice Pitch", "Harmony Voice Formants",
        "Harmony Voice Phase", "Main Pitch Shift", "Main Formant Shift", "Main Volume", "Main Pan",
        "Audio Transfer", "Delete Notes", "Processing Region"
    };

    // Naming a kind needs no owner, so the model is built without one.
    const DocumentModel model (nullptr);

    for (int32_t kind = 0; kind < 28; ++kind)
    {
        EXPECT_EQ (model.editKindName (static_cast<EditKind> (kind), false), names[kind]);
        EXPECT_EQ (model.editKindName (static_cast<EditKind> (kind), true), juce::String ("Tmp ") + names[kind]);
    }

    // Numbers outside the named kinds give an empty string even when temporary is set, so the
    // prefix must not be added to an empty name.
    for (const auto kind : { toNumber (EditKind::none), -1, 1000 })
        for (const auto temporary : { false, true })
            EXPECT_EQ (model.editKindName (static_cast<EditKind> (kind), temporary), juce::String()) << kind;

    // The rows sit at the edges of each run: 12 and 13 are still class 0, 14 to 20 are class 1 and
    // 21 to 24 class 2. Kinds 26 and 27 map to 5 and 4, against their order, and numbers out of
    // range fall back to 0.
    const std::pair<int32_t, int32_t> classes[] {
        { -1, 0 }, { 0, 0 }, { 12, 0 }, { 13, 0 }, { 14, 1 }, { 20, 1 }, { 21, 2 }, { 24, 2 },
        { 25, 3 }, { 26, 5 }, { 27, 4 }, { 28, 0 }, { 1000, 0 },
    };
    for (const auto& [kind, editClass] : classes)
        EXPECT_EQ (classifyEditKind (static_cast<EditKind> (kind)), static_cast<EditClass> (editClass)) << kind;

    // Values are taken in pairs and a leftover is dropped: five values make two ranges, a single
    // value none.
    EXPECT_EQ (toTimeRanges ({ 1.0f, 2.0f, 3.0f, 4.0f, 5.0f }), (std::vector<TimeRange> { { 1.0f, 2.0f }, { 3.0f, 4.0f } }));
    EXPECT_TRUE (toTimeRanges ({ 7.0f }).empty());
    EXPECT_EQ (toFlatValues (toTimeRanges ({ 1.0f, 2.0f, 3.0f, 4.0f })), (std::vector<float> { 1.0f, 2.0f, 3.0f, 4.0f }));
}

TEST_F (EditHistoryFixture, PushRaisesTheCountersOfCountedKindsOnlyAndUndoStopsAtZero)
{
    const auto source = addSource();
    // The kind parameter is generic so that both a named kind and a plain number reach the
    // matching makeRecord overload.
    const auto record = [source] (auto kind, int32_t first, size_t values) { return makeRecord (kind, source, first, values); };
    const auto timing = [&] (int32_t endFrame) { auto r = record (EditKind::timingChange, 100, 10); r.endFrame = endFrame; return r; };
    // The 20 values are split over the two listed overtones, which leaves 10 frames each, so only
    // frames 100 to 109 are counted, and once rather than once per overtone.
    const auto overtones = [&] { auto r = record (EditKind::overtoneMagnitude, 100, 20); r.oldInts = { 2, 5 }; return r; };
    // The record spans 30 frames from 100, but only the listed pairs count: 100 to 104 and 120 to
    // 129. Frames 105 to 119 stay at 0.
    const auto correction = [&] { auto r = record (EditKind::autoPitchCorrect, 100, 30); r.oldInts = { 100, 105, 120, 130 }; return r; };

    struct Row { const char* what; std::vector<EditRecord> records; std::vector<int32_t> expected; };
    // Counted spans follow from the first frame and the value count. For the clamped row, ten
    // values from -5 reach frame 4 and ten from 295 are cut at 300, so five frames are raised at
    // either end.
    std::vector<Row> rows {
        { "Note Pitch", { record (0, 100, 10) }, raisedOver ({ { 100, 110 } }) },
        { "Note Slope", { record (1, 100, 10) }, raisedOver ({ { 100, 110 } }) },
        { "Note Vibrato", { record (2, 100, 10) }, raisedOver ({ { 100, 110 } }) },
        { "Pitch Drawing", { record (3, 100, 10) }, raisedOver ({ { 100, 110 } }) },
        { "Note Formants", { record (5, 100, 10) }, raisedOver ({ { 100, 110 } }) },
        { "Note Amplitude", { record (6, 100, 10) }, raisedOver ({}) },
        { "Note Sibilant Amplitude", { record (7, 100, 10) }, raisedOver ({}) },
        { "Note Mute", { record (8, 100, 10) }, raisedOver ({}) },
        { "Timing Change without an end", { timing (-1) }, raisedOver ({ { 100, 110 } }) },
        { "Timing Change up to its end frame", { timing (150) }, raisedOver ({ { 100, 150 } }) },
        { "Note Split", { record (10, 100, 10) }, raisedOver ({}) },
        { "Note Merge", { record (11, 100, 10) }, raisedOver ({}) },
        { "Overtone Magnitude: one block per overtone", { overtones() }, raisedOver ({ { 100, 110 } }) },
        { "Auto Pitch Correct: its listed spans", { correction() }, raisedOver ({ { 100, 105 }, { 120, 130 } }) },
        { "two pitch records of one step", { record (0, 100, 10), record (0, 105, 10) }, raisedOver ({ { 100, 110 }, { 105, 115 } }) },
        { "a split inside a pitch step", { record (0, 100, 10), record (10, 120, 10) }, raisedOver ({ { 100, 110 } }) },
        { "spans clamped to the curve", { record (0, -5, 10), record (0, 295, 10) }, raisedOver ({ { 0, 5 }, { 295, 300 } }) },
    };

    for (int32_t kind = toNumber (EditKind::harmonyTimeline); kind < editKindCount; ++kind)
        rows.push_back ({ "kinds 13 to 27", { record (kind, 100, 10) }, raisedOver ({}) });

    // Each row ends undone, with the counters back at 0, and the next push discards the undone
    // step, so the rows do not build on one another.
    for (const auto& row : rows)
    {
        auto* data = model.findSource (source);
        // Marker values that let the check after the push tell a range that was reset from one
        // that was left alone.
        data->dirtyFirstFrame = 7;
        data->dirtyLastFrame = 9;

        model.pushHistory (row.records, -1);
        EXPECT_EQ (counters (source), row.expected) << row.what;

        // A row counts when it expects a raised frame. Pushing such a step puts the first dirty
        // frame at -1, while an uncounted step leaves the marker 7 in place.
        const bool counted = row.expected != raisedOver ({});
        EXPECT_EQ (data->dirtyFirstFrame.load(), counted ? -1 : 7) << row.what;

        model.undoStep (false);
        EXPECT_EQ (counters (source), raisedOver ({})) << row.what << ": undo takes the counters back";

        model.redoStep (false);
        EXPECT_EQ (counters (source), row.expected) << row.what << ": redo raises them again";

        model.undoStep (false);
    }

    // A counter that is already 0 stays there on undo, except through the correction's own spans.
    model.pushHistory ({ record (0, 100, 10) }, -1);
    // Frame 105 was raised to 1 by the push and is forced to 0 here. Undo then lowers its
    // neighbour 104 from 1 to 0 but leaves 105 at 0 instead of taking it to -1.
    model.findSource (source)->frameEditCounts.set (105, 0);
    model.undoStep (false);
    EXPECT_EQ (counters (source)[105], 0);
    EXPECT_EQ (counters (source)[104], 0);

    model.pushHistory ({ correction() }, -1);
    // Frame 102 lies in the correction's first span, 100 to 104. Forced to 0 here, it goes to -1
    // on undo, because these spans are lowered without the stop at zero used for the pitch record
    // above.
    model.findSource (source)->frameEditCounts.set (102, 0);
    model.undoStep (false);
    EXPECT_EQ (counters (source)[102], -1) << "the correction's ranges move by one without a bound";
}

TEST_F (EditHistoryFixture, PushUndoPushDropsTheRedoBranch)
{
    const auto source = addSource();
    const auto named = [source] (int32_t first) { return makeRecord (EditKind::notePitch, source, first, 4); };

    model.pushHistory ({ named (10) }, -1);   // A
    model.pushHistory ({ named (20) }, -1);   // B
    model.undoStep (false);
    // After the undo the index is on A and B is the step that redo would apply; pushing C next
    // replaces it.
    EXPECT_EQ (model.nextEditRecord().firstFrame, 20);
    model.pushHistory ({ named (30) }, -1);   // C

    ASSERT_EQ (model.getHistory().size(), 2u);
    EXPECT_EQ (model.getHistory()[0].records.front().firstFrame, 10);
    EXPECT_EQ (model.getHistory()[1].records.front().firstFrame, 30);
    EXPECT_EQ (model.getHistoryIndex(), 1);
    EXPECT_EQ (model.currentEditRecord().firstFrame, 30);
    EXPECT_EQ (model.nextEditRecord().kind, EditKind::none);

    // Redo at the newest step must return an empty focus and leave both the index and the counters
    // as they were.
    const auto before = counters (source);
    EXPECT_EQ (model.redoStep (true), UndoFocus {});
    EXPECT_EQ (model.getHistoryIndex(), 1) << "nothing to redo";
    EXPECT_EQ (counters (source), before);

    // Undoing C and A brings the index from 1 to -1. A further undo is then a no-op, the current
    // record reads as kind none, and the next one is A.
    model.undoStep (false);
    model.undoStep (false);
    EXPECT_EQ (model.getHistoryIndex(), -1);
    EXPECT_EQ (model.undoStep (true), UndoFocus {}) << "nothing to undo";
    EXPECT_EQ (model.getHistoryIndex(), -1);
    EXPECT_EQ (model.currentEditRecord().kind, EditKind::none);
    EXPECT_EQ (model.nextEditRecord().firstFrame, 10);

    // A step without records names nothing.
    model.pushHistory ({}, -1);
    // The empty step was pushed at index -1, so it displaced A and C. It still has an entry in the
    // history list, only with an empty name.
    EXPECT_EQ (model.currentEditRecord().kind, EditKind::none);
    EXPECT_EQ (model.historyList().back().first, juce::String());
}

TEST_F (EditHistoryFixture, StepsTellTheHostWhatChanged)
{
    RecordingHost host;
    session.hostContentServices = &host;

    const auto a = addSource();
    const auto b = addSource();
    int modificationOfA = 0;
    // The address of a local serves as the host's identity for source a. Source b is given none,
    // so the two records pushed below take different paths.
    session.sourceModifications[a] = &modificationOfA;

    session.setRunMode (RunMode::ara);
    RecordingSessionView view (session);

    // One notice per record of a source step: flags 28 for a known modification, the whole track
    // otherwise; every track repaints.
    const auto refreshesBefore = view.count ("commandStatusChanged");
    model.pushHistory ({ makeRecord (EditKind::notePitch, a, 0, 2), makeRecord (EditKind::notePitch, b, 0, 2) }, -1);
    // The record of a gives the one notice, and the record of b the one track resync. Both cause a
    // repaint, hence two refreshes, while the menus refresh once for the whole step.
    ASSERT_EQ (host.notices.size(), 1u);
    EXPECT_EQ (host.notices[0].modification, &modificationOfA);
    EXPECT_EQ (host.notices[0].flags, 28);
    EXPECT_EQ (host.resyncs, (std::vector<std::pair<bool, bool>> { { true, false } }));
    EXPECT_EQ (host.refreshes, 2);
    EXPECT_TRUE (session.isModified());
    EXPECT_EQ (view.count ("commandStatusChanged") - refreshesBefore, 1) << "the menus refresh after a push";

    // Steps without a source re-announce everything once.
    host.clear();
    // Two timeline records in a single step lead to one resync, and the volume step adds the
    // second, so the count follows steps here and not records.
    model.pushHistory ({ makeRecord (EditKind::harmonyTimeline, 0, 0, 0), makeRecord (EditKind::harmonyTimeline, 0, 0, 0) }, -1);
    model.pushHistory ({ makeRecord (EditKind::mainVolume, 0, 0, 0) }, -1);
    EXPECT_TRUE (host.notices.empty());
    EXPECT_EQ (host.resyncs, (std::vector<std::pair<bool, bool>> { { true, false }, { true, false } }));

    host.clear();
    // Removed sources are announced with sendNow false and removal true, and without the repaint
    // that an edit causes.
    session.notifyContentChanged (EditingSession::removedSources, false);
    EXPECT_EQ (host.resyncs, (std::vector<std::pair<bool, bool>> { { false, true } }));
    EXPECT_EQ (host.refreshes, 0);

    // Undo and redo notify like the push.
    host.clear();
    // The step moved here is the main volume step; undo and redo each resync once.
    model.undoStep (false);
    model.redoStep (false);
    EXPECT_EQ (host.resyncs.size(), 2u);

    // Without ARA a plug-in announces a state change; the standalone program only marks itself modified.
    session.setRunMode (RunMode::plugin);
    host.clear();
    model.pushHistory ({ makeRecord (EditKind::notePitch, a, 0, 2), makeRecord (EditKind::notePitch, b, 0, 2) }, -1);
    // The state change is announced per record, so the two records of this one step give two.
    EXPECT_EQ (host.stateChanges, 2);
    EXPECT_TRUE (host.notices.empty() && host.resyncs.empty());

    session.setRunMode (RunMode::standalone);
    // The pushes above have already marked the session as modified, so the flag is cleared to make
    // the check below depend on this push alone.
    session.setModified (false);
    host.clear();
    model.pushHistory ({ makeRecord (EditKind::notePitch, a, 0, 2) }, -1);
    EXPECT_EQ (host.stateChanges, 0);
    EXPECT_TRUE (session.isModified());

    session.setRunMode (RunMode::unattached);
    // The host is a local of this test while the session belongs to the fixture and outlives it,
    // so the pointer must be cleared before the test returns.
    session.hostContentServices = nullptr;
}

TEST_F (EditHistoryFixture, RemovingASourceKeepsTheStepsOfOtherKindsAndAResetClearsThem)
{
    const auto zero = addSource();
    const auto one = addSource();
    ASSERT_EQ (zero, 0);

    const auto clipOfOne = addClip (one, 0.0, 1.0);
    ASSERT_EQ (clipOfOne, 0) << "Delete Notes of clip 0 carries 0 in its source field";

    // The clip id goes into the record's source field. As it is 0, the same number as the source
    // removed below, the removal has to look at the kind and not just compare ids.
    auto deleteNotes = makeRecord (EditKind::deleteNotes, clipOfOne, 0, 4);
    deleteNotes.oldInts = { 1 };
    auto region = makeRecord (EditKind::processingRegion, -1, 0, 0);
    region.rangeStart = 1.0f;
    region.rangeEnd = 2.0f;

    // Seven steps are pushed. The first holds nothing but a record of source zero, the last one
    // record for each source, and the five between have no true source id in that field.
    model.pushHistory ({ makeRecord (EditKind::notePitch, zero, 0, 2) }, -1);                  // goes
    model.pushHistory ({ makeRecord (EditKind::harmonyTimeline, 0, 0, 0) }, -1);
    model.pushHistory ({ makeRecord (EditKind::newHarmonyVoice, 0, 0, 0) }, -1);
    model.pushHistory ({ makeRecord (EditKind::mainPitchShift, 0, 0, 0) }, -1);
    model.pushHistory ({ deleteNotes }, -1);
    model.pushHistory ({ region }, -1);
    model.pushHistory ({ makeRecord (EditKind::noteMute, zero, 0, 2),                          // keeps one
                         makeRecord (EditKind::noteMute, one, 0, 2) }, -1);
    ASSERT_EQ (model.getHistoryIndex(), 6);

    // The pitch step loses its only record and disappears, which moves the index from 6 to 5. The
    // mute step loses one of two records and stays.
    model.removeSource (zero);

    ASSERT_EQ (model.getHistory().size(), 6u);
    EXPECT_EQ (model.getHistoryIndex(), 5);
    // Kinds in stored order after the removal; the order of the surviving steps must not change.
    const int32_t kinds[] { 13, 14, 21, 26, 27, 8 };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (toNumber (model.getHistory()[i].records.front().kind), kinds[i]);
    EXPECT_EQ (model.getHistory()[5].records.size(), 1u);
    EXPECT_EQ (model.getHistory()[5].records.front().sourceId, one);

    model.removeAllSources();
    EXPECT_TRUE (model.getSources().empty());
    EXPECT_TRUE (model.getClips().empty());
    EXPECT_TRUE (model.getHistory().empty());
    EXPECT_EQ (model.getHistoryIndex(), -1);
}

TEST_F (EditHistoryFixture, FocusOfRangeStepsAndClipSteps)
{
    const auto source = addSource();
    const auto clip = addClip (source, 2.0, 5.0);
    // Valid only while the clip exists; it is last used before deleteClip further down.
    const auto* placed = model.findClip (clip);

    auto timeline = makeRecord (EditKind::harmonyTimeline, 0, 0, 2);
    timeline.rangeStart = 1.5f;
    timeline.rangeEnd = 2.5f;
    model.pushHistory ({ timeline }, -1);

    // A range step takes its focus straight from the record's range. Undo asks for the pitch to be
    // shown too, redo does not.
    EXPECT_EQ (model.undoStep (true), (UndoFocus { 1.5f, 2.5f, true }));
    EXPECT_EQ (model.redoStep (true), (UndoFocus { 1.5f, 2.5f, false })) << "redo of a timeline scrolls only in time";
    // The record's new values are two ones, which read as a single range from 1 to 1. The working
    // copy must follow the committed one.
    EXPECT_EQ (model.getHarmonyTimelines()[0], (std::vector<TimeRange> { { 1.0f, 1.0f } }));
    EXPECT_EQ (model.getWorkingHarmonyTimelines()[0], model.getHarmonyTimelines()[0]);

    model.pushHistory ({ makeRecord (EditKind::notePitch, source, 40, 20) }, clip);
    // The focus of a note step is the time of its frames within the clip given to the push: frame
    // 40 to frame 60, that is the first frame plus 20 values.
    EXPECT_EQ (model.undoStep (true), (UndoFocus { placed->timeAtFrame (40), placed->timeAtFrame (60), true }));
    EXPECT_EQ (model.undoStep (false), UndoFocus {}) << "no focus without computeFocus";

    // Both steps were undone above, so two redos are needed to apply them again.
    model.redoStep (false);
    model.redoStep (false);

    const auto list = model.historyList();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].first, "Harmony Timeline");
    // The list gives the middle of the step's focus: 1.5 to 2.5 s yields 2.0.
    EXPECT_FLOAT_EQ (list[0].second, 2.0f);
    EXPECT_EQ (list[1].first, "Note Pitch");
    EXPECT_FLOAT_EQ (list[1].second, 0.5f * (placed->timeAtFrame (40) + placed->timeAtFrame (60)));

    const auto& times = model.findSource (source)->frameTimesBackup;
    auto timing = makeRecord (EditKind::timingChange, source, 10, 0);
    // Copies five real frame times, 10 to 14, as both old and new values. Undo and redo then write
    // back what is already there, whereas the zeros and ones of makeRecord would wreck the order
    // of the times.
    timing.oldValues.assign (times.begin() + 10, times.begin() + 15);
    timing.newValues = timing.oldValues;
    model.pushHistory ({ timing }, clip);
    EXPECT_FALSE (model.undoStep (true).withPitch) << "timing steps do not scroll to the pitch";
    model.redoStep (false);

    model.deleteClip (clip);
    // The steps stay in the list after their clip is deleted; only their time becomes -1.
    EXPECT_EQ (model.historyList()[1].second, -1.0f) << "no time without the clip in focus";
    EXPECT_EQ (model.historyList()[2].first, "Timing Change");
}

TEST_F (EditHistoryFixture, AudioTransferStepCutsAClipAndUndoJoinsItAgain)
{
    const auto source = addSource (2000);
    for (int i = 0; i < 4; ++i)
        addClip (source, 2.0 * i, 2.0 * i + 1.5);   // clips 0 to 3; clip 3 plays 6 to 7.5 s
    for (int i = 4; i < 7; ++i)
    {
        // Uses up ids 4 to 6 and parks the clips, so the next two clips get ids 7 and 8 as the
        // scenario below needs.
        addClip (source, 0.0, 0.1);
        const EditingSession::ScopedRenderLocks locks (&session);
        model.removeClip (i);                       // parked ids are not handed out again
    }

    // The transfer from 6.5 to 7 s cut clip 3 at 6.5 s; its remainder became clip 7, the
    // transferred recording clip 8; the one region became two.
    session.setProcessingRegions ({ 0.0f, 10.0f });

    auto* cut = model.findClip (3);
    // The record stores floats, so the old ends are narrowed before the clip is cut. The check
    // after undo compares with the narrowed value for the same reason.
    const float oldEnd = static_cast<float> (cut->end), oldSourceEnd = static_cast<float> (cut->sourceEnd);
    const auto remainder = addClip (source, 7.0, 7.5);
    const auto transferred = addClip (source, 6.5, 7.0);
    ASSERT_EQ (remainder, 7);
    ASSERT_EQ (transferred, 8);

    // Puts the cut into effect by hand: clip 3 now ends at 6.5 s, half a second into its source.
    // The end frame is derived from the ends and has to be updated after them.
    cut->end = 6.5;
    cut->sourceEnd = 0.5;
    cut->updateEndFrame();
    session.setProcessingRegions ({ 0.0f, 6.5f, 7.0f, 10.0f });

    EditRecord transfer;
    transfer.kind = EditKind::audioTransfer;
    transfer.rangeStart = 6.5f;
    transfer.rangeEnd = 7.0f;
    transfer.oldInts = { 3 };
    transfer.newInts = { 1, remainder };
    // From the fifth value on, both lists carry the processing regions in flat form: { 0, 10 }
    // before and { 0, 6.5, 7, 10 } after. The new values open with 6.5 and 0.5, the end and source
    // end just given to clip 3.
    transfer.oldValues = { 6.0f, 0.0f, oldEnd, oldSourceEnd, 0.0f, 10.0f };
    transfer.newValues = { 6.5f, 0.5f, 7.0f, 1.0f, 0.0f, 6.5f, 7.0f, 10.0f };
    // The record names clips 3 and 7 only; the transferred clip 8 comes in through the step's clip
    // argument.
    model.pushHistory ({ transfer }, transferred);
    const DocumentSnapshot afterTransfer (session);

    EXPECT_EQ (model.undoStep (true), (UndoFocus { 6.5f, 7.0f, true }));
    EXPECT_EQ (model.findClip (transferred), nullptr);
    EXPECT_EQ (model.findClip (remainder), nullptr);
    // The remainder is parked and not destroyed, which is what lets redo bring it back under the
    // same id.
    EXPECT_NE (model.findRemovedClip (remainder), nullptr);
    EXPECT_EQ (model.findClip (3)->end, static_cast<double> (oldEnd));
    EXPECT_EQ (session.processingRegionValues(), (std::vector<float> { 0.0f, 10.0f }));

    model.redoStep (true);
    EXPECT_NE (model.findClip (transferred), nullptr);
    EXPECT_NE (model.findClip (remainder), nullptr);
    EXPECT_EQ (model.findClip (3)->end, 6.5);
    // Redo must restore the whole document and not just the clips checked above, so it is compared
    // with the snapshot taken right after the push.
    EXPECT_EQ (DocumentSnapshot (session).differenceTo (afterTransfer), juce::String());

}

TEST_F (EditHistoryFixture, DeleteNotesStepsRestoreTheRegionsOfTheirFirstAndLastRecords)
{
    const auto source = addSource (2000);
    const auto trimmed = addClip (source, 0.0, 4.0);
    const auto removed = addClip (source, 5.0, 8.0);
    const auto cutOff = addClip (source, 3.0, 4.0);   // cut off the trimmed clip by the step

    session.setProcessingRegions ({ 0.0f, 8.0f });

    auto first = makeRecord (EditKind::deleteNotes, trimmed, 0, 0);
    first.oldInts = { 1 };
    first.newInts = { cutOff };
    // The first four values are the clip's bounds, 4.0 before and 2.0 after, and the rest are the
    // regions. The regions after this record, { 0, 2, 3, 8 }, are the ones before the second, so
    // the two records form a chain.
    first.oldValues = { 0.0f, 0.0f, 4.0f, 4.0f, 0.0f, 8.0f };
    first.newValues = { 0.0f, 0.0f, 2.0f, 2.0f, 0.0f, 2.0f, 3.0f, 8.0f };

    auto second = makeRecord (EditKind::deleteNotes, removed, 0, 0);
    // Here 0 goes with a clip that is removed whole, where the first record has 1 for a clip that
    // is only trimmed; the bounds are left as zeros.
    second.oldInts = { 0 };
    second.oldValues = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 3.0f, 8.0f };
    second.newValues = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 3.0f, 5.0f };

    // What the note deletion did before pushing.
    {
        const EditingSession::ScopedRenderLocks locks (&session);
        auto* clip = model.findClip (trimmed);
        clip->end = 2.0;
        clip->sourceEnd = 2.0;
        clip->updateEndFrame();
        model.removeClip (removed);
    }
    // Skips the four bounds to reach the regions, here { 0, 2, 3, 5 }. The size check keeps the
    // start from passing the end of a shorter list, which would mean no regions.
    session.setProcessingRegions (second.newValues.size() > 4 ? std::vector<float> (second.newValues.begin() + 4, second.newValues.end())
                                                              : std::vector<float>());
    model.pushHistory ({ first, second }, -1);

    model.undoStep (true);
    // Undo has to end on the first record's old regions. Stopping at the second's would leave { 0,
    // 2, 3, 8 }.
    EXPECT_EQ (session.processingRegionValues(), (std::vector<float> { 0.0f, 8.0f })) << "the regions before the first change";
    EXPECT_EQ (model.findClip (trimmed)->end, 4.0);
    EXPECT_NE (model.findClip (removed), nullptr);
    EXPECT_EQ (model.findClip (cutOff), nullptr);

    model.redoStep (true);
    // Going forward, the second record's new regions have the last word.
    EXPECT_EQ (session.processingRegionValues(), (std::vector<float> { 0.0f, 2.0f, 3.0f, 5.0f })) << "the regions after the last change";
    EXPECT_EQ (model.findClip (trimmed)->end, 2.0);
    EXPECT_EQ (model.findClip (removed), nullptr);
    EXPECT_NE (model.findClip (cutOff), nullptr);
}

TEST_F (EditHistoryFixture, UndoTakesBackSuccessiveRecordsOfOneSourceLastFirst)
{
    // Two successive changes of the same frames in one step: the second record's old values are
    // the first one's new values. Taking them back in stored order would stop halfway.
    const auto source = addSource();
    auto* data = model.findSource (source);
    // Taken before the edits, so it also holds the untouched edit counters and dirty range, and
    // undo has to restore those as well. The source is included although no clip plays it.
    const DocumentSnapshot before (session);

    // The edit changes the source at once and returns the record of it, so the second call starts
    // from the first one's result.
    const auto first = data->editNotePitch ({ 1 }, 2.0f, true);
    const auto second = data->editNotePitch ({ 1 }, -3.0f, true);
    ASSERT_EQ (second.oldValues, first.newValues);

    model.pushHistory ({ first, second }, -1);
    const DocumentSnapshot after (session);

    // The second round starts from what redo left behind, so a small drift in either direction
    // would show up.
    for (int round = 0; round < 2; ++round)
    {
        model.undoStep (false);
        EXPECT_EQ (DocumentSnapshot (session).differenceTo (before), juce::String());

        model.redoStep (false);
        EXPECT_EQ (DocumentSnapshot (session).differenceTo (after), juce::String());
    }
}
