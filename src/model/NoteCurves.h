#pragma once

#include "model/NoteSegment.h"

#include <vector>

/** The weights with which an edit of a note fades in over its attack and out over its release. */
struct NoteCurves
{
    std::vector<float> rise;   // attackLength() values, climbing from 0 towards 1
    std::vector<float> fall;   // releaseLength() values, falling from near 1 to exactly 0

    bool operator== (const NoteCurves& other) const { return rise == other.rise && fall == other.fall; }
};

/** The transition curves of a normalised segment: halves of a symmetric Hann window raised to 1.3. */
NoteCurves makeNoteCurves (const NoteSegment& segment);
