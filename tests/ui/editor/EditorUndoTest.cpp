#include "EditorFixture.h"

#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"

#include <cmath>

namespace
{
    class EditorUndo : public EditorFixture {};

    /** An Audio Transfer step as the transfer makes it: the new clip is its focus; no clip was
        changed and no region recorded. */
    void pushTransferStep (DocumentModel& model, int32_t clipId, float start, float end)
    {
        // The record carries just the kind and the time range; the clip id in the history entry
        // ties the step to its clip.
        EditRecord record;
        record.kind = EditKind::audioTransfer;
        record.rangeStart = start;
        record.rangeEnd = end;
        model.appendHistoryEntry ({ clipId, { record } });
    }
}

TEST_F (EditorUndo, ThreeStepsFocusOnlyTheLastAndRefreshOnce)
{
    const auto source = addSource();
    const auto clip = addClip (source, 1.0, 4.0);
    const auto before = editor.getSession().model.findSource (source)->pitch.values();

    // Each edit changes the same note and adds a history step. The index counts from 0, so three
    // steps put it at 2, and -1 means that all are undone.
    for (float semitones : { 1.0f, 2.0f, -0.5f })
        editor.getSession().model.editSelectedNotesPitch ({ { source, { 1 } } }, semitones, true, clip);

    ASSERT_EQ (editor.getSession().model.getHistoryIndex(), 2);
    // Drops the calls made by the edits themselves, so that what follows belongs to the undo.
    panel.calls.clear();
    const auto menuRefreshes = editor.getCommandStatusChangeCount();

    editor.undo (3);

    EXPECT_EQ (editor.getSession().model.getHistoryIndex(), -1);
    EXPECT_EQ (editor.getSession().model.findSource (source)->pitch.values(), before);

    // Keeps the calls that begin with "undo", in order; rfind from position 0 matches at the start
    // of the text only.
    std::vector<std::string> steps;
    for (const auto& call : panel.calls)
        if (call.rfind ("undo", 0) == 0)
            steps.push_back (call);

    EXPECT_EQ (steps, (std::vector<std::string> { "undo", "undo", "undo last" }));
    ASSERT_EQ (panel.scrolledTo.size(), 1u) << "only the last step scrolls";
    // The clip starts at 1 s, so the scroll target must be a time in the song and not one counted
    // from the source's start.
    EXPECT_GE (panel.scrolledTo.front().startTime, 1.0f);
    EXPECT_EQ (panel.count ("rebuildDisplayLists"), 1);
    EXPECT_EQ (panel.count ("setViewOrderButtonVisible"), 1);
    EXPECT_EQ (panel.count ("repaintPanel"), 1);
    EXPECT_GT (editor.getCommandStatusChangeCount(), menuRefreshes);
    EXPECT_EQ (panel.calls.back(), "repaintPanel") << "the refresh comes after every step";

    panel.calls.clear();
    editor.redo (3);
    EXPECT_EQ (editor.getSession().model.getHistoryIndex(), 2);
    EXPECT_EQ (panel.count ("redo last"), 1);
    EXPECT_EQ (panel.count ("rebuildDisplayLists"), 1);
}

TEST_F (EditorUndo, EmptyHistoryStillRefreshes)
{
    for (const bool backwards : { true, false })
    {
        // Cleared for each direction, otherwise redo would be counted together with undo.
        panel.calls.clear();
        const auto menuRefreshes = editor.getCommandStatusChangeCount();

        if (backwards)
            editor.undo (1);
        else
            editor.redo (1);

        EXPECT_EQ (panel.count ("rebuildDisplayLists"), 1);
        EXPECT_EQ (panel.count ("setViewOrderButtonVisible"), 1);
        EXPECT_FALSE (panel.buttonShown);
        // With no step to take, the command status still changes exactly once.
        EXPECT_EQ (editor.getCommandStatusChangeCount(), menuRefreshes + 1);
    }

    panel.calls.clear();
    editor.undo (0);
    EXPECT_EQ (panel.count ("rebuildDisplayLists"), 1) << "also for no step at all";
}

