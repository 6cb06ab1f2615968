// The editor's side of the state stream against a headless session's; the session's own cases
// are in tests/session/EditingSessionStateTest.cpp.

#include "support/ComponentLookup.h"
#include "support/SessionStreams.h"

#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

using namespace SessionStreams;

TEST (EditorSessionState, AFreshHeadlessSessionWritesWhatAFreshEditorWrites)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    MainComponent editor;
    EditingSession session;
    addDocument (editor.getSession());
    addDocument (session);
    // The identifier is part of the stream. Without this copy two otherwise equal states would
    // already differ there.
    session.stateValues.projectIdentifier = editor.getSession().stateValues.projectIdentifier;

    const auto fromEditor = stateOf (editor.getSession());
    // A result of -1 means that no differing byte was found; the printed size helps to place an
    // offset that is reported instead.
    EXPECT_EQ (firstDifference (stateOf (session), fromEditor), -1) << fromEditor.getSize();

    // And an editor takes it over unchanged.
    MainComponent other;
    ASSERT_TRUE (readInto (other.getSession(), fromEditor));
    // Copied only after the read, because a session refuses a stream that carries its own
    // identifier. Set earlier, it would make readState fail.
    other.getSession().stateValues.projectIdentifier = editor.getSession().stateValues.projectIdentifier;
    EXPECT_EQ (firstDifference (stateOf (other.getSession()), fromEditor), -1);
}

TEST (EditorSessionState, AnEditorShowsWhatAHeadlessSessionWrote)
{
    EditingSession session;
    addDocument (session);
    setVoiceParts (session);
    // The state is written before the JUCE initialiser below exists, so this also shows that a
    // session without a view can write its state without one.
    const auto written = stateOf (session);

    const juce::ScopedJuceInitialiser_GUI gui;
    MainComponent editor;
    ASSERT_TRUE (readInto (editor.getSession(), written));

    auto& bar = *editor.getSideBar();
    // The widgets are looked up by component name and must show what addDocument and setVoiceParts
    // put into the session. A renamed widget breaks these lookups, not the state stream.
    EXPECT_EQ (child<juce::Label> (bar, "tempoValueLabel").getText(), "93.00");
    EXPECT_EQ (child<juce::ComboBox> (bar, "gridComboBox").getSelectedId(), 3);
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "timeToggle").getToggleState());
    EXPECT_FALSE (child<juce::ToggleButton> (bar, "useDawTempoToggle").getToggleState());
    EXPECT_EQ (child<juce::ComboBox> (bar, "midiTrackComboBox").getSelectedId(), 1);
    EXPECT_DOUBLE_EQ (child<juce::Slider> (bar, "transposeSlider").getValue(), -12.0);
    EXPECT_EQ (editor.getHarmonizerPanel()->getNumVoices(), 2);
    EXPECT_DOUBLE_EQ (editor.getSession().renderParameters.mainVoiceValues().pitchShift, 1.5);
    EXPECT_EQ (editor.getSession().model.getClips().size(), 1u);

    // What the editor shows is what it writes again.
    editor.getSession().stateValues.projectIdentifier = session.stateValues.projectIdentifier;
    // Closes the circle from session to stream to editor to stream: a value that the widgets
    // rounded or replaced on loading would show up as a differing byte.
    EXPECT_EQ (firstDifference (stateOf (editor.getSession()), written), -1) << written.getSize();

}
