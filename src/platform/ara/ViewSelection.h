#pragma once

#include "platform/ara/ModelObjects.h"

#include <optional>
#include <vector>

namespace ara
{
    /** What the host's user selected: playback regions, region sequences and maybe a time range. */
    struct ViewSelection
    {
        std::vector<PlaybackRegion*> playbackRegions;
        std::vector<RegionSequence*> regionSequences;
        std::optional<ContentTimeRange> timeRange;

        /** The selected sequences, or without any, the sequences of the selected regions in region
            order, each once. */
        std::vector<RegionSequence*> effectiveRegionSequences() const;
    };
}
