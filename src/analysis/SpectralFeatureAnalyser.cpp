/*
 * Reduces audio blocks to one short spectrum or one band level per hop, then turns the stored
 * series into two smoothed difference curves. Blocks go through transformCentre(), which
 * overwrites the member work arrays, so the two add methods cannot run concurrently on one object.
 * The position of a stored frame is its time: resemblance compares frames by index distance, so
 * frames have to arrive in hop order. All frames should be in place before a curve is computed.
 */
#include "SpectralFeatureAnalyser.h"

#include "dsp/SignalProcessing.h"

#include "model/EngineGeometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

namespace
{
    constexpr int32_t baseSpectrumSize = EngineGeometry::blockSize;
    constexpr int32_t baseBandSpectrumSize = 1024;
    constexpr int32_t baseEndBandBin = 100;
    constexpr float bandMagnitudeOffset = 0.5f;    // keeps the log of empty bins at 0 after the offset below
    constexpr float levelNormalisationGuard = 1e-7f;

    size_t index (int32_t i) noexcept   { return static_cast<size_t> (i); }

    void sumFrame (const std::vector<float>& x, float& sum, float& squareSum) noexcept
    {
        sum = 0.0f;
        squareSum = 0.0f;

        for (const float v : x)
        {
            sum += v;
            squareSum += v * v;
        }
    }

    /** Σ a·b of frame i with each of the frames [first, end), into products. Four frames at a time
        keep four sums going side by side; each still adds its terms in order. */
    void productSums (const std::vector<std::vector<float>>& frames, size_t i, size_t first, size_t end,
                      float* products) noexcept
    {
        // Only frame i's length bounds the loops, so the frames it is compared with must be at
        // least as long. The products array needs room for end - first values, because it is
        // indexed from first.
        const float* a = frames[i].data();
        const size_t count = frames[i].size();
        size_t j = first;

        // A full set of 26 later frames takes six rounds of four here and leaves two for the
        // single loop below.
        for (; j + 4 <= end; j += 4)
        {
            const float* b0 = frames[j].data();
            const float* b1 = frames[j + 1].data();
            const float* b2 = frames[j + 2].data();
            const float* b3 = frames[j + 3].data();
            float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;

            for (size_t k = 0; k < count; ++k)
            {
                s0 += a[k] * b0[k];
                s1 += a[k] * b1[k];
                s2 += a[k] * b2[k];
                s3 += a[k] * b3[k];
            }

            products[j - first] = s0;
            products[j + 1 - first] = s1;
            products[j + 2 - first] = s2;
            products[j + 3 - first] = s3;
        }

        for (; j < end; ++j)
        {
            const float* b = frames[j].data();
            float s = 0.0f;

            for (size_t k = 0; k < count; ++k)
                s += a[k] * b[k];

            products[j - first] = s;
        }
    }

    /** Differences of neighbouring values, smoothed with mirrored ends. */
    std::vector<float> smoothedDifferences (const std::vector<float>& values, int32_t taps, float cutoff)
    {
        if (values.size() < 2)
            return {};

        // Before smoothing, the values 1, 3, 2 give the differences 2 and -1.
        std::vector<float> differences (values.size() - 1);

        for (size_t i = 0; i + 1 < values.size(); ++i)
            differences[i] = values[i + 1] - values[i];

        return convolveCurve (differences, makeLowPassKernel (taps, cutoff), false);
    }
}

// The transforms are built from the sizes initialised before them, so the members' declaration
// order matters. A rate multiple of 2 doubles both transforms and moves the band's end from bin
// 100 to 200, while the stored spectrum keeps its 180 bins.
SpectralFeatureAnalyser::SpectralFeatureAnalyser (int32_t rateMultiple)
    : spectrumSize (baseSpectrumSize * rateMultiple),
      bandSpectrumSize (baseBandSpectrumSize * rateMultiple),
      endBandBin (baseEndBandBin * rateMultiple),
      spectrumFft (spectrumSize),
      bandFft (bandSpectrumSize)
{
    assert (rateMultiple == 1 || rateMultiple == 2);

    spectrumWindow.resize (index (spectrumSize));
    fillHannWindow (spectrumSize, spectrumWindow.data());
    bandWindow.resize (index (bandSpectrumSize));
    fillHannWindow (bandSpectrumSize, bandWindow.data());

    // The frame loops index the transform output up to these bins without further checks.
    assert (endSpectrumBin <= spectrumFft.getBinCount() && endBandBin <= bandFft.getBinCount());

    spectrumWindowed.resize (index (spectrumSize));
    bandWindowed.resize (index (bandSpectrumSize));

    for (auto* v : { &spectrumReal, &spectrumImag })
        v->resize (index (spectrumFft.getBinCount()));

    for (auto* v : { &bandReal, &bandImag })
        v->resize (index (bandFft.getBinCount()));
}

