#pragma once

#include "persistence/MidiImportInfo.h"

/** Reads the MIDI file at the path into info: its name and path, the first tempo and the first
    time signature of the file, and one track per file track with notes (unnamed ones become
    "Track 1", "Track 2", ...). True when the file could be read as a MIDI file; on false the
    info keeps its name, its path and what was read. Any thread. */
bool importMidiFile (const juce::String& path, MidiImportInfo& info);

/** The same on a stream (path and file name are left alone). */
bool importMidiStream (juce::InputStream& stream, MidiImportInfo& info);
