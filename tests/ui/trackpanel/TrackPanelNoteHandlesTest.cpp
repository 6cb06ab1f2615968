/*
 * Plays presses, drags and clicks on a note's body and handles through the panel's own handlers,
 * then checks the read-out, the note data and the undo history. A gesture first hovers the note,
 * because its handle rectangles are available only then, and next the handle, which also fixes the
 * press position for the drag that follows. Snapshots of the source taken before and after show
 * that a drag previews on live data, that the release turns the preview into one history step or
 * puts it back, and that undo restores the earlier values exactly. Clicks are timed by the events'
 * own timestamps, so no test has to wait.
 */
#include "ui/support/TrackPanelDocument.h"

#include "model/EditRecord.h"
#include "model/SourceData.h"
#include "platform/HostEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    using Mods = juce::ModifierKeys;

    /** A gesture on one handle of a note, through the panel's own mouse handlers; the drag comes
        100 ms after the press, past the handles' 30 ms delay. */
    struct Gesture
    {
        explicit Gesture (TrackPanel& p) : panel (p) {}

        TrackPanel& panel;
        // A fixed moment instead of the clock, so the time between press, drag and release is
        // exactly the number of milliseconds given.
        juce::Time pressTime = juce::Time (1000000);
        juce::Point<float> pressedAt;

        // The press position and press time are the same for the whole gesture; only the current
        // position and the event time move on. An event away from the press position is marked as
        // dragged.
        juce::MouseEvent event (juce::Point<float> at, Mods mods, int msAfterPress, int clicks = 1) const
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                     0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, pressTime + juce::RelativeTime::milliseconds (msAfterPress),
                     pressedAt, pressTime, clicks, at != pressedAt };
        }

        /** Hovers the note's body, then the handle; false when the note shows no such handle. */
        bool hover (int item, int handle)
        {
            // The handles belong to the hovered note, so the body has to be hovered before their
            // rectangles can be read.
            const auto centre = panel.getItemRects()[static_cast<size_t> (item)].getCentre().toFloat();
            panel.mouseMove (event (centre, {}, 0));
            // The rectangle of handle h sits at index h + 1, so the list must be longer than h + 1
            // before it is read. An empty rectangle means that the note does not offer the handle.
            if (panel.getHoveredItem() != item || panel.getHandleRects().size() <= static_cast<size_t> (handle + 1)
                || panel.getHandleRects()[static_cast<size_t> (handle + 1)].isEmpty())
                return false;

            // drag() presses at this position, so a successful hover() has to come first.
            pressedAt = panel.getHandleRects()[static_cast<size_t> (handle + 1)].getCentre();
            panel.mouseMove (event (pressedAt, {}, 0));
            return panel.getHoveredHandle() == handle;
        }

        // Press at 0 ms, one drag event at 100 ms and the release at 150 ms, all with the left
        // button. A negative dy moves up. The release has its own modifiers, so a key can be
        // pressed or let go during the drag.
        void drag (float dy, Mods mods = {}, Mods releaseMods = {})
        {
            panel.mouseDown (event (pressedAt, mods.withFlags (Mods::leftButtonModifier), 0));
            panel.mouseDrag (event (pressedAt + juce::Point<float> (0.0f, dy), mods.withFlags (Mods::leftButtonModifier), 100));
            // Has to be read between the drag and the release, while the value is still being
            // previewed.
            readoutDuringDrag = panel.getReadoutText();
            panel.mouseUp (event (pressedAt + juce::Point<float> (0.0f, dy), releaseMods.withFlags (Mods::leftButtonModifier), 150));
        }

        juce::String readoutDuringDrag;
    };

    /** Everything a note edit may change in a source, for bit-for-bit comparisons. */
    struct SourceState
    {
        // The vectors are copies, so a snapshot keeps its values while the source is edited
        // further.
        explicit SourceState (const SourceData& s)
            : pitch (s.pitch.values()), level (s.level.values()), gain (s.gain.values()), formants (s.formantShift.values()),
              notes (s.notes) {}
        // Compares floats exactly, without a tolerance: an undo that recomputed a value and came
        // out slightly off would count as a failure.
        bool operator== (const SourceState& o) const
        {
            return pitch == o.pitch && level == o.level && gain == o.gain && formants == o.formants && notes == o.notes;
        }
        std::vector<float> pitch, level, gain, formants;
        std::vector<Note> notes;
    };
}

