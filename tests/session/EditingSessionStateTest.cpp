#include "support/AnalysisResultFixtures.h"
#include "support/ComponentLookup.h"

#include "persistence/MidiReference.h"
#include "session/EditingSession.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
    juce::MemoryBlock stateOf (EditingSession& session)
    {
        juce::MemoryOutputStream out;
        session.writeState (out);
        return out.getMemoryBlock();
    }

    /** The first byte at which two streams differ, or -1: a failure names where, not two pointers. */
    int64_t firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        const auto common = std::min (a.getSize(), b.getSize());
        for (size_t i = 0; i < common; ++i)
            if (a[i] != b[i])
                return static_cast<int64_t> (i);
        return a.getSize() == b.getSize() ? -1 : static_cast<int64_t> (common);
    }

    bool readInto (EditingSession& session, const juce::MemoryBlock& state)
    {
        juce::MemoryInputStream in (state, false);
        return session.readState (in);
    }

    /** The same small document in any session: one analysed source and a clip of it through the
        pending-clip path, so that it has a render state. */
    void addDocument (EditingSession& session)
    {
        const auto sourceId = session.addSourceFromResult (makeConstantResult (120, 44100.0, 220.0f, { 0, 60, 119 }),
                                                           nullptr, {}, {}, false);
        session.addPendingClip (nullptr, nullptr, 0.25, 0.75, 0.0, 0.5, 1.0, false, false, {}, false, "track",
                                sourceId, {});
        std::set<HostObject> applied;
        session.applyPendingClips (applied, true);
    }

    /** Every part of the side bar's and the harmony list's blocks set to something not default. */
    void setVoiceParts (EditingSession& session)
    {
        auto& v = session.voiceState;
        v.beats = false;
        v.followHostTempo = false;
        v.tempoText = "93.00";
        session.model.setTempo (93.0);   // the side bar shows the document's tempo
        v.gridId = 3;
        v.detectedNote = 2;
        v.detectedScale = 1;
        v.detectedScales = { { 2, 1, 0.75f }, { 9, 0, 0.5f } };
        v.midiTrackId = 1;
        v.showMidiReference = true;
        v.transpose = -12.0;

        MidiImportInfo reference;
        reference.fileName = "ref.mid";
        reference.tracks = { { "Lead", { { 0.5f, 0.25f, 64, 0.8f } } } };
        session.getMidiReferenceData().install (reference);

        session.renderParameters.setMainPitchShift (1.5);
        session.renderParameters.setMainPan (-40.0);

        VoiceSettings third;
        third.pitch = 7.0f;
        third.solo = true;
        session.renderParameters.publishVoiceSettings ({ VoiceSettings(), third });
        session.harmonyVoiceCount = 2;
    }
}

TEST (EditingSessionState, AHeadlessSessionRoundTripsItsStreamByteForByte)
{
    EditingSession writer;
    addDocument (writer);
    setVoiceParts (writer);
    writer.cycleEnabled = true;
    writer.stateValues.horizontalZoom = 310.0;
    const auto written = stateOf (writer);

    EditingSession reader;
    ASSERT_TRUE (readInto (reader, written));
    EXPECT_EQ (reader.model.getClips().size(), 1u);
    EXPECT_EQ (reader.trackRenderers.size(), 1u);
    EXPECT_DOUBLE_EQ (reader.renderParameters.mainVoiceValues().pitchShift, 1.5);
    EXPECT_DOUBLE_EQ (reader.renderParameters.mainVoiceValues().pan, -40.0);
    ASSERT_EQ (reader.renderParameters.voiceSettings()->size(), 2u);
    EXPECT_TRUE ((*reader.renderParameters.voiceSettings())[1].solo);
    ASSERT_NE (reader.midiReference, nullptr);
    EXPECT_EQ (reader.midiReference->getInfo().fileName, "ref.mid");
    EXPECT_EQ (reader.voiceState.tempoText, "93.00");

    // Only the identifier says who wrote a stream.
    reader.stateValues.projectIdentifier = writer.stateValues.projectIdentifier;
    EXPECT_EQ (firstDifference (stateOf (reader), written), -1);
}

TEST (EditingSessionState, AHeadlessSessionRefusesADamagedStreamAndKeepsNothingOfIt)
{
    EditingSession writer;
    addDocument (writer);
    setVoiceParts (writer);
    const auto written = stateOf (writer);

    // Cut inside the document, inside the side bar's block and inside the harmony voices.
    for (const auto keep : { written.getSize() / 3, written.getSize() - 160, written.getSize() - 20 })
    {
        SCOPED_TRACE (static_cast<int> (keep));
        EditingSession reader;
        const juce::MemoryBlock cut (written.getData(), keep);
        EXPECT_FALSE (readInto (reader, cut));
        EXPECT_TRUE (reader.stateValues.damaged.load());
        EXPECT_TRUE (reader.model.getClips().empty());
        EXPECT_TRUE (reader.trackRenderers.empty());
        EXPECT_EQ (reader.renderParameters.voiceSettings()->size(), 0u);
    }
}

TEST (EditingSessionState, AFreshHeadlessSessionWritesWhatAFreshEditorWrites)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    MainComponent editor;
    EditingSession session;
    addDocument (editor.getSession());
    addDocument (session);
    session.stateValues.projectIdentifier = editor.getSession().stateValues.projectIdentifier;

    const auto fromEditor = stateOf (editor.getSession());
    EXPECT_EQ (firstDifference (stateOf (session), fromEditor), -1) << fromEditor.getSize();

    // And an editor takes it over unchanged.
    MainComponent other;
    ASSERT_TRUE (readInto (other.getSession(), fromEditor));
    other.getSession().stateValues.projectIdentifier = editor.getSession().stateValues.projectIdentifier;
    EXPECT_EQ (firstDifference (stateOf (other.getSession()), fromEditor), -1);
}

TEST (EditingSessionState, AnEditorShowsWhatAHeadlessSessionWrote)
{
    EditingSession session;
    addDocument (session);
    setVoiceParts (session);
    const auto written = stateOf (session);

    const juce::ScopedJuceInitialiser_GUI gui;
    MainComponent editor;
    ASSERT_TRUE (readInto (editor.getSession(), written));

    auto& bar = *editor.sideBar;
    EXPECT_EQ (child<juce::Label> (bar, "tempoValueLabel").getText(), "93.00");
    EXPECT_EQ (child<juce::ComboBox> (bar, "gridComboBox").getSelectedId(), 3);
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "timeToggle").getToggleState());
    EXPECT_FALSE (child<juce::ToggleButton> (bar, "useDawTempoToggle").getToggleState());
    EXPECT_EQ (child<juce::ComboBox> (bar, "midiTrackComboBox").getSelectedId(), 1);
    EXPECT_DOUBLE_EQ (child<juce::Slider> (bar, "transposeSlider").getValue(), -12.0);
    EXPECT_EQ (editor.harmonizerPanel->getNumVoices(), 2);
    EXPECT_DOUBLE_EQ (editor.getSession().renderParameters.mainVoiceValues().pitchShift, 1.5);
    EXPECT_EQ (editor.getSession().model.getClips().size(), 1u);

    // What the editor shows is what it writes again.
    editor.getSession().stateValues.projectIdentifier = session.stateValues.projectIdentifier;
    EXPECT_EQ (firstDifference (stateOf (editor.getSession()), written), -1) << written.getSize();

}
