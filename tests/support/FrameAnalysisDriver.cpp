#include "FrameAnalysisDriver.h"

#include "analysis/FftLowPassFilter.h"

#include <algorithm>

namespace
{
    constexpr float lowPassEdgeHz = 1200.0f;   // the kernel's sinc factor: a 600 Hz pass band
}

void copyAnalysisBlock (const std::vector<float>& signal, int64_t position, int32_t blockSize, int32_t hop,
                        float* destination)
{
    const int64_t start = position - blockSize / 2 - hop / 2;
    const auto length = static_cast<int64_t> (signal.size());

    for (int32_t i = 0; i < blockSize; ++i)
    {
        const int64_t s = start + i;
        destination[i] = (s >= 0 && s < length) ? signal[static_cast<size_t> (s)] : 0.0f;
    }
}

std::unique_ptr<PitchFrameAnalyser> analyseSignal (const std::vector<float>& signal, double analysisRate)
{
    const auto sizes = AnalysisFrameSizes::forRate (analysisRate);
    const int32_t n = sizes.frameSize, hop = sizes.hop;

    auto analyser = std::make_unique<PitchFrameAnalyser> (sizes);
    FftLowPassFilter filter (lowPassEdgeHz / static_cast<float> (analysisRate), n, hop);
    std::vector<float> filterInput (static_cast<size_t> (n)), lowPassed (filterInput.size()), raw (filterInput.size());

    const int32_t ahead = filter.getBlocksPerFrame() * hop;

    for (int32_t b = 0; b < filter.getBlocksPerFrame(); ++b)
    {
        copyAnalysisBlock (signal, int64_t (b) * hop, n, hop, filterInput.data());
        filter.pushBlock (filterInput.data());
    }

    const auto length = static_cast<int64_t> (signal.size());

    for (int64_t k = 0; k * hop < length; ++k)
    {
        copyAnalysisBlock (signal, k * hop + ahead, n, hop, filterInput.data());
        filter.pushBlock (filterInput.data());
        filter.readOutput (lowPassed.data());
        copyAnalysisBlock (signal, k * hop, n, hop, raw.data());
        analyser->analyseFrame (raw.data(), lowPassed.data());
    }

    return analyser;
}
