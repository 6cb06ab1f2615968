#include "SideBar.h"

#include "persistence/StreamVectors.h"

#include <cmath>

namespace
{
    constexpr int64_t detectedScaleBytes = 12;
    constexpr int64_t trackBytes = 1 + 4;
    constexpr int64_t noteBytes = 16;
}

void SideBar::writeState (juce::OutputStream& output) const
{
    const auto& c = controls;
    const auto main = mainVoiceValues();

    output.writeBool (c.beatsRuler);
    output.writeBool (c.followHostTempo);
    output.writeString (c.timeSignatureText);
    output.writeString (c.tempoText);
    output.writeInt (c.gridId);
    output.writeBool (c.chromatic);
    output.writeString (c.referenceText);
    output.writeInt (c.keyNoteId);
    output.writeInt (c.scaleId);
    output.writeInt (c.detectedNote);
    output.writeInt (c.detectedScale);

    output.writeInt (static_cast<int> (c.detectedScales.size()));
    for (const auto& scale : c.detectedScales)
    {
        output.writeInt (scale.keyNote);
        output.writeInt (scale.scaleIndex);
        output.writeFloat (scale.rating);
    }

    output.writeInt (c.doubleClickSnapId);
    output.writeFloat (static_cast<float> (main.pitchShift));
    output.writeFloat (static_cast<float> (main.formantShift));
    output.writeFloat (static_cast<float> (main.volume));
    output.writeFloat (static_cast<float> (main.pan));

    output.writeString (c.midiReference.fileName);
    output.writeDouble (c.midiReference.tempo);
    output.writeInt (c.midiReference.numerator);
    output.writeInt (c.midiReference.denominator);

    output.writeInt (static_cast<int> (c.midiReference.tracks.size()));
    for (const auto& track : c.midiReference.tracks)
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

    output.writeInt (c.midiTrackId);
    output.writeBool (c.showMidiReference);
    output.writeDouble (c.transpose);
}

bool SideBar::readState (juce::InputStream& input)
{
    bool refused = false;
    StoredControls c;

    c.beatsRuler = input.readBool();
    c.followHostTempo = input.readBool();
    c.timeSignatureText = input.readString();
    c.tempoText = input.readString();
    c.gridId = input.readInt();
    c.chromatic = input.readBool();
    c.referenceText = input.readString();
    c.keyNoteId = input.readInt();
    c.scaleId = input.readInt();
    c.detectedNote = input.readInt();
    c.detectedScale = input.readInt();

    for (int32_t i = 0, n = readItemCount (input, detectedScaleBytes, &refused); i < n && ! input.isExhausted(); ++i)
    {
        DetectedScale scale;
        scale.keyNote = input.readInt();
        scale.scaleIndex = input.readInt();
        scale.rating = input.readFloat();
        c.detectedScales.push_back (scale);
    }

    c.doubleClickSnapId = input.readInt();
    const auto pitchShift = input.readFloat();
    const auto formantShift = input.readFloat();
    const auto volume = input.readFloat();
    const auto pan = input.readFloat();

    c.midiReference.fileName = input.readString();
    c.midiReference.tempo = input.readDouble();
    c.midiReference.numerator = input.readInt();
    c.midiReference.denominator = input.readInt();

    for (int32_t t = 0, tracks = readItemCount (input, trackBytes, &refused); t < tracks && ! input.isExhausted(); ++t)
    {
        auto& track = c.midiReference.tracks.emplace_back();
        track.name = input.readString();

        for (int32_t k = 0, notes = readItemCount (input, noteBytes, &refused); k < notes && ! input.isExhausted(); ++k)
        {
            MidiNote note;
            note.start = input.readFloat();
            note.length = input.readFloat();
            note.pitch = input.readInt();
            note.level = input.readFloat();
            track.notes.push_back (note);
        }
    }

    c.midiTrackId = input.readInt();
    c.showMidiReference = input.readBool();
    c.transpose = input.readDouble();

    for (auto value : { pitchShift, formantShift, volume, pan })
        if (! std::isfinite (value))
            refused = true;

    if (refused)
        return false;

    controls = std::move (c);
    setMainPitchShift (pitchShift);
    setMainFormantShift (formantShift);
    setMainVolume (volume);
    setMainPan (pan);
    return true;
}