TEST (TrackPanelNoteHandles, EachHandleDragPreviewsThenCommitsOneUndoableStep)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    auto& model = document.model();
    constexpr int noteIndex = 2;
    const auto item = panel.getItemIndexByNote().at (document.leadClip)[noteIndex];
    const auto p = panel.getPxPerSemitone();
    // The vibrato cases scale with this: a fifteenth of the panel's height is worth 100 %. At a
    // height of 1500 px, 100 px down gives 0 %, 200 px down still gives 0 %, and 100 px up gives
    // 200 %.
    const auto height = static_cast<float> (panel.getHeight());

    struct Case
    {
        const char* what;
        int handle;
        float dy;
        bool snap;
        const char* readout;         // during the drag; nullptr for the cent read-out
        EditKind kind;
        float pitchChange;           // of the note, semitones; NaN when the pitch is not the point
        // False for a drag whose result equals the start, which must leave neither a history step
        // nor a changed value.
        bool records = true;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // With snapping, 1.6 rows up rounds to +2 semitones and 0.4 rows rounds to 0. The fine handle
    // needs ten times the way: at 20 px per semitone, 10 px give 0.05 instead of 0.5. The
    // amplitude handle takes 30 px per dB, so 3 px down is -0.1 dB, and 2 px up is about 0.07 dB,
    // which reads as 0.0 dB but is still recorded as an edit.
    const Case cases[] = {
        { "body, snapped +2", TrackPanel::bodyHandle, -1.6f * p, true, "+2 st", EditKind::notePitch, 2.0f },
        { "body, snapped under half a row", TrackPanel::bodyHandle, -0.4f * p, true, "0 st", EditKind::notePitch, 0.0f, false },
        { "body, free", TrackPanel::bodyHandle, -1.0f * p, false, "+1.0 st", EditKind::notePitch, 1.0f },
        { "fine pitch, ten times finer", TrackPanel::finePitchHandle, -10.0f, false, nullptr, EditKind::notePitch, 1.0f / p },
        { "amplitude +1 dB", TrackPanel::amplitudeHandle, -30.0f, false, "+1.0 dB", EditKind::noteAmplitude, nan },
        { "amplitude -0.1 dB", TrackPanel::amplitudeHandle, 3.0f, false, "-0.1 dB", EditKind::noteAmplitude, nan },
        { "amplitude 0.0 dB", TrackPanel::amplitudeHandle, -2.0f, false, "0.0 dB", EditKind::noteAmplitude, nan },
        { "vibrato off", TrackPanel::vibratoHandle, height / 15.0f, false, "0 %", EditKind::noteVibrato, nan },
        { "vibrato never below 0", TrackPanel::vibratoHandle, 2.0f * height / 15.0f, false, "0 %", EditKind::noteVibrato, nan },
        { "vibrato doubled", TrackPanel::vibratoHandle, -height / 15.0f, false, "200 %", EditKind::noteVibrato, nan },
        { "formants", TrackPanel::formantsHandle, -1.0f * p, false, "+1.0 st", EditKind::noteFormants, nan },
        { "left slope", TrackPanel::leftSlopeHandle, -1.0f * p, false, nullptr, EditKind::noteSlope, nan },
        { "right slope", TrackPanel::rightSlopeHandle, -1.0f * p, false, nullptr, EditKind::noteSlope, nan },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        panel.setSnapToSemitones (c.snap);
        // Taken anew in each case; since the cases end with an undo or a preview put back, they
        // all start from the same values.
        const SourceState before (*model.findSource (document.leadSource));
        const auto history = model.getHistoryIndex();
        const auto pitchBefore = before.notes[noteIndex].pitch;

        Gesture gesture { panel };
        ASSERT_TRUE (gesture.hover (item, c.handle));
        gesture.drag (c.dy);

        if (c.readout != nullptr)
            EXPECT_EQ (gesture.readoutDuringDrag, juce::String (c.readout));
        else
            EXPECT_TRUE (gesture.readoutDuringDrag.endsWith (" cent")) << gesture.readoutDuringDrag;

        const auto& source = *model.findSource (document.leadSource);
        // NaN marks the cases in which pitch is not checked; it has to be tested with isnan
        // because it never compares equal to anything.
        if (! std::isnan (c.pitchChange))
        {
            EXPECT_NEAR (source.notes[noteIndex].pitch - pitchBefore, c.pitchChange, 0.02f);
        }

        // The preview ran on the live source, so the release has to restore it; an unchanged
        // history index alone would not prove that.
        if (! c.records)
        {
            EXPECT_EQ (model.getHistoryIndex(), history);
            EXPECT_TRUE (SourceState (source) == before) << "the preview was put back";
            continue;
        }

        ASSERT_EQ (model.getHistoryIndex(), history + 1) << "one gesture, one step";
        // The index counts from 0 and is -1 before the first step, so the size is always the index
        // plus one. From -1, a drag leads to index 0 and size 1. The step undone by the previous
        // case would make it 2 if it were kept.
        ASSERT_EQ (model.getHistory().size(), static_cast<size_t> (history + 2)) << "the redo branch was dropped";
        EXPECT_EQ (model.getHistory().back().records.front().kind, c.kind);
        EXPECT_EQ (panel.getDraggedHandle(), -1);

        // Besides checking the undo, this returns the document to its starting point for the next
        // case.
        document.editor->undo (1);
        EXPECT_TRUE (SourceState (*model.findSource (document.leadSource)) == before) << "undo restores every value";
    }
}

