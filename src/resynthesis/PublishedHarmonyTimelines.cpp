/*
 * Swaps whole sets of harmony rows through one snapshot and answers row queries on whichever set
 * the caller passes in.
 */
#include "PublishedHarmonyTimelines.h"

std::shared_ptr<const PublishedHarmonyTimelines::Rows> PublishedHarmonyTimelines::current() const
{
    return published.load();
}

void PublishedHarmonyTimelines::publish (Rows rows)
{
    published.store (std::move (rows));
}

bool PublishedHarmonyTimelines::rowContains (const Rows& rows, size_t row, double time) noexcept
{
    if (row >= rows.size())
        return false;

    // Tries the ranges until one matches, so the answer does not depend on their order.
    for (const auto& range : rows[row])
        if (static_cast<double> (range.start) <= time && time <= static_cast<double> (range.end))
            return true;

    return false;
}

bool PublishedHarmonyTimelines::rowIsEmpty (const Rows& rows, size_t row) noexcept
{
    return row >= rows.size() || rows[row].empty();
}
