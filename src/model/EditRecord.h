#pragma once

#include <cstdint>
#include <vector>

/** Kinds of undoable change; the model's editKindNames hold their display names. */
namespace EditKind
{
    constexpr int32_t firstKind = 0;
    constexpr int32_t kindCount = 28;
    constexpr int32_t none = 28;   // the empty record
}

/** One undoable change with the values before and after it. The defaults are the empty record,
    from which every producer starts. */
struct EditRecord
{
    int32_t kind = EditKind::none;
    int32_t sourceId = 0;          // the changed source; the changed clip for Delete Notes; 0 when none
    float unusedValue = 0.0f;      // left at 0 by every producer
    int32_t index = 0;             // harmony voice row or note index
    int32_t firstFrame = 0;        // entry i of the value vectors belongs to frame firstFrame + i
    int32_t endFrame = -1;
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
    bool temporary = false;        // made on the temporary note
    std::vector<float> oldValues;
    std::vector<float> newValues;
    std::vector<int32_t> oldInts;
    std::vector<int32_t> newInts;
};
