// Time ranges widened outwards to the beat grid, for the beat and bar rows of the previews and
// the auto cycle.

#include "TrackPanel.h"

#include "ui/trackpanel/BeatGrid.h"

#include <algorithm>

namespace
{
    /** The entry nearest to the time, the later one on a tie; -1 outside the list. */
    int nearestIndex (const std::vector<float>& times, float t)
    {
        if (times.empty() || ! (t >= times.front() && t <= times.back()))
            return -1;

        const auto after = static_cast<size_t> (std::upper_bound (times.begin(), times.end(), t) - times.begin());
        if (after == 0)
            return 0;
        if (after == times.size())
            return static_cast<int> (after) - 1;
        return times[after] - t <= t - times[after - 1] ? static_cast<int> (after) : static_cast<int> (after) - 1;
    }
}

TimeRange TrackPanel::snapRangeToTimes (const std::vector<float>& times, float start, float end)
{
    auto d = nearestIndex (times, start);
    auto e = nearestIndex (times, end);
    if (d < 0 || e < 0)
        return {};

    // A line at most this far inside the range still counts as its edge.
    constexpr float tolerance = 0.03f;
    const auto last = static_cast<int> (times.size()) - 1;
    const auto at = [&times] (int i) { return times[static_cast<size_t> (i)]; };

    if (d > 0 && at (d) - start > tolerance)
        --d;
    if (e < last && end - at (e) > tolerance)
        ++e;

    // Never collapse: a range between two lines becomes the interval that holds it.
    if (d == e)
    {
        if (at (d) - start > end - at (e) && d > 0)
            --d;
        else if (e < last)
            ++e;
    }

    return { at (d), at (e) };
}

TimeRange TrackPanel::snapRangeToGrid (float start, float end, bool toBars) const
{
    const auto grid = getBeatGrid();
    return snapRangeToTimes (toBars ? grid.barTimes : grid.snapTimes, start, end);
}