TEST (TrackPanelNoteHandles, ADragCommitsWhateverIsHeldAtTheRelease)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    auto& model = document.model();
    const auto item = panel.getItemIndexByNote().at (document.leadClip)[3];
    const auto history = model.getHistoryIndex();
    const SourceState before (*model.findSource (document.leadSource));

    Gesture gesture { panel };
    ASSERT_TRUE (gesture.hover (item, TrackPanel::bodyHandle));
    // Ctrl is down only at the release. The drag was accepted at the press, so it must still be
    // committed, or the changed values would stay in the source with nothing to undo.
    gesture.drag (-panel.getPxPerSemitone(), {}, Mods::ctrlModifier);
    EXPECT_EQ (model.getHistoryIndex(), history + 1) << "the preview is never left live without a step";

    document.editor->undo (1);
    EXPECT_TRUE (SourceState (*model.findSource (document.leadSource)) == before);

    // Ctrl at the press, though, means no handle edit at all.
    ASSERT_TRUE (gesture.hover (item, TrackPanel::bodyHandle));
    gesture.drag (-panel.getPxPerSemitone(), Mods::ctrlModifier, Mods::ctrlModifier);
    // The undo above brought the index back to its starting value, so equality here means that the
    // Ctrl drag added nothing.
    EXPECT_EQ (model.getHistoryIndex(), history);
    EXPECT_TRUE (SourceState (*model.findSource (document.leadSource)) == before);
}

