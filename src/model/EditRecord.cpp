/*
 * Builds undo records by placing each kind's values in the shared flat fields of EditRecord, and
 * reads some of them back. The builders start from the empty record, so fields they do not set
 * keep their defaults until the caller fills them. The free functions work out the frames a record
 * covers and convert between flat values and time ranges.
 */
#include "EditRecord.h"

EditRecord EditRecord::curveEdit (EditKind kind, int32_t sourceId, int32_t firstFrame)
{
    EditRecord record;
    record.kind = kind;
    record.sourceId = sourceId;
    record.firstFrame = firstFrame;
    return record;
}

// Only the shift before the change is known here; rangeEnd stays 0 until setTimeShiftAfter. A
// counterEnd of -1 lets editCounterSpan derive the end from the number of values.
EditRecord EditRecord::timingChange (int32_t sourceId, int32_t noteIndex, int32_t firstFrame, int32_t counterEnd,
                                     float timeShiftBefore)
{
    auto record = curveEdit (EditKind::timingChange, sourceId, firstFrame);
    record.index = noteIndex;
    record.endFrame = counterEnd;
    record.rangeStart = timeShiftBefore;
    return record;
}

EditRecord EditRecord::noteSplit (int32_t sourceId, int32_t noteIndex, int32_t splitFrame)
{
    // The split frame is stored twice, as firstFrame and as endFrame, which is the one
    // splitFrame() returns.
    auto record = curveEdit (EditKind::noteSplit, sourceId, splitFrame);
    record.index = noteIndex;
    record.endFrame = splitFrame;
    return record;
}

EditRecord EditRecord::noteMerge (int32_t sourceId, int32_t noteIndex, int32_t meetingFrame)
{
    // A merge shares the split's layout, so only the kind is replaced.
    auto record = noteSplit (sourceId, noteIndex, meetingFrame);
    record.kind = EditKind::noteMerge;
    return record;
}

EditRecord EditRecord::harmonyTimeline (int32_t row, TimeRange edited, std::vector<float> before, std::vector<float> after)
{
    EditRecord record;
    record.kind = EditKind::harmonyTimeline;
    record.index = row;
    record.rangeStart = edited.start;
    record.rangeEnd = edited.end;
    record.oldValues = std::move (before);
    record.newValues = std::move (after);
    return record;
}

EditRecord EditRecord::audioTransfer (TimeRange transferred)
{
    EditRecord record;
    record.kind = EditKind::audioTransfer;
    record.rangeStart = transferred.start;
    record.rangeEnd = transferred.end;
    return record;
}

EditRecord EditRecord::deleteNotes (int32_t clipId)
{
    EditRecord record;
    record.kind = EditKind::deleteNotes;
    record.sourceId = clipId;   // the one kind that keys this field by clip
    return record;
}

EditRecord EditRecord::processingRegion (TimeRange cut, std::vector<float> regionsBefore)
{
    EditRecord record;
    record.kind = EditKind::processingRegion;
    record.rangeStart = cut.start;
    record.rangeEnd = cut.end;
    record.oldValues = std::move (regionsBefore);
    return record;
}

// A record whose oldInts is still empty counts as not trimmed.
bool EditRecord::clipWasTrimmed() const noexcept
{
    return ! oldInts.empty() && oldInts.front() == static_cast<int32_t> (DeletionResult::trimmed);
}

EditRecord::TransferAction EditRecord::transferAction (size_t position) const noexcept
{
    // Position 1 needs entries 2 and 3, so newInts must hold at least four. An incomplete pair
    // gives -1, which matches no enumerator; callers have to expect it.
    return static_cast<TransferAction> (2 * position + 1 < newInts.size() ? newInts[2 * position] : -1);
}

int32_t EditRecord::transferOtherClip (size_t position) const noexcept
{
    return 2 * position + 1 < newInts.size() ? newInts[2 * position + 1] : -1;
}

std::pair<int32_t, int32_t> editCounterSpan (const EditRecord& record) noexcept
{
    // With 300 values and three overtones this drops to 100 frames, so firstFrame 50 gives the
    // span [50, 150). An empty overtone list skips the division, which would otherwise be by zero.
    auto frames = static_cast<int32_t> (record.newValues.size());

    // Overtone records hold one block of values per listed overtone, all over the same frames.
    if (record.kind == EditKind::overtoneMagnitude && ! record.oldInts.empty())
        frames /= static_cast<int32_t> (record.oldInts.size());

    auto end = record.firstFrame + frames;

    if (record.kind == EditKind::timingChange && record.endFrame != -1)
        end = record.endFrame;

    return { record.firstFrame, end };
}

std::vector<TimeRange> toTimeRanges (const std::vector<float>& flatValues)
{
    std::vector<TimeRange> ranges;
    ranges.reserve (flatValues.size() / 2);

    // Testing i + 1 against the size, rather than i against size() - 1, avoids unsigned
    // wrap-around on an empty vector.
    for (size_t i = 0; i + 1 < flatValues.size(); i += 2)
        ranges.push_back ({ flatValues[i], flatValues[i + 1] });

    return ranges;
}

// Inverse of toTimeRanges: two ranges give four values, start before end.
std::vector<float> toFlatValues (const std::vector<TimeRange>& ranges)
{
    std::vector<float> values;
    values.reserve (2 * ranges.size());

    for (const auto& range : ranges)
    {
        values.push_back (range.start);
        values.push_back (range.end);
    }

    return values;
}
