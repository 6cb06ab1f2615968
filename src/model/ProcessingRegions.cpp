/*
 * Maintains the working and committed region lists and the edits that lead from one to the other.
 * Removing and adding change the working list, restore its start order and copy it whole over the
 * committed one, so a working list set earlier is committed along with the next edit. The public
 * methods take regionLock; the private helpers rely on their caller holding it.
 */
#include "ProcessingRegions.h"

#include "model/EditRecord.h"

#include <algorithm>

namespace
{
    constexpr float shortestRegion = 0.05f;   // seconds; shorter leftovers of a cut are dropped

    void sortByStart (std::vector<TimeRange>& regions)
    {
        std::stable_sort (regions.begin(), regions.end(), [] (const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    }

    void cut (std::vector<TimeRange>& regions, float a, float b)
    {
        // Walks backwards so that erasing does not shift the regions still to be visited;
        // remainders appended on the way lie behind the index and need no second cut.
        for (auto i = regions.size(); i-- > 0;)
        {
            auto& region = regions[i];

            // A region that only touches the cut has no overlap and stays whole.
            if (! (std::min (b, region.end) > std::max (a, region.start)))
                continue;

            if (a <= region.start && b >= region.end)
            {
                regions.erase (regions.begin() + static_cast<std::ptrdiff_t> (i));
            }
            else if (a > region.start && b < region.end)
            {
                // Cutting 2 to 3 out of 1 to 5 leaves 1 to 2 and appends 3 to 5. The region is
                // shortened before the append, which may reallocate the vector and invalidate the
                // reference.
                const TimeRange rest { b, region.end };
                region.end = a;
                regions.push_back (rest);
            }
            else if (a > region.start)
            {
                region.end = a;
            }
            else
            {
                region.start = b;
            }
        }

        // Checks the whole list, so a short region that the cut never reached is dropped as well.
        for (auto i = regions.size(); i-- > 0;)
            if (regions[i].end - regions[i].start < shortestRegion)
                regions.erase (regions.begin() + static_cast<std::ptrdiff_t> (i));
    }
}

void ProcessingRegions::set (const std::vector<float>& flatRanges)
{
    // The conversion runs before the lock is taken, which keeps the time under it short.
    auto ranges = toTimeRanges (flatRanges);
    const juce::ScopedLock lock (regionLock);
    committedRegions = ranges;
    workingRegions = std::move (ranges);
}

std::vector<float> ProcessingRegions::committedValues() const
{
    const juce::ScopedLock lock (regionLock);
    return toFlatValues (committedRegions);
}

std::vector<float> ProcessingRegions::remove (float start, float end)
{
    const juce::ScopedLock lock (regionLock);
    // Must be read before commit() overwrites the committed list.
    auto before = toFlatValues (committedRegions);
    cut (workingRegions, start, end);
    sortByStart (workingRegions);
    commit();
    return before;
}

void ProcessingRegions::add (float start, float end)
{
    const juce::ScopedLock lock (regionLock);
    workingRegions.push_back ({ start, end });
    sortByStart (workingRegions);
    mergeWorking();
    commit();
}

void ProcessingRegions::merge()
{
    const juce::ScopedLock lock (regionLock);
    mergeWorking();
}

void ProcessingRegions::setWorking (std::vector<TimeRange> regions)
{
    const juce::ScopedLock lock (regionLock);
    workingRegions = std::move (regions);
}

std::vector<TimeRange> ProcessingRegions::working() const
{
    const juce::ScopedLock lock (regionLock);
    return workingRegions;
}

std::vector<TimeRange> ProcessingRegions::committed() const
{
    const juce::ScopedLock lock (regionLock);
    return committedRegions;
}

void ProcessingRegions::mergeWorking()
{
    auto& regions = workingRegions;

    const auto touches = [] (const TimeRange& a, const TimeRange& b)
    {
        // Equality counts as touching: 1 to 2 and 2 to 3 become 1 to 3.
        return std::min (a.end, b.end) >= std::max (a.start, b.start);
    };

    // Neighbours are compared, so the list must be in start order first.
    sortByStart (regions);

    // With 0 to 10, 2 to 3 and 5 to 6, the last two stay apart at first; then 0 to 10 absorbs 2 to
    // 3 and, in the inner loop, 5 to 6.
    for (auto i = regions.size(); i-- > 1;)
    {
        // A union can reach past the range after it as well: join on while it touches.
        while (i < regions.size() && touches (regions[i - 1], regions[i]))
        {
            auto& earlier = regions[i - 1];
            const auto& later = regions[i];
            earlier = { std::min (earlier.start, later.start), std::max (earlier.end, later.end) };
            regions.erase (regions.begin() + static_cast<std::ptrdiff_t> (i));
        }
    }

    sortByStart (regions);
}

void ProcessingRegions::commit()
{
    committedRegions = workingRegions;
}
