#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Where a note's transitions from and into its neighbours lie, and over which frames its pitch is
    measured. The attack is [start, attackEnd), the release [releaseStart, end). */
struct NoteSegment
{
    int32_t start = 0;            // first frame the note influences, at or before its first frame
    int32_t attackEnd = 0;
    int32_t releaseStart = 0;
    int32_t end = 0;              // end of the release, at or after the note's end frame
    int32_t pitchRangeStart = 0;
    int32_t pitchRangeEnd = 0;

    int32_t attackLength() const noexcept  { return attackEnd - start; }
    int32_t releaseLength() const noexcept { return end - releaseStart; }

    bool operator== (const NoteSegment& other) const noexcept
    {
        return start == other.start && attackEnd == other.attackEnd && releaseStart == other.releaseStart
            && end == other.end && pitchRangeStart == other.pitchRangeStart && pitchRangeEnd == other.pitchRangeEnd;
    }

    bool operator!= (const NoteSegment& other) const noexcept { return ! operator== (other); }
};

/** Frames given to each transition of a segment whose transitions cross: 0.4 of the segment,
    rounded, and never more than 10 frames. */
int32_t crossedTransitionLength (int32_t segmentLength) noexcept;

/** Gives crossing transitions and an inverted pitch range the standard length from each end. */
void separateCrossedTransitions (NoteSegment& segment) noexcept;

/** Repairs a segment in place so that start <= attackEnd <= releaseStart <= end and
    pitchRangeStart <= pitchRangeEnd. */
void normaliseNoteSegment (NoteSegment& segment) noexcept;

/** Segments stored in records as six int32 in field order; a first value of -1 marks a missing one. */
namespace SegmentValues
{
    constexpr size_t fieldCount = 6;
    constexpr int32_t missing = -1;

    void append (std::vector<int32_t>& values, const NoteSegment& segment);
    void appendMissing (std::vector<int32_t>& values);

    /** Whether the values hold a present segment at the position (counted in segments). */
    bool isPresent (const std::vector<int32_t>& values, size_t position) noexcept;

    NoteSegment read (const std::vector<int32_t>& values, size_t position) noexcept;
}
