/*
 * Drives the MIDI reference widgets through MidiReferenceControls and checks the outcome in the
 * widgets themselves, in the session's reference data and in the snap toggle of the pitch
 * correction panel. Input comes from MIDI files written to temporary paths and read back by
 * importFile. Slider and toggle changes are sent synchronously, while button clicks and the error
 * box need the pending messages dispatched before they can be checked.
 */
#include "MidiTestFiles.h"

#include "ui/support/TrackPanelDocument.h"

#include "persistence/MidiFileWriting.h"
#include "persistence/MidiReference.h"
#include "ui/sidepanels/AutoPitchCorrectPanel.h"
#include "ui/sidepanels/MidiReferenceControls.h"

#include <gtest/gtest.h>

namespace
{
    /** The side bar's widgets of the group, as it would own them. */
    struct MidiGroup
    {
        // The controls work on the widgets declared below, and the callback stores what the tempo
        // button hands over, so a test can read it from applied.
        explicit MidiGroup (MainComponent& editor)
            : controls (editor, { nameLabel, openButton, trackLabel, trackComboBox, showToggle, transposeLabel, transposeSlider,
                                  tempoButton },
                        [this] (double tempo, const juce::String& signature) { applied.emplace_back (tempo, signature); })
        {
        }

        juce::Label nameLabel, trackLabel, transposeLabel;
        juce::TextButton openButton, tempoButton;
        juce::ComboBox trackComboBox;
        juce::ToggleButton showToggle { "Show Midi Reference" };
        juce::Slider transposeSlider;
        std::vector<std::pair<double, juce::String>> applied;
        // Declared last, so the widgets and applied exist before the controls receive them and are
        // destroyed after them.
        MidiReferenceControls controls;
    };

    /** An exported reference: 3/4 at 96 BPM with three notes. */
    MidiImportInfo exported()
    {
        MidiImportInfo info;
        info.tempo = 96.0;
        info.numerator = 3;
        info.denominator = 4;
        // Each note is start, duration, note number and a fourth value, 0.8 for the first. The
        // differing starts, lengths and pitches let a test notice swapped notes.
        info.tracks.push_back ({ "", { { 0.5f, 0.25f, 60, 0.8f }, { 1.0f, 0.5f, 64, 0.6f }, { 2.0f, 1.0f, 67, 1.0f } } });
        return info;
    }

    class MidiReferenceGroup : public ::testing::Test
    {
    protected:
        MidiReference& reference() const { return document.editor->getSession().getMidiReferenceData(); }

        // Must come before group, whose initialiser dereferences document.editor; on destruction
        // the group goes first.
        TrackPanelDocument document;
        MidiGroup group { *document.editor };
        // Each TemporaryFile picks its own path and deletes the file there when the fixture goes.
        juce::TemporaryFile exportFile { ".mid" }, twoTrackFile { ".mid" }, brokenFile { ".mid" };
    };
}

TEST_F (MidiReferenceGroup, BeforeAnyReferenceEverythingWaits)
{
    EXPECT_EQ (group.nameLabel.getText(), "-");
    EXPECT_EQ (group.openButton.getButtonText(), "Open");
    EXPECT_EQ (group.tempoButton.getButtonText(), "-");
    // The open button is left out of this list, since it is the way to load a first reference.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &group.trackComboBox, &group.showToggle, &group.transposeLabel,
                                                                        &group.transposeSlider, &group.tempoButton, &group.trackLabel })
        EXPECT_FALSE (c->isEnabled());
}

