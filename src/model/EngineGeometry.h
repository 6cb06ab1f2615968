#pragma once

#include <cstdint>

/** The block and hop sizes that analysis, resynthesis and stored source data share, the source rate
    above which both double, how much audio the render-ahead keeps in a track's ring, and the rates
    (of files and of outputs) that hosts and devices use, which are all this system takes. */
struct EngineGeometry
{
    static constexpr int32_t blockSize = 4096;
    static constexpr int32_t hopSize = 256;
    static constexpr int32_t highRateBlockSize = 8192;   // sources above highRateThreshold
    static constexpr int32_t highRateHopSize = 512;
    static constexpr double highRateThreshold = 60000.0;
    static constexpr double ringTargetSeconds = 0.18;
    static constexpr double minSampleRate = 8000.0;
    static constexpr double maxSampleRate = 384000.0;

    static constexpr bool isSupportedRate (double rate) noexcept
    {
        return rate >= minSampleRate && rate <= maxSampleRate;   // false for NaN
    }
};
