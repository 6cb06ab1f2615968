/*
 * Keeps at most one waiting entry per host region up to date, using the region pointer as the key.
 * Fields that are not passed in, such as the reader and the source id, keep their values.
 */
#include "PendingClipEntry.h"

#include <algorithm>

void PendingClipEntry::update (std::vector<PendingClipEntry>& pending, HostObject region, double start, double end,
                               double sourceStart, double sourceEnd, double stretch, bool fadeIn, bool fadeOut,
                               const juce::String& name)
{
    auto found = std::find_if (pending.begin(), pending.end(),
                               [region] (const PendingClipEntry& entry) { return entry.hostRegion == region; });

    if (found == pending.end())
    {
        pending.emplace_back();
        // Appending may reallocate the vector, so the iterator is taken afresh.
        found = std::prev (pending.end());
        found->hostRegion = region;
    }

    found->start = start;
    found->end = end;
    found->sourceStart = sourceStart;
    found->sourceEnd = sourceEnd;
    found->stretch = stretch;
    found->fadeIn = fadeIn;
    found->fadeOut = fadeOut;
    found->name = name;
}
