#include "NoteNames.h"

const std::array<juce::String, semitonesPerOctave>& noteNameTable()
{
    static const std::array<juce::String, semitonesPerOctave> names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

juce::String midiNoteName (int32_t noteNumber)
{
    // Floor division and modulo, so that notes below 0 keep their names and octaves.
    const int32_t pitchClass = pitchClassOf (noteNumber);
    const int32_t octave = (noteNumber - pitchClass) / semitonesPerOctave - 1;
    return noteNameTable()[static_cast<size_t> (pitchClass)] + juce::String (octave);
}