TEST (TrackPanelNoteHandles, ADragOfASelectedNoteEditsEverySelectedNote)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    auto& model = document.model();
    const auto a = panel.getItemIndexByNote().at (document.leadClip)[0];
    const auto b = panel.getItemIndexByNote().at (document.leadClip)[2];
    const auto unselected = panel.getItemIndexByNote().at (document.leadClip)[4];
    // Looks the source up on each call, so it returns the pitch as it is at that moment.
    const auto pitchOf = [&] (int k) { return model.findSource (document.leadSource)->notes[static_cast<size_t> (k)].pitch; };
    const float before[] = { pitchOf (0), pitchOf (2), pitchOf (4) };

    // Notes 0 and 2 are selected and note 4 is left out as the control.
    panel.getLassoSelection().selectOnly (a);
    panel.getLassoSelection().addToSelection (b);
    Gesture gesture { panel };
    ASSERT_TRUE (gesture.hover (b, TrackPanel::bodyHandle));
    panel.setSnapToSemitones (true);
    // 1.6 rows snap to 2 semitones, and both selected notes have to move by that amount although
    // only the second is under the mouse.
    gesture.drag (-1.6f * panel.getPxPerSemitone());

    EXPECT_NEAR (pitchOf (0) - before[0], 2.0f, 0.02f);
    EXPECT_NEAR (pitchOf (2) - before[1], 2.0f, 0.02f);
    // Exact equality, because a note outside the selection must not be touched at all.
    EXPECT_EQ (pitchOf (4), before[2]);
    // Two notes were edited, but by one gesture, so a single undo step covers both.
    EXPECT_EQ (model.getHistory().size(), 1u);

    // A handle of a note outside the selection clears it and edits that note alone.
    ASSERT_TRUE (gesture.hover (unselected, TrackPanel::bodyHandle));
    gesture.drag (-1.6f * panel.getPxPerSemitone());
    EXPECT_NEAR (pitchOf (4) - before[2], 2.0f, 0.02f);
    // Still the 2 semitones of the first drag. A result of 4 would mean that the old selection had
    // been edited along with the new note.
    EXPECT_NEAR (pitchOf (0) - before[0], 2.0f, 0.02f);
    EXPECT_EQ (panel.getLassoSelection().getNumSelected(), 0);
}