TEST_F (EditorUndo, TransferUndoParksItsRenderStateAndRedoRestoresIt)
{
    const auto source = addSource();
    const auto transferred = addClip (source, 2.0, 4.0);
    pushTransferStep (editor.getSession().model, transferred, 2.0f, 4.0f);
    panel.calls.clear();

    editor.undo (1);

    // Undo does not destroy the clip: the model moves it to its removed clips, and its render
    // state moves from the active to the parked map.
    EXPECT_EQ (editor.getSession().model.findClip (transferred), nullptr);
    EXPECT_NE (editor.getSession().model.findRemovedClip (transferred), nullptr);
    EXPECT_EQ (editor.getSession().trackRenderers.count (transferred), 0u);
    // Asserted because operator[] below would insert an empty entry for a missing id, and the
    // pointer taken from it would be null.
    ASSERT_EQ (editor.getSession().parkedTrackRenderers.count (transferred), 1u);
    EXPECT_EQ (panel.count ("cancelPendingEdit"), 1);
    EXPECT_EQ (panel.count ("clearNoteSelection"), 1);
    EXPECT_EQ (panel.count ("repaintTimeBar"), 1);
    EXPECT_EQ (panel.count ("validateCurrentClip"), 1);

    // Whatever the parked state held, redo gives it the clip's times again.
    auto* state = editor.getSession().parkedTrackRenderers[transferred].get();
    // A deliberately wrong start, so the check after redo passes only if the time is worked out
    // again from the clip. The pointer stays usable because the state is moved between the maps,
    // not rebuilt.
    state->startSample = 12345;
    panel.calls.clear();

    editor.redo (1);

    EXPECT_NE (editor.getSession().model.findClip (transferred), nullptr);
    EXPECT_EQ (editor.getSession().parkedTrackRenderers.count (transferred), 0u);
    ASSERT_EQ (editor.getSession().trackRenderers.count (transferred), 1u);
    EXPECT_EQ (editor.getSession().trackRenderers[transferred].get(), state) << "the same render state comes back";
    // The clip's start of 2 s in samples, rounded to the nearest: 88200 at a rate of 44100 Hz.
    EXPECT_EQ (state->startSample, static_cast<int32_t> (std::lround (2.0 * state->sampleRate)));
    EXPECT_EQ (panel.count ("cancelPendingEdit"), 0) << "redo keeps the pending edit and the selection";
    EXPECT_EQ (panel.count ("clearNoteSelection"), 0);
    EXPECT_EQ (panel.count ("repaintTimeBar"), 1);
}

TEST_F (EditorUndo, MainParametersAndVoicesFollowTheirSteps)
{
    EditRecord pitchShift;
    pitchShift.kind = EditKind::mainPitchShift;
    // For a parameter step the range holds values, not times: the start is the value before the
    // step, -2, which undo restores, and the end is the one after it, 3, which redo sets.
    pitchShift.rangeStart = -2.0f;
    pitchShift.rangeEnd = 3.0f;
    editor.getSession().model.appendHistoryEntry ({ -1, { pitchShift } });

    EditRecord pan;
    pan.kind = EditKind::harmonyVoicePan;
    // The index names the voice the step belongs to, here the first.
    pan.index = 0;
    pan.rangeStart = -40.0f;
    pan.rangeEnd = 25.0f;
    editor.getSession().model.appendHistoryEntry ({ -1, { pan } });
    // The pan step needs a voice to act on. Added with false, it makes no history entry, so the
    // two steps undone below are the pan and the pitch shift.
    editor.getHarmonizerPanel()->addVoice (false);

    // Voice steps go to the editor's own harmony list, the main parameters to the side panels.
    editor.undo (2);
    EXPECT_EQ (editor.getHarmonizerPanel()->voiceSettings()->at (0).pan, -40.0f);
    EXPECT_EQ (editor.getSession().renderParameters.mainVoiceValues().pitchShift, -2.0);
    EXPECT_EQ (sidePanels.mainParameters.back(), std::make_pair (EditKind::mainPitchShift, -2.0));

    editor.redo (2);
    EXPECT_EQ (editor.getSession().renderParameters.mainVoiceValues().pitchShift, 3.0);
    EXPECT_EQ (sidePanels.mainParameters.back(), std::make_pair (EditKind::mainPitchShift, 3.0));
    EXPECT_EQ (editor.getHarmonizerPanel()->voiceSettings()->at (0).pan, 25.0f);
    EXPECT_EQ (editor.getHarmonizerPanel()->voiceSettings()->at (0).volume, 50.0f) << "only the step's value changes";

    // Added with true, the voice is a history step of its own, so a single undo takes it away
    // again.
    editor.getHarmonizerPanel()->addVoice (true);
    ASSERT_EQ (editor.getHarmonizerPanel()->getNumVoices(), 2);
    editor.undo (1);
    EXPECT_EQ (editor.getHarmonizerPanel()->getNumVoices(), 1);
    editor.redo (1);
    EXPECT_EQ (editor.getHarmonizerPanel()->getNumVoices(), 2) << "redo of a new voice adds a row";
}
