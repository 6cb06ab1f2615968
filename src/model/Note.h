#pragma once

#include <cstdint>
#include <map>
#include <set>

/** One note of a source: a frame range with a pitch. */
struct Note
{
    int32_t firstFrame = 0;
    int32_t endFrame = 0;        // the frame after the note's last frame
    float pitch = 0.0f;          // note number, on the scale of the pitch curve
    bool reservedFlagA = false;  // set on every analysed note; carried and stored only
    bool reservedFlagB = false;

    int32_t length() const noexcept { return endFrame - firstFrame; }

    bool operator== (const Note& other) const noexcept
    {
        return firstFrame == other.firstFrame && endFrame == other.endFrame && pitch == other.pitch
            && reservedFlagA == other.reservedFlagA && reservedFlagB == other.reservedFlagB;
    }

    bool operator!= (const Note& other) const noexcept { return ! operator== (other); }
};

/** Indices of notes of one source, ascending; -1 stands for the source's temporary note. */
using NoteIndexSet = std::set<int32_t>;

/** The index that addresses a source's temporary note in a note set. */
constexpr int32_t temporaryNoteIndex = -1;

/** Selected notes by source id; a set that holds the temporary note holds nothing else. */
using NoteSelection = std::map<int32_t, NoteIndexSet>;
