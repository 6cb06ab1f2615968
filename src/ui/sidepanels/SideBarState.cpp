// The side bar's block of the editor state, and the MIDI reference controls it restores.

#include "SideBar.h"

#include "persistence/MidiReference.h"
#include "ui/editor/MainComponent.h"

// The controls hold the values, so they are read straight from them, and the tempo, signature and
// reference go out as the text on display. One toggle of a pair is enough: with beats false,
// applyVoiceState turns on timeToggle instead, and with chromatic false, scaleToggle.
VoiceStateValues SideBar::voiceStateValues() const
{
    VoiceStateValues v;
    v.beats = beatsToggle.getToggleState();
    v.followHostTempo = useDawTempoToggle.getToggleState();
    v.signatureText = beatValueLabel.getText();
    v.tempoText = tempoValueLabel.getText();
    v.gridId = gridComboBox.getSelectedId();
    v.chromatic = chromaticToggle.getToggleState();
    v.referenceText = referenceValueLabel.getText();
    v.scaleNoteId = scaleNoteComboBox.getSelectedId();
    v.scaleTypeId = scaleTypeComboBox.getSelectedId();
    v.detectedNote = detectedNote;
    v.detectedScale = detectedScale;
    v.detectedScales = detectedScales;
    v.doubleClickSnapId = doubleClickSnapComboBox.getSelectedId();
    v.mainVoice = owner.getSession().mainVoiceForState();
    v.reference = midiReferenceInfo();
    v.midiTrackId = midiTrackComboBox.getSelectedId();
    v.showMidiReference = showMidiReferenceToggle.getToggleState();
    v.transpose = transposeSlider.getValue();
    return v;
}

void SideBar::writeState (juce::OutputStream& output) const
{
    voiceStateValues().write (output);
}

// The stream is read into local values first, so a failed read returns false and leaves every
// control as it was.
bool SideBar::readState (juce::InputStream& input)
{
    VoiceStateValues values;

    if (! values.read (input))
        return false;

    applyVoiceState (values);
    return true;
}

// The controls are set without notification, so no listener acts on a half restored side bar. The
// calls at the end pass the scale and tempo on once every control holds its value.
void SideBar::applyVoiceState (const VoiceStateValues& s)
{
    (s.beats ? beatsToggle : timeToggle).setToggleState (true, juce::dontSendNotification);
    useDawTempoToggle.setToggleState (s.followHostTempo, juce::dontSendNotification);
    beatValueLabel.setText (s.signatureText, juce::dontSendNotification);
    tempoValueLabel.setText (s.tempoText, juce::dontSendNotification);
    gridComboBox.setSelectedId (s.gridId, juce::dontSendNotification);
    (s.chromatic ? chromaticToggle : scaleToggle).setToggleState (true, juce::dontSendNotification);
    referenceValueLabel.setText (s.referenceText, juce::dontSendNotification);
    // The restored text is brought into range before use, so 390 becomes 400, and in a project it
    // also becomes the shared RefFreq.
    applyReferenceFrequency (true);
    scaleNoteComboBox.setSelectedId (s.scaleNoteId, juce::dontSendNotification);
    scaleTypeComboBox.setSelectedId (s.scaleTypeId, juce::dontSendNotification);

    detectedNote = s.detectedNote;
    detectedScale = s.detectedScale;
    detectedScales = s.detectedScales;
    if (! detectedScales.empty())
        showDetectedScalesButton.setEnabled (true);

    doubleClickSnapComboBox.setSelectedId (s.doubleClickSnapId, juce::dontSendNotification);
    owner.getSession().applyStoredVoice (s);

    midiReferenceControls->refillTracks();
    showMidiReferenceToggle.setToggleState (s.showMidiReference, juce::dontSendNotification);
    transposeSlider.setValue (s.transpose, juce::dontSendNotification);

    applyScaleSettings (false, true);
    // No content change is reported for the restored tempo, but in a project the host choice is
    // written to the shared values, with tempo and signature too unless the host is followed.
    updateTempoControlsEnabled (false, true);
}

void SideBar::updateMidiReferenceControls()
{
    // The controls run the double-click snap choices themselves, before the commands hear of it.
    if (midiReferenceControls != nullptr)
        midiReferenceControls->update();
    else
        updateDoubleClickSnapChoices();
}

void SideBar::midiReferenceButtonClicked()
{
    midiReferenceControls->openButtonClicked();
}

void SideBar::midiReferenceImported()
{
    midiReferenceControls->referenceInstalled();
}

void SideBar::backgroundTrackButtonClicked()
{
    if (backgroundTrackControls != nullptr)
        backgroundTrackControls->openButtonClicked();
}

MidiReference& SideBar::midiReference() const
{
    return owner.getSession().getMidiReferenceData();
}

const MidiImportInfo& SideBar::midiReferenceInfo() const
{
    // Without a reference loaded yet, none is made just to be read.
    static const MidiImportInfo none;
    // Both results are references: the static one lasts as long as the program, the other one only
    // as long as the session keeps its MIDI reference.
    return owner.getSession().midiReference != nullptr ? owner.getSession().midiReference->getInfo() : none;
}
