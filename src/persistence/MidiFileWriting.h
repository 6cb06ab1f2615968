#pragma once

#include "persistence/MidiImportInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The standard MIDI file of the info: format 1, one track, 960 ticks per quarter note, tempo and
    time signature at tick 0, then a note-on and a note-off per note on channel 1.
    Any thread. */
juce::MidiFile buildMidiFile (const MidiImportInfo& info);

/** Writes buildMidiFile (info) to a temporary file beside the target and replaces the target only
    when everything was written; false (and the old file kept) otherwise. */
bool writeMidiFile (const juce::File& target, const MidiImportInfo& info);
