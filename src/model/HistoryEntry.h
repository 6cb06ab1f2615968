#pragma once

#include "model/EditRecord.h"

#include <cstdint>
#include <vector>

/** One undo step: the records of one user action, in the order the action produced them. */
struct HistoryEntry
{
    int32_t focusClipId = -1;      // the clip in focus when the step was recorded
    std::vector<EditRecord> records;
};

/** What an undo or redo step asks the track panel to show. */
struct UndoFocus
{
    float startTime = -1.0f;       // seconds; -1 for none
    float endTime = -1.0f;
    bool withPitch = true;         // scroll vertically to the pitch as well

    bool operator== (const UndoFocus& other) const noexcept
    {
        return startTime == other.startTime && endTime == other.endTime && withPitch == other.withPitch;
    }
};
