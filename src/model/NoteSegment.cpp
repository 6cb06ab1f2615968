#include "NoteSegment.h"

#include "analysis/SignalProcessing.h"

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

    return roundHalfAway (transitionShare * static_cast<float> (segmentLength));
}

void separateCrossedTransitions (NoteSegment& segment) noexcept
{
    const int32_t c = crossedTransitionLength (segment.end - segment.start);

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
