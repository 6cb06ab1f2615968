#pragma once

#include <cstddef>
#include <functional>

/** Work over the indices [first, end) of a larger range. */
using RangeWork = std::function<void (size_t first, size_t end)>;

/** Runs work over [0, count) as contiguous ranges, perhaps on several threads at once, and returns
    when all are done. Callers hand it only work whose result does not depend on how the indices
    are split: each index writes its own outputs. An empty executor runs one range on the caller. */
using RangeExecutor = std::function<void (size_t count, const RangeWork& work)>;

inline void runRanges (const RangeExecutor& executor, size_t count, const RangeWork& work)
{
    if (executor)
        executor (count, work);
    else if (count > 0)
        work (0, count);
}
