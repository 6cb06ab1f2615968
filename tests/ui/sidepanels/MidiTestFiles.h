#pragma once

#include "persistence/MidiImportInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A MIDI file of two note tracks, the second named "Lead VOCAL", one note each. */
inline juce::File writeTwoTrackFile (const juce::File& file)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    for (const auto* name : { "Piano", "Lead VOCAL" })
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, name));
        track.addEvent (juce::MidiMessage::noteOn (1, 62, 0.5f), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, 62), 960);
        track.updateMatchedPairs();
        midi.addTrack (track);
    }
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

/** A loaded reference of "melody.mid" at 96 BPM in 3/4 with one track of one note. */
inline MidiImportInfo threeFourReference (const juce::String& trackName)
{
    MidiImportInfo reference;
    reference.fileName = "melody.mid";
    reference.tempo = 96.0;
    reference.numerator = 3;
    reference.denominator = 4;
    reference.tracks.push_back ({ trackName, { { 0.5f, 0.25f, 60, 0.8f } } });
    return reference;
}