TEST_F (MidiReferenceGroup, AnExportedFileLoadsAndItsTempoAndNotesCarryOver)
{
    // The data makes a round trip, from exported() through the writer to the importer, so the
    // checks below cover both directions.
    ASSERT_TRUE (writeMidiFile (exportFile.getFile(), exported()));
    ASSERT_TRUE (group.controls.importFile (exportFile.getFile().getFullPathName()));

    EXPECT_EQ (group.nameLabel.getText(), exportFile.getFile().getFileName());
    EXPECT_EQ (group.nameLabel.getTooltip(), exportFile.getFile().getFullPathName());
    EXPECT_EQ (group.openButton.getButtonText(), "Remove");
    EXPECT_EQ (group.tempoButton.getButtonText(), "Use 3/4 Beat and 96.00 BPM");
    EXPECT_TRUE (group.tempoButton.isEnabled());
    EXPECT_TRUE (group.showToggle.getToggleState());
    // Item ids start at 1 because a JUCE combo box uses 0 for no selection; the single track at
    // index 0 therefore has id 1.
    EXPECT_EQ (group.trackComboBox.getNumItems(), 1);
    EXPECT_EQ (group.trackComboBox.getSelectedId(), 1);

    const auto notes = reference().selectedMidiReferenceTrack();
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[1].noteNumber, 64);
    // Times pass through whole MIDI ticks in the file, so they are compared within 0.001 and not
    // exactly.
    EXPECT_NEAR (notes[1].startTime, 1.0f, 1.0e-3f);
    EXPECT_NEAR (notes[2].duration, 1.0f, 1.0e-3f);

    // The correction panel may now snap to it; the tempo goes to the side bar's fields.
    EXPECT_TRUE (document.panel().getAutoPitchCorrectPanel()->snapToMidiToggle.isEnabled());
    // triggerClick() posts the click as a message, so applied stays empty until the messages are
    // dispatched.
    group.tempoButton.triggerClick();
    TrackPanelDocument::dispatchPendingMessages();
    ASSERT_EQ (group.applied.size(), 1u);
    EXPECT_EQ (group.applied.front(), std::make_pair (96.0, juce::String ("3/4")));

    // With the DAW's tempo the button waits and says why.
    group.controls.usesDawTempo = [] { return true; };
    // update() asks the function just swapped in again and sets the button's state and tooltip
    // from the answer.
    group.controls.update();
    EXPECT_FALSE (group.tempoButton.isEnabled());
    EXPECT_EQ (group.tempoButton.getTooltip(), MidiReferenceControls::dawTempoTooltip);
    EXPECT_EQ (group.tempoButton.getComponentID(), "alwaysToolTip");
    group.controls.usesDawTempo = [] { return false; };
    group.controls.update();
    EXPECT_TRUE (group.tempoButton.isEnabled());
}

TEST_F (MidiReferenceGroup, TheLastVocalTrackIsChosen)
{
    // "Piano" takes id 1 and "Lead VOCAL" id 2, so picking the first track by default would fail
    // here.
    ASSERT_TRUE (group.controls.importFile (writeTwoTrackFile (twoTrackFile.getFile()).getFullPathName()));
    ASSERT_EQ (group.trackComboBox.getNumItems(), 2);
    EXPECT_EQ (group.trackComboBox.getSelectedId(), 2);
    EXPECT_EQ (group.trackComboBox.getText(), "Lead VOCAL");
}

TEST_F (MidiReferenceGroup, AFailedImportKeepsTheReferenceAndRemoveResetsTheGroup)
{
    ASSERT_TRUE (writeMidiFile (exportFile.getFile(), exported()));
    ASSERT_TRUE (group.controls.importFile (exportFile.getFile().getFullPathName()));
    // The value reaches the reference within this call, so no dispatch is needed. Being non-zero,
    // it also gives the removal further down something to reset.
    group.transposeSlider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (reference().midiReferenceTranspose(), 5.0);

    brokenFile.getFile().replaceWithText ("not a midi file");
    // Counted before the import, so that one additional box is expected whatever the editor
    // already had open.
    const auto boxes = document.editor->getOpenMessageBoxes().size();
    EXPECT_FALSE (group.controls.importFile (brokenFile.getFile().getFullPathName()));
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_EQ (document.editor->getOpenMessageBoxes().size(), boxes + 1) << "Could not read the midi file...";
    EXPECT_EQ (group.nameLabel.getText(), exportFile.getFile().getFileName()) << "the reference the user had stays";
    EXPECT_EQ (reference().selectedMidiReferenceTrack().size(), 3u);

    // The same button opens and removes: with a reference loaded, this click clears it and the
    // label goes back to "Open".
    group.openButton.triggerClick();
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_EQ (group.nameLabel.getText(), "-");
    EXPECT_EQ (group.openButton.getButtonText(), "Open");
    EXPECT_FALSE (group.showToggle.getToggleState());
    EXPECT_EQ (group.trackComboBox.getNumItems(), 0);
    EXPECT_EQ (group.transposeSlider.getValue(), 0.0);
    EXPECT_EQ (reference().midiReferenceTranspose(), 0.0);
    EXPECT_TRUE (reference().selectedMidiReferenceTrack().empty());
    EXPECT_FALSE (document.panel().getAutoPitchCorrectPanel()->snapToMidiToggle.isEnabled());
}

TEST_F (MidiReferenceGroup, TransposingWhileHiddenLeavesTheSnapChoiceDisabled)
{
    ASSERT_TRUE (writeMidiFile (exportFile.getFile(), exported()));
    ASSERT_TRUE (group.controls.importFile (exportFile.getFile().getFullPathName()));
    auto& snap = document.panel().getAutoPitchCorrectPanel()->snapToMidiToggle;

    // The snap choice needs a reference that is both loaded and shown, so hiding it is enough to
    // disable the toggle.
    group.showToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (snap.isEnabled());
    // Transposing changes the reference while it is hidden; that change must not enable the snap
    // toggle again.
    group.transposeSlider.setValue (3.0, juce::sendNotificationSync);
    EXPECT_FALSE (snap.isEnabled());
    group.showToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (snap.isEnabled());
}
