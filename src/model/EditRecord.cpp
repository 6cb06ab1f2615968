#include "EditRecord.h"

std::pair<int32_t, int32_t> editCounterSpan (const EditRecord& record) noexcept
{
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

    for (size_t i = 0; i + 1 < flatValues.size(); i += 2)
        ranges.push_back ({ flatValues[i], flatValues[i + 1] });

    return ranges;
}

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
