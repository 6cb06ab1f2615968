#pragma once

#include <cstdint>
#include <vector>

/** Where the pitch leaves the earlier of two adjacent notes and settles on the later one. */
struct PitchSettlePoints
{
    int32_t transitionStart = 0;   // first frame of the pitch transition
    int32_t transitionEnd = 0;     // last frame of the pitch transition
    int32_t previousRangeEnd = 0;  // end of the stretch whose pitch belongs to the earlier note
    int32_t nextRangeStart = 0;    // start of the stretch whose pitch belongs to the later note

    bool operator== (const PitchSettlePoints& other) const noexcept
    {
        return transitionStart == other.transitionStart && transitionEnd == other.transitionEnd
            && previousRangeEnd == other.previousRangeEnd && nextRangeStart == other.nextRangeStart;
    }
};

/** The one pitch that represents the note range [first, end): the median pitch of its louder voiced
    frames, with fallbacks (neighbouring frames, the voiced frame nearest the centre of
    [searchFirst, searchLast]) so that a value is always returned. */
float estimateNotePitch (int32_t first, int32_t end, int32_t searchFirst, int32_t searchLast,
                         const std::vector<float>& pitch, const std::vector<float>& level,
                         const std::vector<bool>& voiced);

/** Settle points around boundary (the first frame of the later note); before and after are the two
    notes' lengths in frames, 0 meaning no limit on that side. */
PitchSettlePoints findPitchSettlePoints (const std::vector<float>& pitch, const std::vector<bool>& voiced,
                                         int32_t boundary, int32_t before, int32_t after);
