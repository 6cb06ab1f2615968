#pragma once

#include <cstdint>
#include <vector>

/** The nearest of the ascending, non-empty scale notes; the upper one when two are equally near.
    Pitches outside the notes snap to the lowest or the highest. */
float snapToScale (float pitch, const std::vector<int32_t>& scaleNotes);

/** The note numbers from lowestNote to highestNote (inclusive) whose pitch class belongs to the
    scale on the root, ascending. Root and scale number often come from stored data or a host, so
    a root outside 0...11 or an unknown scale number counts as no choice: empty. */
std::vector<int32_t> scaleNotesBetween (int32_t root, int32_t scaleIndex, int32_t lowestNote, int32_t highestNote);
