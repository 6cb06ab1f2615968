#pragma once

#include "model/EngineGeometry.h"

#include <cstdint>

/** Block, hop and period-search sizes of the pitch analysis at one analysis rate. Above 60 kHz every
    size doubles, so that frames and lags cover the same durations as at 44.1 or 48 kHz. */
struct AnalysisFrameSizes
{
    int32_t frameSize = EngineGeometry::blockSize;
    int32_t hop = EngineGeometry::hopSize;
    int32_t maxLag = 800;   // longest period searched, exclusive
    int32_t minLag = 50;    // shortest period kept as a candidate
    bool highRate = false;

    static constexpr AnalysisFrameSizes forRate (double analysisRate) noexcept
    {
        if (analysisRate > EngineGeometry::highRateThreshold)
            return { EngineGeometry::highRateBlockSize, EngineGeometry::highRateHopSize, 1600, 100, true };

        return {};
    }

    int32_t blocksPerFrame() const noexcept   { return frameSize / hop; }
};
