#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

/** Nearest-entry searches over an ascending table of floats: a std::vector<float>, a FrameCurve or
    anything else with size() and operator[]. An exact tie takes the later index. */
namespace nearestIndexDetail
{
    /** Binary search over the brackets [table[m], table[m + 1]]; -1 when no bracket holds the value. */
    template <typename Table>
    int32_t searchBrackets (const Table& table, float value)
    {
        int32_t lo = 0;
        int32_t hi = static_cast<int32_t> (table.size()) - 2;

        while (lo <= hi)
        {
            const int32_t m = lo + (hi - lo) / 2;
            const float below = table[static_cast<size_t> (m)];
            const float above = table[static_cast<size_t> (m + 1)];

            if (below <= value && value <= above)
                return std::abs (above - value) <= std::abs (below - value) ? m + 1 : m;

            if (value < below)
                hi = m - 1;
            else
                lo = m + 1;
        }

        return -1;
    }
}

/** Index of the entry nearest to the value, clamped to the table; -1 for an empty table. */
template <typename Table>
int32_t nearestFrameIndex (const Table& table, float value)
{
    const auto count = static_cast<int32_t> (table.size());

    if (count == 0)
        return -1;

    if (const auto found = nearestIndexDetail::searchBrackets (table, value); found >= 0)
        return found;

    return value < table[0] ? 0 : count - 1;
}

/** Index of the entry nearest to the value, or -1 when the value lies outside the table. */
template <typename Table>
int32_t nearestIndexInRange (const Table& table, float value)
{
    return nearestIndexDetail::searchBrackets (table, value);
}