void SpectralFeatureAnalyser::transformCentre (const float* block, int32_t blockLength, const std::vector<float>& window,
                                               const RealFft& fft, std::vector<float>& windowed,
                                               std::vector<float>& real, std::vector<float>& imag)
{
    const auto size = static_cast<int32_t> (window.size());
    // Lines up the middle of the window with the middle of the block: a 1024 window on a 4096
    // block starts at sample 1536. On a 512 block the offset is -256, so the first and last 256
    // window positions become zeros.
    const int32_t offset = blockLength / 2 - size / 2;

    // A block shorter than the window contributes what it has; the rest is silence.
    for (int32_t i = 0; i < size; ++i)
    {
        const int32_t s = offset + i;
        windowed[index (i)] = (s >= 0 && s < blockLength) ? window[index (i)] * block[s] : 0.0f;
    }

    fft.forward (windowed.data(), real.data(), imag.data());
}

void SpectralFeatureAnalyser::addSpectrumFrame (const float* block, int32_t blockLength)
{
    transformCentre (block, blockLength, spectrumWindow, spectrumFft, spectrumWindowed, spectrumReal, spectrumImag);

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
    // The expected count is a total, not an addition. With 100 frames stored, 50 arriving and 1000
    // expected, room for 1000 is made now and later calls up to that number move no stored frames.
    spectrumFrames.reserve (std::max (expected, spectrumFrames.size() + frames.size()));
    spectrumFrames.insert (spectrumFrames.end(), std::make_move_iterator (frames.begin()),
                           std::make_move_iterator (frames.end()));
    frames.clear();
}

void SpectralFeatureAnalyser::addBandLevelFrame (const float* block, int32_t blockLength)
{
    transformCentre (block, blockLength, bandWindow, bandFft, bandWindowed, bandReal, bandImag);

    const float floor = std::log10 (bandMagnitudeOffset);
    float sum = 0.0f;

    for (auto k = index (firstBandBin); k < index (endBandBin); ++k)
    {
        const float magnitude = std::sqrt (bandReal[k] * bandReal[k] + bandImag[k] * bandImag[k]);
        // An empty bin adds 0 and a magnitude of 4.5 adds log10(5 / 0.5) = 1, so no bin lowers the
        // sum.
        sum += std::log10 (magnitude + bandMagnitudeOffset) - floor;
    }

    bandLevels.push_back (sum / static_cast<float> (endBandBin - firstBandBin));
}

void SpectralFeatureAnalyser::appendFrames (SpectralFeatureAnalyser& other)
{
    assert (other.spectrumSize == spectrumSize);

    // Analysers that measured contiguous ranges have to be appended in the order of those ranges;
    // another order would change which frames count as later.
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

    // Every frame's own sums are formed once, each in the order pearsonCorrelation() forms it.
    std::vector<float> sums (frames), squareSums (frames);

    // This pass has to be complete before the next one starts, since frame i also reads the sums
    // of frames up to 39 later, which may belong to another range.
    runRanges (executor, frames, [&] (size_t first, size_t end)
    {
        for (size_t i = first; i < end; ++i)
            sumFrame (spectrumFrames[i], sums[i], squareSums[i]);
    });

    runRanges (executor, frames, [&] (size_t first, size_t end)
    {
        // Local to each range call, so ranges running side by side share no scratch space; each
        // writes only its own entries of best.
        float products[noveltyFar - noveltyNear];

        for (size_t i = first; i < end; ++i)
        {
            const auto near = i + index (noveltyNear);
            // With 50 frames, frame 20 is compared with frames 34 to 49 instead of 34 to 59. From
            // frame 36 on nothing lies far enough ahead, so the last 14 keep a resemblance of 0.
            const auto last = std::min (i + index (noveltyFar) - 1, frames - 1);

            if (near > last)
                continue;

            productSums (spectrumFrames, i, near, last + 1, products);

            // Starting from 0, a negative correlation never lowers the resemblance.
            for (auto j = near; j <= last; ++j)
                best[i] = std::max (best[i], pearsonFromSums (spectrumFrames[i].size(), sums[i], squareSums[i], sums[j],
                                                              squareSums[j], products[j - near]));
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

    // The guard keeps the division defined when all levels are 0; they then stay 0.
    const float divisor = *std::max_element (bandLevels.begin(), bandLevels.end()) + levelNormalisationGuard;

    // From here on getBandLevels() returns normalised values, so raw levels added later would be
    // on a different scale.
    for (auto& level : bandLevels)
        level /= divisor;

    return smoothedDifferences (bandLevels, levelSmoothingTaps, levelSmoothingCutoff);
}
