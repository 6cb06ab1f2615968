#pragma once

#include "model/DefaultTempo.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

/** One note of a MIDI export or import: timeline seconds, the note number and a 0..1 level
    (the note's amplitude when exported, velocity / 127 when imported). */
struct MidiNote
{
    float start = 0.0f;
    float length = 0.0f;
    int32_t pitch = 0;
    float level = 0.0f;

    bool operator== (const MidiNote& other) const noexcept
    {
        return start == other.start && length == other.length && pitch == other.pitch && level == other.level;
    }
};

/** One track of a MIDI file: its name and its notes in file order. */
struct MidiTrack
{
    juce::String name;
    std::vector<MidiNote> notes;

    bool operator== (const MidiTrack& other) const noexcept { return name == other.name && notes == other.notes; }
};

/** Tempo, time signature and tracks of a MIDI file, as the export writes and the import reads
    them. A plain value type: copies duplicate the tracks, moves take them over. */
struct MidiImportInfo
{
    static constexpr double defaultTempo = DefaultTempo::bpm;
    static constexpr int32_t defaultNumerator = 4;
    static constexpr int32_t defaultDenominator = 4;

    juce::String fileName;   // empty for an export
    juce::String path;       // empty for an export
    double tempo = defaultTempo;
    int32_t numerator = defaultNumerator;
    int32_t denominator = defaultDenominator;
    std::vector<MidiTrack> tracks;
    std::vector<std::array<uint8_t, 16>> reserved;   // carried with the reference, never filled
};