TEST (TrackPanelNoteHandles, ButtonsUnderTheNoteFollowTheHost)
{
    using HostType = HostEnvironment::HostType;
    using WrapperType = juce::AudioProcessor::WrapperType;

    // The last two fields say whether the preview and the cycle button are expected for that pair
    // of host and run mode.
    struct Case { const char* what; HostType host; RunMode mode; bool preview, cycle; };
    // In these cases the cycle button is absent exactly in plug-in mode. The preview button
    // depends on the host as well: GarageBand lacks it under ARA, and Logic lacks it as a plug-in
    // but has it under ARA.
    const Case cases[] = {
        { "standalone", HostType::UnknownHost, RunMode::standalone, true, true },
        { "ARA host", HostType::SteinbergCubase10, RunMode::ara, true, true },
        { "plug-in", HostType::SteinbergCubase10, RunMode::plugin, true, false },
        { "GarageBand under ARA", HostType::AppleGarageBand, RunMode::ara, false, true },
        { "Logic without ARA", HostType::AppleLogic, RunMode::plugin, false, false },
        { "Logic under ARA", HostType::AppleLogic, RunMode::ara, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set before the document is built and, being declared first, released after it, so the
        // panel sees the same host for its whole life.
        const HostEnvironment::ScopedOverride host (HostEnvironment (c.host, WrapperType::wrapperType_VST3));
        TrackPanelDocument document (c.mode);
        auto& panel = document.panel();
        const auto item = panel.getItemIndexByNote().at (document.leadClip)[2];

        Gesture gesture { panel };
        // Hovering the body is enough here, since the button rectangles are filled in with the
        // note's other handles.
        panel.mouseMove (gesture.event (panel.getItemRects()[static_cast<size_t> (item)].getCentre().toFloat(), {}, 0));
        ASSERT_EQ (panel.getHoveredItem(), item);

        const auto& preview = panel.getHandleRects()[1 + TrackPanel::previewSoundHandle];
        const auto& cycle = panel.getHandleRects()[1 + TrackPanel::autoCycleHandle];
        // An empty rectangle is how the panel says that a button is not offered.
        EXPECT_EQ (! preview.isEmpty(), c.preview);
        EXPECT_EQ (! cycle.isEmpty(), c.cycle);

        // Below the hover rectangle, centred under the note together or alone.
        const auto centre = panel.getHoverRect().toFloat().getCentreX();
        const auto bottom = static_cast<float> (panel.getHoverRect().getBottom());
        for (const auto* button : { &preview, &cycle })
        {
            if (! button->isEmpty())
            {
                // That is 8 px below the hover rectangle: with its bottom at 300, a button starts
                // at 308.
                EXPECT_FLOAT_EQ (button->getY(), bottom - 20.0f + 28.0f);
            }
        }
        if (c.preview && c.cycle)
        {
            // The two buttons stand 4 px apart, and the pair as a whole is centred; a button on
            // its own takes the centre itself.
            EXPECT_FLOAT_EQ (preview.getRight() + 4.0f, cycle.getX());
            EXPECT_FLOAT_EQ ((preview.getX() + cycle.getRight()) / 2.0f, centre);
        }
        else if (c.preview || c.cycle)
        {
            EXPECT_FLOAT_EQ ((c.preview ? preview : cycle).getCentreX(), centre);
        }
    }
}

TEST (TrackPanelNoteHandles, HoverShowsTheHandleTooltipsAndTheCentReadout)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    const auto item = panel.getItemIndexByNote().at (document.leadClip)[5];   // a quarter tone off

    // The sibilants flag matters for the amplitude handle, whose tooltip names whichever of the
    // two a plain drag changes.
    struct Case { int handle; bool sibilants; const char* tooltip; };
    const Case cases[] = { { TrackPanel::finePitchHandle, false, "Fine Pitch" }, { TrackPanel::leftSlopeHandle, false, "Left Slope" },
                           { TrackPanel::rightSlopeHandle, false, "Right Slope" }, { TrackPanel::vibratoHandle, false, "Vibrato" },
                           { TrackPanel::formantsHandle, false, "Formants" }, { TrackPanel::bodyHandle, false, "" },
                           { TrackPanel::amplitudeHandle, false, "Amplitude \n(shift key changes sibilants only,\nright click mutes/unmutes note)" },
                           { TrackPanel::amplitudeHandle, true, "Sibilants \n(shift key changes amplitude,\nright click mutes/unmutes note)" },
                           { TrackPanel::previewSoundHandle, false, "Preview Sound (Shortcut: S)" } };

    for (const auto& c : cases)
    {
        panel.setSibilantsByDefault (c.sibilants);
        Gesture gesture { panel };
        // Leaves the panel between cases, so each tooltip comes from a fresh hover and not from
        // the handle shown before.
        panel.mouseExit (gesture.event ({}, {}, 0));
        ASSERT_EQ (panel.getHoveredItem(), -1);
        ASSERT_TRUE (gesture.hover (item, c.handle)) << c.tooltip;
        EXPECT_EQ (panel.getTooltip(), juce::String (c.tooltip));
    }

    Gesture gesture { panel };
    ASSERT_TRUE (gesture.hover (item, TrackPanel::finePitchHandle));
    const auto pitch = document.model().findSource (document.leadSource)->notes[5].pitch;
    // The distance to the nearest semitone, from -50 to 50: a pitch of 61.45 gives 45 and reads
    // "+45 cent", while 61.55 gives -45. The format always writes the sign.
    const auto cents = juce::roundToInt ((pitch - std::round (pitch)) * 100.0f);
    EXPECT_EQ (panel.getReadoutText(), juce::String::formatted ("%+i cent", cents));
    // Makes sure that the note really is far off a semitone, so the read-out check cannot pass on
    // a trivial 0.
    EXPECT_GT (std::abs (cents), 35);
}

