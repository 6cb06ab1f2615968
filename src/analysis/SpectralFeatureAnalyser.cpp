#include "SpectralFeatureAnalyser.h"

#include "SignalProcessing.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

namespace
{
    constexpr int32_t baseSpectrumSize = 4096;
    constexpr int32_t baseBandSpectrumSize = 1024;
    constexpr int32_t baseEndBandBin = 100;
    constexpr float bandMagnitudeOffset = 0.5f;    // keeps the log of empty bins at 0 after the offset below
    constexpr float levelNormalisationGuard = 1e-7f;

    size_t index (int32_t i) noexcept   { return static_cast<size_t> (i); }

    /** Differences of neighbouring values, smoothed with mirrored ends. */
    std::vector<float> smoothedDifferences (const std::vector<float>& values, int32_t taps, float cutoff)
    {
        if (values.size() < 2)
            return {};

        std::vector<float> differences (values.size() - 1);

        for (size_t i = 0; i + 1 < values.size(); ++i)
            differences[i] = values[i + 1] - values[i];

        return convolveCurve (differences, makeLowPassKernel (taps, cutoff), false);
    }
}

SpectralFeatureAnalyser::SpectralFeatureAnalyser (int32_t rateMultiple)
    : spectrumSize (baseSpectrumSize * rateMultiple),
      bandSpectrumSize (baseBandSpectrumSize * rateMultiple),
      endBandBin (baseEndBandBin * rateMultiple),
      spectrumFft (spectrumSize, true),
      bandFft (bandSpectrumSize, true)
{
    assert (rateMultiple == 1 || rateMultiple == 2);

    spectrumWindow.resize (index (spectrumSize));
    fillHannWindow (spectrumSize, spectrumWindow.data());
    bandWindow.resize (index (bandSpectrumSize));
    fillHannWindow (bandSpectrumSize, bandWindow.data());

    for (auto* v : { &spectrumWindowed, &spectrumReal, &spectrumImag })
        v->resize (index (spectrumSize));

    for (auto* v : { &bandWindowed, &bandReal, &bandImag })
        v->resize (index (bandSpectrumSize));

    spectrumZeros.assign (index (spectrumSize), 0.0f);
    bandZeros.assign (index (bandSpectrumSize), 0.0f);
}

void SpectralFeatureAnalyser::transformCentre (const float* block, int32_t blockLength, const std::vector<float>& window,
                                               const ComplexFft& fft, std::vector<float>& windowed,
                                               const std::vector<float>& zeros, std::vector<float>& real,
                                               std::vector<float>& imag)
{
    const auto size = static_cast<int32_t> (window.size());
    const int32_t offset = blockLength / 2 - size / 2;

    // A block shorter than the window contributes what it has; the rest is silence.
    for (int32_t i = 0; i < size; ++i)
    {
        const int32_t s = offset + i;
        windowed[index (i)] = (s >= 0 && s < blockLength) ? window[index (i)] * block[s] : 0.0f;
    }

    fft.forward (windowed.data(), zeros.data(), real.data(), imag.data());
}

void SpectralFeatureAnalyser::addSpectrumFrame (const float* block, int32_t blockLength)
{
    transformCentre (block, blockLength, spectrumWindow, spectrumFft, spectrumWindowed, spectrumZeros,
                     spectrumReal, spectrumImag);

    spectrumFrames.push_back (spectrumFrameOf (spectrumReal.data(), spectrumImag.data()));
}

std::vector<float> SpectralFeatureAnalyser::spectrumFrameOf (const float* real, const float* imag)
{
    std::vector<float> frame;
    frame.reserve (index (endSpectrumBin - firstSpectrumBin));

    for (auto k = index (firstSpectrumBin); k < index (endSpectrumBin); ++k)
        frame.push_back (std::sqrt (real[k] * real[k] + imag[k] * imag[k]));

    return frame;
}

void SpectralFeatureAnalyser::appendSpectrumFrames (std::vector<std::vector<float>>& frames, size_t expected)
{
    spectrumFrames.reserve (std::max (expected, spectrumFrames.size() + frames.size()));
    spectrumFrames.insert (spectrumFrames.end(), std::make_move_iterator (frames.begin()),
                           std::make_move_iterator (frames.end()));
    frames.clear();
}

void SpectralFeatureAnalyser::addBandLevelFrame (const float* block, int32_t blockLength)
{
    transformCentre (block, blockLength, bandWindow, bandFft, bandWindowed, bandZeros, bandReal, bandImag);

    const float floor = std::log10 (bandMagnitudeOffset);
    float sum = 0.0f;

    for (auto k = index (firstBandBin); k < index (endBandBin); ++k)
    {
        const float magnitude = std::sqrt (bandReal[k] * bandReal[k] + bandImag[k] * bandImag[k]);
        sum += std::log10 (magnitude + bandMagnitudeOffset) - floor;
    }

    bandLevels.push_back (sum / static_cast<float> (endBandBin - firstBandBin));
}

void SpectralFeatureAnalyser::appendFrames (SpectralFeatureAnalyser& other)
{
    assert (other.spectrumSize == spectrumSize);

    spectrumFrames.insert (spectrumFrames.end(), std::make_move_iterator (other.spectrumFrames.begin()),
                           std::make_move_iterator (other.spectrumFrames.end()));
    bandLevels.insert (bandLevels.end(), other.bandLevels.begin(), other.bandLevels.end());
    other.spectrumFrames.clear();
    other.bandLevels.clear();
}

std::vector<float> SpectralFeatureAnalyser::computeResemblance (const RangeExecutor& executor) const
{
    const auto frames = spectrumFrames.size();
    std::vector<float> best (frames, 0.0f);

    runRanges (executor, frames, [&] (size_t first, size_t end)
    {
        for (size_t i = first; i < end; ++i)
        {
            const auto last = std::min (i + index (noveltyFar) - 1, frames - 1);

            // Starting from 0, a negative correlation never lowers the resemblance.
            for (auto j = i + index (noveltyNear); j <= last; ++j)
                best[i] = std::max (best[i], pearsonCorrelation (spectrumFrames[i], spectrumFrames[j]));
        }
    });

    return best;
}

std::vector<float> SpectralFeatureAnalyser::computeNoveltyCurve (const RangeExecutor& executor) const
{
    return smoothedDifferences (computeResemblance (executor), noveltySmoothingTaps, noveltySmoothingCutoff);
}

std::vector<float> SpectralFeatureAnalyser::computeLevelCurve()
{
    if (bandLevels.empty())
        return {};

    const float divisor = *std::max_element (bandLevels.begin(), bandLevels.end()) + levelNormalisationGuard;

    for (auto& level : bandLevels)
        level /= divisor;

    return smoothedDifferences (bandLevels, levelSmoothingTaps, levelSmoothingCutoff);
}
