#include "MainComponent.h"

#include "model/EditRecord.h"
#include "ui/editor/TrackPanelServices.h"

#include <algorithm>

namespace
{
    constexpr float shortestRegion = 0.05f;   // seconds; shorter leftovers of a cut are dropped

    void sortByStart (std::vector<TimeRange>& regions)
    {
        std::stable_sort (regions.begin(), regions.end(), [] (const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    }
}

void MainComponent::removeProcessingRegion (float a, float b, bool record)
{
    EditRecord step;
    {
        const juce::ScopedLock lock (regionLock);

        if (record)
        {
            step.kind = EditKind::processingRegion;
            step.rangeStart = a;
            step.rangeEnd = b;
            step.oldValues = processingRegionValues();
        }

        auto& regions = editedProcessingRegions;

        for (auto i = regions.size(); i-- > 0;)
        {
            auto& region = regions[i];

            if (! (std::min (b, region.end) > std::max (a, region.start)))
                continue;

            if (a <= region.start && b >= region.end)
            {
                regions.erase (regions.begin() + static_cast<std::ptrdiff_t> (i));
            }
            else if (a > region.start && b < region.end)
            {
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

        for (auto i = regions.size(); i-- > 0;)
            if (regions[i].end - regions[i].start < shortestRegion)
                regions.erase (regions.begin() + static_cast<std::ptrdiff_t> (i));

        sortByStart (regions);
        processingRegions = regions;
    }

    if (record)
    {
        step.newValues = processingRegionValues();
        model.pushHistory ({ step }, -1);
    }

    if (trackPanelServices != nullptr)
        trackPanelServices->repaintTrackPanelAndTimeBar();
}

void MainComponent::addProcessingRegion (float start, float end)
{
    {
        const juce::ScopedLock lock (regionLock);
        editedProcessingRegions.push_back ({ start, end });
        sortByStart (editedProcessingRegions);
    }

    mergeProcessingRegions();

    {
        const juce::ScopedLock lock (regionLock);
        processingRegions = editedProcessingRegions;
    }

    if (trackPanelServices != nullptr)
        trackPanelServices->repaintTrackPanelAndTimeBar();
}

void MainComponent::mergeProcessingRegions()
{
    const juce::ScopedLock lock (regionLock);
    auto& regions = editedProcessingRegions;

    for (auto i = regions.size(); i-- > 1;)
    {
        auto& earlier = regions[i - 1];
        const auto& later = regions[i];

        if (std::min (earlier.end, later.end) >= std::max (earlier.start, later.start))
        {
            earlier = { std::min (earlier.start, later.start), std::max (earlier.end, later.end) };
            regions.erase (regions.begin() + static_cast<std::ptrdiff_t> (i));
        }
    }

    sortByStart (regions);
}