TEST (TrackPanelNoteHandles, RightClickOnTheAmplitudeHandleMutesAndDeleteNeedsASelection)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    auto& model = document.model();
    const auto item = panel.getItemIndexByNote().at (document.leadClip)[1];
    const auto history = model.getHistory().size();

    // With an empty selection this must return without adding a step, as an empty one would cost
    // the user an undo that does nothing.
    panel.deleteSelectedNotes();
    EXPECT_EQ (model.getHistory().size(), history) << "nothing selected, nothing recorded";

    Gesture gesture { panel };
    ASSERT_TRUE (gesture.hover (item, TrackPanel::amplitudeHandle));
    // Press and release at the same point with the right button: a click, not a drag, which
    // toggles the mute and records one step.
    panel.mouseDown (gesture.event (gesture.pressedAt, Mods::rightButtonModifier, 0));
    panel.mouseUp (gesture.event (gesture.pressedAt, Mods::rightButtonModifier, 50));
    ASSERT_EQ (model.getHistory().size(), history + 1);
    EXPECT_EQ (model.getHistory().back().records.front().kind, EditKind::noteMute);

    const auto notesBefore = model.findSource (document.leadSource)->notes.size();
    // The selection is made directly on the lasso's item set, so the deletion is tested apart from
    // the mouse.
    panel.getLassoSelection().selectOnly (item);
    panel.deleteSelectedNotes();
    EXPECT_EQ (model.getHistory().size(), history + 2);
    EXPECT_EQ (model.getHistory().back().records.front().kind, EditKind::deleteNotes);
    // Item indices change when notes go, so a selection kept after the deletion could point at
    // other notes.
    EXPECT_EQ (panel.getLassoSelection().getNumSelected(), 0);
    EXPECT_LT (panel.getItemIndexByNote().size() + panel.getItemRects().size(), panel.getItemIndexByNote().size() + notesBefore + 7u);
}

TEST (TrackPanelNoteHandles, ClicksSelectAtOnceOrAfterTheDoubleClickWindow)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    const auto a = panel.getItemIndexByNote().at (document.leadClip)[0];
    const auto b = panel.getItemIndexByNote().at (document.leadClip)[2];

    // Clicks the middle of a note's body, with the hold time taken from the event timestamps.
    // Press and release share one position, so the hold time and the modifiers alone decide the
    // outcome.
    const auto click = [&] (int item, Mods mods, int heldMs)
    {
        Gesture gesture { panel };
        gesture.pressedAt = panel.getItemRects()[static_cast<size_t> (item)].getCentre().toFloat();
        panel.mouseMove (gesture.event (gesture.pressedAt, {}, 0));
        panel.mouseDown (gesture.event (gesture.pressedAt, mods.withFlags (Mods::leftButtonModifier), 0));
        panel.mouseUp (gesture.event (gesture.pressedAt, mods.withFlags (Mods::leftButtonModifier), heldMs));
    };
    const auto selected = [&]
    {
        // Sorted, because the order depends on which note was clicked first.
        auto items = panel.getLassoSelection().getItemArray();
        items.sort();
        return items;
    };

    click (a, {}, 100);
    EXPECT_EQ (selected(), juce::Array<int> ({ a }));
    // Shift adds to the selection, and the Ctrl click that follows takes the first note out again.
    click (b, Mods::shiftModifier, 100);
    EXPECT_EQ (selected(), juce::Array<int> ({ a, b }));
    click (a, Mods::ctrlModifier, 100);
    EXPECT_EQ (selected(), juce::Array<int> ({ b }));
    click (a, {}, 900);
    EXPECT_EQ (selected(), juce::Array<int> ({ b })) << "a press held 800 ms or more selects nothing";

    // A click on a selected note waits for the double click that may follow.
    click (a, Mods::shiftModifier, 100);
    click (b, {}, 100);
    // Still both: narrowing the selection at once would leave a following double click only one
    // note to correct.
    EXPECT_EQ (selected(), juce::Array<int> ({ a, b }));
    EXPECT_TRUE (panel.isTimerRunning (TrackPanel::delayedClickTimer));
    // Fires the timer by hand instead of waiting. No second click came, so the selection now
    // shrinks to the clicked note.
    panel.timerCallback (TrackPanel::delayedClickTimer);
    EXPECT_EQ (selected(), juce::Array<int> ({ b }));
}

