#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** One note of a MIDI reference track, in seconds. */
struct MidiNote
{
    float start = 0.0f;
    float duration = 0.0f;
    int32_t noteNumber = 0;
    float velocity = 0.0f;   // 0 to 1

    bool operator== (const MidiNote& other) const noexcept
    {
        return start == other.start && duration == other.duration && noteNumber == other.noteNumber
            && velocity == other.velocity;
    }
};

struct MidiTrack
{
    juce::String name;
    std::vector<MidiNote> notes;

    bool operator== (const MidiTrack& other) const noexcept { return name == other.name && notes == other.notes; }
};

/** A MIDI file read as a pitch reference. */
struct MidiImportInfo
{
    juce::String fileName;
    juce::String path;
    double tempo = 120.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    std::vector<MidiTrack> tracks;
};
