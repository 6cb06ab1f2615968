/*
 * Derives the region sequences a selection refers to, from the chosen sequences or else from the
 * chosen regions.
 */
#include "platform/ara/ViewSelection.h"

#include <algorithm>

namespace ara
{
    std::vector<RegionSequence*> ViewSelection::effectiveRegionSequences() const
    {
        if (! regionSequences.empty())
            return regionSequences;

        std::vector<RegionSequence*> result;

        for (auto* region : playbackRegions)
        {
            auto* sequence = region != nullptr ? region->getRegionSequence() : nullptr;

            // The linear search drops repeats while keeping the order of first appearance.
            if (sequence != nullptr && std::find (result.begin(), result.end(), sequence) == result.end())
                result.push_back (sequence);
        }

        return result;
    }
}
