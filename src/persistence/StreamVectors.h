#pragma once

#include "model/Note.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The vector encodings of every stored format: an int32 count, then the elements little-endian
// (bools one byte each, notes as first frame, end frame, pitch and their two flags).
//
// Readers append to the vector. A count larger than what the stream still holds ends the vector
// without reading past the data: with a known length the count is refused at once (the vector
// stays unchanged); with an unknown length the reader stops where the stream runs dry.

void writeFloatVector (const std::vector<float>& values, juce::OutputStream& output);
void writeIntVector (const std::vector<int32_t>& values, juce::OutputStream& output);
void writeBoolVector (const std::vector<bool>& values, juce::OutputStream& output);
void writeNoteVector (const std::vector<Note>& notes, juce::OutputStream& output);

void readFloatVector (std::vector<float>& values, juce::InputStream& input);
void readIntVector (std::vector<int32_t>& values, juce::InputStream& input);
void readBoolVector (std::vector<bool>& values, juce::InputStream& input);
void readNoteVector (std::vector<Note>& notes, juce::InputStream& input);
