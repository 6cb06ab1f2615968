#pragma once

#include "model/EditRecord.h"

#include <cstdint>
#include <vector>

/** One undo step: the records of one user action, applied in stored order by undo and redo. */
struct HistoryEntry
{
    int32_t focusClipId = -1;      // the clip in focus when the step was recorded
    std::vector<EditRecord> records;
};
