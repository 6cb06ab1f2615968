#pragma once

#include "model/Semitones.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** The twelve note names from "C" to "B". */
const std::array<juce::String, semitonesPerOctave>& noteNameTable();

/** Name and octave of a note number without separator: 60 is "C4", 69 "A4", 1 "C#-1". Negative
    numbers count on downwards (-1 is "B-2"). */
juce::String midiNoteName (int32_t noteNumber);
