// The editor's MIDI reference import; reading MIDI files is tested in
// tests/persistence/MidiImportTest.cpp.

#include "persistence/MidiFileImport.h"
#include "persistence/MidiReference.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

TEST (EditorMidiReferenceImport, AFileThatIsNoMidiKeepsTheCurrentReference)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile notMidi (".mid");
    // Only the extension fits: the text neither starts with the MThd tag of a standard MIDI file
    // nor has it further on.
    ASSERT_TRUE (notMidi.getFile().replaceWithText ("RIFF but no music"));

    MainComponent editor;
    auto& session = editor.getSession();

    // Without a reference yet, a failed import leaves none and changes nothing.
    EXPECT_FALSE (editor.importMidiReference (notMidi.getFile().getFullPathName()));
    EXPECT_FALSE (session.isModified());
    // Compares the getter with the field, so it holds whether or not a reference object exists.
    EXPECT_EQ (session.getMidiReference(), session.midiReference.get());

    MidiImportInfo current;
    current.fileName = "take.mid";
    current.tempo = 96.0;
    current.tracks.push_back ({ "Vocal", { { 1.0f, 0.5f, 67, 0.5f } } });
    session.getMidiReferenceData().install (current);
    // Clears the flag after the setup, so that a set flag below can come only from the failed
    // import.
    session.setModified (false);

    EXPECT_FALSE (editor.importMidiReference (notMidi.getFile().getFullPathName()));
    EXPECT_FALSE (session.isModified());
    // Must be fatal, as the lines below dereference the pointer.
    ASSERT_NE (session.midiReference, nullptr);

    const auto& info = session.midiReference->getInfo();
    EXPECT_EQ (info.fileName, "take.mid");
    EXPECT_EQ (info.tempo, 96.0);
    EXPECT_EQ (info.tracks, current.tracks);
    // The one installed track has index 0 in the list, but its id is 1.
    EXPECT_EQ (session.midiReference->getSelectedTrackId(), 1);
    EXPECT_EQ (juce::String (MidiReference::readErrorText), "Could not read the midi file...");
}
