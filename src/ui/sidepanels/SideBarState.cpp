// The side bar's block of the editor state, and the MIDI reference controls it restores.

#include "SideBar.h"

#include "model/ScaleDefinition.h"
#include "persistence/CheckedInputStream.h"
#include "persistence/MidiReference.h"
#include "persistence/StreamVectors.h"
#include "ui/editor/MainComponent.h"

#include <cmath>

namespace
{
    // The least bytes one stored item takes, so that a count never promises more than is left.
    constexpr int64_t candidateBytes = 12;
    constexpr int64_t trackBytes = 1 + 4;
    constexpr int64_t noteBytes = 16;

    constexpr int lastGridId = 5, lastNoteId = 13, lastDoubleClickSnapId = 3;
    constexpr int lowestMidiNote = 0, highestMidiNote = 127;

    bool isFinite (double value) noexcept { return std::isfinite (value); }

    struct StoredBlock
    {
        bool beats = true, followHost = true, chromatic = true, showMidiReference = false;
        juce::String beatText, tempoText, referenceText;
        int32_t gridId = 0, noteId = 0, scaleId = 0, detectedNote = 0, detectedScale = 0, snapId = 0, trackId = 0;
        std::vector<ScaleCandidate> candidates;
        float mainValues[4] {};
        MidiImportInfo reference;
        double transpose = 0.0;
    };

    bool validCandidate (const ScaleCandidate& c)
    {
        return c.tonic >= 0 && c.tonic < 12 && isValidScaleIndex (c.scaleIndex) && std::isfinite (c.score);
    }

    bool validNote (const MidiNote& note)
    {
        return std::isfinite (note.start) && std::isfinite (note.length) && std::isfinite (note.level)
               && note.pitch >= lowestMidiNote && note.pitch <= highestMidiNote;
    }

    /** Reads the block; false when it cannot be the block of a side bar. */
    bool readBlock (CheckedInputStream& in, StoredBlock& s)
    {
        bool refused = false;
        s.beats = in.readBool();
        s.followHost = in.readBool();
        s.beatText = in.readString();
        s.tempoText = in.readString();
        s.gridId = in.readInt();
        s.chromatic = in.readBool();
        s.referenceText = in.readString();
        s.noteId = in.readInt();
        s.scaleId = in.readInt();
        s.detectedNote = in.readInt();
        s.detectedScale = in.readInt();

        for (int32_t i = 0, n = readItemCount (in, candidateBytes, &refused); i < n && ! in.isDamaged(); ++i)
        {
            ScaleCandidate c;
            c.tonic = in.readInt();
            c.scaleIndex = in.readInt();
            c.score = in.readFloat();
            refused = refused || ! validCandidate (c);
            s.candidates.push_back (c);
        }

        s.snapId = in.readInt();
        for (auto& value : s.mainValues)
            value = in.readFloat();

        s.reference.fileName = in.readString();
        s.reference.tempo = in.readDouble();
        s.reference.numerator = in.readInt();
        s.reference.denominator = in.readInt();

        for (int32_t t = 0, tracks = readItemCount (in, trackBytes, &refused); t < tracks && ! in.isDamaged(); ++t)
        {
            auto& track = s.reference.tracks.emplace_back();
            track.name = in.readString();

            for (int32_t k = 0, notes = readItemCount (in, noteBytes, &refused); k < notes && ! in.isDamaged(); ++k)
            {
                MidiNote note;
                note.start = in.readFloat();
                note.length = in.readFloat();
                note.pitch = in.readInt();
                note.level = in.readFloat();
                refused = refused || ! validNote (note);
                track.notes.push_back (note);
            }
        }

        s.trackId = in.readInt();
        s.showMidiReference = in.readBool();
        s.transpose = in.readDouble();

        const auto scaleCount = static_cast<int32_t> (scaleDefinitions().size());
        const auto trackCount = static_cast<int32_t> (s.reference.tracks.size());
        const bool idsValid = s.gridId >= 0 && s.gridId <= lastGridId
                              && s.noteId >= 1 && s.noteId <= lastNoteId
                              && s.scaleId >= 1 && s.scaleId <= scaleCount + 1
                              && s.detectedNote >= -1 && s.detectedNote < 12
                              && s.detectedScale >= -1 && s.detectedScale < scaleCount
                              && s.snapId >= 0 && s.snapId <= lastDoubleClickSnapId
                              && s.trackId >= 0 && s.trackId <= trackCount;
        const bool valuesValid = isFinite (s.mainValues[0]) && isFinite (s.mainValues[1]) && isFinite (s.mainValues[2])
                                 && isFinite (s.mainValues[3]) && isFinite (s.reference.tempo) && isFinite (s.transpose);

        return ! refused && ! in.isDamaged() && idsValid && valuesValid;
    }
}

