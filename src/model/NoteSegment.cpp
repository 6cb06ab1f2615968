/*
 * Repairs the order of a segment's boundaries and converts segments to and from flat integer
 * records. Repair first widens the outer ends, then replaces crossed inner boundaries by a length
 * derived from those ends.
 */
#include "NoteSegment.h"

#include "dsp/SignalProcessing.h"

namespace
{
    constexpr int32_t longSegmentFrames = 24;
    constexpr int32_t longSegmentTransition = 10;
    constexpr float transitionShare = 0.4f;
}

int32_t crossedTransitionLength (int32_t segmentLength) noexcept
{
    if (segmentLength >= longSegmentFrames)
        return longSegmentTransition;

    // 23 frames give 9.2, so 9; two such transitions never exceed the segment.
    return roundHalfAway (transitionShare * static_cast<float> (segmentLength));
}

void separateCrossedTransitions (NoteSegment& segment) noexcept
{
    const int32_t c = crossedTransitionLength (segment.end - segment.start);

    // From 0 to 20, an attack end of 15 and a release start of 8 become 8 and 12. Equal boundaries
    // stay as they are.
    if (segment.attackEnd > segment.releaseStart)
    {
        segment.attackEnd = segment.start + c;
        segment.releaseStart = segment.end - c;
    }

    if (segment.pitchRangeStart > segment.pitchRangeEnd)
    {
        segment.pitchRangeStart = segment.start + c;
        segment.pitchRangeEnd = segment.end - c;
    }
}

void normaliseNoteSegment (NoteSegment& segment) noexcept
{
    if (segment.start > segment.attackEnd)
        segment.start = segment.attackEnd;

    if (segment.end < segment.releaseStart)
        segment.end = segment.releaseStart;

    separateCrossedTransitions (segment);
}

namespace SegmentValues
{
    void append (std::vector<int32_t>& values, const NoteSegment& s)
    {
        values.insert (values.end(), { s.start, s.attackEnd, s.releaseStart, s.end, s.pitchRangeStart, s.pitchRangeEnd });
    }

    void appendMissing (std::vector<int32_t>& values)
    {
        values.insert (values.end(), fieldCount, missing);
    }

    bool isPresent (const std::vector<int32_t>& values, size_t position) noexcept
    {
        const auto first = position * fieldCount;
        // A truncated record counts as missing too.
        return first + fieldCount <= values.size() && values[first] != missing;
    }

    NoteSegment read (const std::vector<int32_t>& values, size_t position) noexcept
    {
        // No bounds check here: call isPresent first. Position 2 reads values 12 to 17.
        const auto* v = values.data() + position * fieldCount;
        return { v[0], v[1], v[2], v[3], v[4], v[5] };
    }
}
