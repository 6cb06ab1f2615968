/*
 * Replaces a harmony row, committed and working alike, with one range from zero to the end of the
 * last clip, has it published and, on request, pushes an undo step.
 */
#include "DocumentModel.h"

#include "ui/editor/MainComponent.h"

void DocumentModel::expandHarmonyTimeline (int32_t row, bool record)
{
    if (row < 0 || row >= static_cast<int32_t> (harmonyTimelines.size()))
        return;

    const auto index = static_cast<size_t> (row);
    EditRecord step;

    if (record)
    {
        step.kind = EditKind::harmonyTimeline;
        step.index = row;
        step.rangeStart = -1.0f;
        step.rangeEnd = -1.0f;
        // Read before the row is overwritten, or undo would bring back the expanded row.
        step.oldValues = toFlatValues (harmonyTimelines[index]);
    }

    const std::vector<TimeRange> wholeArrangement { { 0.0f, lastClipEnd() } };
    harmonyTimelines[index] = wholeArrangement;

    if (index < workingHarmonyTimelines.size())
        workingHarmonyTimelines[index] = wholeArrangement;

    if (owner != nullptr)
        owner->publishHarmonyTimelines();

    if (record)
    {
        step.newValues = toFlatValues (wholeArrangement);
        pushHistory ({ step }, -1);
    }
}