void SideBar::writeState (juce::OutputStream& output) const
{
    output.writeBool (beatsToggle.getToggleState());
    output.writeBool (useDawTempoToggle.getToggleState());
    output.writeString (beatValueLabel.getText());
    output.writeString (tempoValueLabel.getText());
    output.writeInt (gridComboBox.getSelectedId());
    output.writeBool (chromaticToggle.getToggleState());
    output.writeString (referenceValueLabel.getText());
    output.writeInt (scaleNoteComboBox.getSelectedId());
    output.writeInt (scaleTypeComboBox.getSelectedId());
    output.writeInt (detectedNote);
    output.writeInt (detectedScale);

    output.writeInt (static_cast<int> (detectedScales.size()));
    for (const auto& candidate : detectedScales)
    {
        output.writeInt (candidate.tonic);
        output.writeInt (candidate.scaleIndex);
        output.writeFloat (candidate.score);
    }

    output.writeInt (doubleClickSnapComboBox.getSelectedId());
    const auto voice = parameters.mainVoiceValues();
    for (const auto value : { voice.pitchShift, voice.formantShift, voice.volume, voice.pan })
        output.writeFloat (static_cast<float> (value));

    const auto& reference = midiReferenceInfo();
    output.writeString (reference.fileName);
    output.writeDouble (reference.tempo);
    output.writeInt (reference.numerator);
    output.writeInt (reference.denominator);

    output.writeInt (static_cast<int> (reference.tracks.size()));
    for (const auto& track : reference.tracks)
    {
        output.writeString (track.name);
        output.writeInt (static_cast<int> (track.notes.size()));

        for (const auto& note : track.notes)
        {
            output.writeFloat (note.start);
            output.writeFloat (note.length);
            output.writeInt (note.pitch);
            output.writeFloat (note.level);
        }
    }

    output.writeInt (midiTrackComboBox.getSelectedId());
    output.writeBool (showMidiReferenceToggle.getToggleState());
    output.writeDouble (transposeSlider.getValue());
}

bool SideBar::readState (juce::InputStream& input)
{
    CheckedInputStream checked (input);
    StoredBlock s;

    if (! readBlock (checked, s))
        return false;

    (s.beats ? beatsToggle : timeToggle).setToggleState (true, juce::dontSendNotification);
    useDawTempoToggle.setToggleState (s.followHost, juce::dontSendNotification);
    beatValueLabel.setText (s.beatText, juce::dontSendNotification);
    tempoValueLabel.setText (s.tempoText, juce::dontSendNotification);
    gridComboBox.setSelectedId (s.gridId, juce::dontSendNotification);
    (s.chromatic ? chromaticToggle : scaleToggle).setToggleState (true, juce::dontSendNotification);
    referenceValueLabel.setText (s.referenceText, juce::dontSendNotification);
    applyReferenceFrequency (true);
    scaleNoteComboBox.setSelectedId (s.noteId, juce::dontSendNotification);
    scaleTypeComboBox.setSelectedId (s.scaleId, juce::dontSendNotification);

    detectedNote = s.detectedNote;
    detectedScale = s.detectedScale;
    detectedScales = std::move (s.candidates);
    if (! detectedScales.empty())
        showDetectedScalesButton.setEnabled (true);

    doubleClickSnapComboBox.setSelectedId (s.snapId, juce::dontSendNotification);
    parameters.setMainPitchShift (s.mainValues[0]);
    parameters.setMainFormantShift (s.mainValues[1]);
    parameters.setMainVolume (s.mainValues[2]);
    parameters.setMainPan (s.mainValues[3]);

    // The path is not stored: a restored reference has none.
    auto& reference = midiReference();
    reference.install (std::move (s.reference));
    reference.setSelectedTrackId (s.trackId);
    reference.setShown (s.showMidiReference);
    reference.setTranspose (s.transpose);

    midiReferenceControls->refillTracks();
    showMidiReferenceToggle.setToggleState (s.showMidiReference, juce::dontSendNotification);
    transposeSlider.setValue (s.transpose, juce::dontSendNotification);

    applyScaleSettings (false, true);
    updateTempoControlsEnabled (false, true);
    return true;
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
    return owner.getMidiReferenceData();
}

const MidiImportInfo& SideBar::midiReferenceInfo() const
{
    // Without a reference loaded yet, none is made just to be read.
    static const MidiImportInfo none;
    return owner.midiReference != nullptr ? owner.midiReference->getInfo() : none;
}