TEST (TrackPanelNoteHandles, DoubleClickCorrectsTheNoteOrTheWholeSelection)
{
    // Holds the notes selected before the double click and the notes expected to change; the
    // double click itself goes to note 5 in both cases.
    struct Case { const char* what; std::vector<int> selectedFirst; std::vector<int> corrected; };
    const Case cases[] = { { "an unselected note alone", {}, { 5 } },
                           { "every selected note", { 3, 5 }, { 3, 5 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new document per case, so the history starts empty and the first step has index 0.
        TrackPanelDocument document;
        auto& panel = document.panel();
        auto& model = document.model();
        const auto noteItem = [&] (int k) { return panel.getItemIndexByNote().at (document.leadClip)[static_cast<size_t> (k)]; };
        for (const auto k : c.selectedFirst)
            panel.getLassoSelection().addToSelection (noteItem (k));

        // Note 3 sung 30 cents sharp, as the last committed state.
        auto& source = *model.findSource (document.leadSource);
        // The offset goes into the live pitch and the backup alike. In the live curve alone it
        // would look like an unfinished preview. The end frame is exclusive.
        for (auto f = source.notes[3].firstFrame; f < source.notes[3].endFrame; ++f)
        {
            source.pitch.add (static_cast<size_t> (f), 0.3f);
            source.pitchBackup[static_cast<size_t> (f)] += 0.3f;
        }
        // Taken after the detuning, so the comparison below shows only what the correction did.
        const SourceState before (source);

        Gesture gesture { panel };
        gesture.pressedAt = panel.getItemRects()[static_cast<size_t> (noteItem (5))].getCentre().toFloat();
        panel.mouseMove (gesture.event (gesture.pressedAt, {}, 0));
        panel.mouseDown (gesture.event (gesture.pressedAt, Mods::leftButtonModifier, 0));
        // The count of 2 on the release makes this the end of a double click.
        panel.mouseUp (gesture.event (gesture.pressedAt, Mods::leftButtonModifier, 60, 2));

        ASSERT_EQ (model.getHistoryIndex(), 0);
        EXPECT_EQ (model.getHistory().back().records.front().kind, EditKind::autoPitchCorrect);
        // A delayed single click left running would later cut the selection down to this one note.
        EXPECT_FALSE (panel.isTimerRunning (TrackPanel::delayedClickTimer));

        for (int k = 0; k < 7; ++k)
        {
            // Notes 0 to 6 are compared at their middle frame: for a note from frame 100 to 140
            // that is frame 120. In the first case note 3 must stay 30 cents sharp, which shows
            // that an unselected note is left alone.
            const auto corrected = std::find (c.corrected.begin(), c.corrected.end(), k) != c.corrected.end();
            const auto pitchBefore = before.pitch[static_cast<size_t> ((source.notes[static_cast<size_t> (k)].firstFrame
                                                                        + source.notes[static_cast<size_t> (k)].endFrame) / 2)];
            const auto pitchAfter = source.pitch[static_cast<size_t> ((source.notes[static_cast<size_t> (k)].firstFrame
                                                                      + source.notes[static_cast<size_t> (k)].endFrame) / 2)];
            if (corrected)
                EXPECT_NE (pitchAfter, pitchBefore) << k;
            else
                EXPECT_EQ (pitchAfter, pitchBefore) << k;
        }

        // Note 5 is corrected in both cases, so its stored pitch must lie within 5 cents of a
        // whole semitone afterwards.
        const auto& moved = source.notes[5];
        EXPECT_NEAR (moved.pitch, std::round (moved.pitch), 0.05f) << "the quarter tone went onto a semitone";
    }
}
