#pragma once

#include "model/Note.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The vector encodings of every stored format: an int32 count, then the elements little-endian
// (bools one byte each, notes as first frame, end frame, pitch and their two flags).
//
// An int64 vector is a count of 2n followed by the low and high int32 halves of each value.
//
// Readers append to the vector (the int64 reader replaces it). A count larger than what the stream
// still holds ends the vector without reading past the data: with a known length the count is
// refused at once (the vector stays unchanged); with an unknown length the reader stops where the
// stream runs dry, never allocating ahead of what arrived. Negative counts read as 0.

void writeFloatVector (const std::vector<float>& values, juce::OutputStream& output);
void writeIntVector (const std::vector<int32_t>& values, juce::OutputStream& output);
void writeBoolVector (const std::vector<bool>& values, juce::OutputStream& output);
void writeInt64Vector (const std::vector<int64_t>& values, juce::OutputStream& output);
void writeNoteVector (const std::vector<Note>& notes, juce::OutputStream& output);

void readFloatVector (std::vector<float>& values, juce::InputStream& input);
void readIntVector (std::vector<int32_t>& values, juce::InputStream& input);
void readBoolVector (std::vector<bool>& values, juce::InputStream& input);
void readInt64Vector (std::vector<int64_t>& values, juce::InputStream& input);
void readNoteVector (std::vector<Note>& notes, juce::InputStream& input);

/** Reads the int32 count of a list whose items take at least minItemBytes each: negative counts
    give 0, and on a stream of known length no more than its rest can hold. Loops over the items
    must still stop when the stream runs dry (unknown lengths pass the count as it is). A count
    that had to be lowered sets refused, when given: only damaged data carries one. */
int32_t readItemCount (juce::InputStream& input, int64_t minItemBytes, bool* refused = nullptr);
