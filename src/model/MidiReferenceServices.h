#pragma once

#include <cstdint>
#include <vector>

/** One note of an imported MIDI reference. */
struct MidiReferenceNote
{
    float startTime = 0.0f;   // seconds from the start of the file
    float duration = 0.0f;    // seconds; 0.25 for a note without note-off
    int32_t noteNumber = 0;
    float velocity = 0.0f;    // 0 to 1
};

/** What automatic pitch correction reads of the MIDI reference that the editor's side bar holds.
    The side bar implements it and registers with its editor (MainComponent::midiReferenceServices).
    Called on the message thread; callers keep nothing beyond the call. */
class MidiReferenceServices
{
public:
    virtual ~MidiReferenceServices() = default;

    /** The reference notes of the chosen track (all notes of the file when none is chosen), in
        file order; empty when no reference is loaded. */
    virtual std::vector<MidiReferenceNote> selectedMidiReferenceTrack() const = 0;

    /** The "Transpose" value of the reference, semitones added to every reference note number. */
    virtual double midiReferenceTranspose() const = 0;
};
