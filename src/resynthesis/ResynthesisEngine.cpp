#include "ResynthesisEngine.h"

#include "dsp/SignalProcessing.h"
#include "resynthesis/FormantModel.h"
#include "resynthesis/PhaseVectorMath.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace
{
    constexpr int32_t ringSize = 3;
    constexpr int32_t smallestBandWindowOrder = 5;     // band windows from 32 samples up
    constexpr int32_t smallestBandTransform = 64;
    constexpr int32_t fullDeviationHarmonics = 5;      // the lowest harmonics always keep their deviation
    constexpr int32_t twoBandHarmonics = 4;            // harmonics up to 4 blend two source bands
    constexpr int32_t reuseFromHarmonic = 6;           // unvoiced harmonics from 6 up may share a band
    constexpr int32_t ownReferenceHarmonics = 6;       // harmonics up to 6 compare with their own band
    constexpr float peakFloor = 1.0e-7f;
    constexpr float peakFloorRatio = 0.01f;
    constexpr float blendFloor = 1.0e-12f;

    int32_t orderOf (int32_t powerOfTwo) noexcept   { return NarrowBandInverse::orderOf (powerOfTwo); }

    int32_t wrapIndex (int32_t index, int32_t length) noexcept
    {
        const int32_t r = index % length;
        return r < 0 ? r + length : r;
    }

    void prefetchSamples (const float* a, const float* b, int32_t count) noexcept
    {
        constexpr int32_t floatsPerLine = 16;
        for (int32_t i = 0; i < count; i += floatsPerLine)
        {
            __builtin_prefetch (a + i);
            __builtin_prefetch (b + i);
        }
    }

    bool isUsableFactor (float value) noexcept   { return std::isfinite (value) && value > 0.0f; }

    std::vector<float> hann (int32_t count)   { return makeHannWindow (count, false); }

    template <typename T>
    void clear (std::vector<T>& v)   { std::fill (v.begin(), v.end(), T {}); }

    typedef float Float4 __attribute__ ((vector_size (16)));

    /** The running std::max over values[0, count), count >= 1. Over values without a NaN the
        largest value is the same in any order (magnitudes hold no negative zero to tie with), so
        eight running maxima side by side give it; a NaN takes the plain order. */
    float runningPeak (const float* values, int32_t count) noexcept
    {
        constexpr int32_t lanes = 8;
        float peak = values[0];

        if (count >= 2 * lanes)
        {
            Float4 low, high;
            std::memcpy (&low, values, sizeof (low));
            std::memcpy (&high, values + lanes / 2, sizeof (high));
            Float4 unordered = low != low ? Float4 {} + 1.0f : Float4 {};
            unordered += high != high ? Float4 {} + 1.0f : Float4 {};

            int32_t k = lanes;
            for (; k + lanes <= count; k += lanes)
            {
                Float4 nextLow, nextHigh;
                std::memcpy (&nextLow, values + k, sizeof (nextLow));
                std::memcpy (&nextHigh, values + k + lanes / 2, sizeof (nextHigh));
                low = low < nextLow ? nextLow : low;
                high = high < nextHigh ? nextHigh : high;
                unordered += nextLow != nextLow ? Float4 {} + 1.0f : Float4 {};
                unordered += nextHigh != nextHigh ? Float4 {} + 1.0f : Float4 {};
            }

            bool anyNaN = false;
            for (int32_t i = k; i < count; ++i)
                anyNaN = anyNaN || values[i] != values[i];
            for (int32_t j = 0; j < lanes / 2; ++j)
                anyNaN = anyNaN || unordered[j] != 0.0f;

            if (! anyNaN)
            {
                peak = low[0];
                for (int32_t j = 1; j < lanes / 2; ++j)
                    peak = std::max (peak, low[j]);
                for (int32_t j = 0; j < lanes / 2; ++j)
                    peak = std::max (peak, high[j]);
                for (; k < count; ++k)
                    peak = std::max (peak, values[k]);
                return peak;
            }
        }

        for (int32_t k = 1; k < count; ++k)
            peak = std::max (peak, values[k]);
        return peak;
    }

    /** Linear interpolation at sample m of a curve whose points lie a power of two of samples apart. */
    struct CurveReader
    {
        CurveReader (const float* curveToRead, int32_t stepLength) noexcept
            : curve (curveToRead), shift (orderOf (stepLength)), mask (stepLength - 1),
              inverseStep (1.0f / static_cast<float> (stepLength)) {}

        float at (int32_t m) const noexcept
        {
            const int32_t j = m >> shift;
            const float fraction = static_cast<float> (m & mask) * inverseStep;
            return curve[j] + (curve[j + 1] - curve[j]) * fraction;
        }

        const float* curve;
        int32_t shift, mask;
        float inverseStep;
    };
}

//==================================================================================================
struct ResynthesisEngine::HarmonicMapping
{
    float harmonicPosition = 0.0f;   // W: the harmonic number scaled by the pitch factor
    int32_t lower = 0, upper = 0;    // the source bands around the source position X
    float lowerWeight = 0.0f, upperWeight = 0.0f;
    int32_t chosen = 0;
    bool skipped = false;
};

//==================================================================================================
ResynthesisEngine::ResynthesisEngine (int32_t blockSizeToUse, int32_t hopSizeToUse, int32_t maxBandsToUse,
                                      float minFundamentalBin, float maxFundamentalBin)
    : blockSize (blockSizeToUse),
      hopSize (hopSizeToUse),
      maxBands (maxBandsToUse),
      narrowBand (blockSizeToUse, hopSizeToUse)
{
    assert (blockSize >= 256 && (blockSize & (blockSize - 1)) == 0);
    assert (hopSize > 0 && (hopSize & (hopSize - 1)) == 0 && hopSize <= blockSize / 8);
    assert (maxBands > 0);

    const auto n = static_cast<size_t> (blockSize);
    const auto h = static_cast<size_t> (hopSize);
    const auto b = static_cast<size_t> (maxBands);
    const auto s = static_cast<size_t> (slotCount);

    analysisWindow = hann (blockSize);
    analysisWindowDouble = hann (2 * blockSize);
    hopWindow = hann (2 * hopSize);

    for (auto* v : { &inputRe, &inputIm, &spectrumRe, &spectrumIm })
        v->assign (2 * n, 0.0f);

    transform = std::make_unique<ComplexFft> (blockSize, true);
    transformDouble = std::make_unique<ComplexFft> (2 * blockSize, true);

    for (auto* v : { &bandRe, &bandIm, &bandTimeRe, &bandTimeIm })
        v->assign (n, 0.0f);

    const int32_t topOrder = orderOf (blockSize);
    transformsBySize.resize (static_cast<size_t> (topOrder + 1));
    bandWindows.resize (static_cast<size_t> (topOrder + 1));

    for (int32_t order = smallestBandWindowOrder; order <= topOrder; ++order)
    {
        const int32_t m = 1 << order;
        transformsBySize[static_cast<size_t> (order)] = std::make_unique<ComplexFft> (m, true);

        // Undo the analysis window over the central 2J samples of a band signal and lay a Hann
        // window of 2J over them instead, so that decimated bands overlap-add to one at hop J.
        const int32_t j = hopSize / (blockSize / m);
        const auto outer = hann (2 * j);
        const auto inner = hann (m);
        auto& window = bandWindows[static_cast<size_t> (order)];
        window.resize (static_cast<size_t> (2 * j));

        for (int32_t i = 0; i < 2 * j; ++i)
            window[static_cast<size_t> (i)] = outer[static_cast<size_t> (i)] / inner[static_cast<size_t> (m / 2 - j + i)];
    }

    fundamentalRingRe.assign (ringSize * 2 * h, 0.0f);
    fundamentalRingIm.assign (ringSize * 2 * h, 0.0f);
    bandRingRe.assign (ringSize * b * 2 * h, 0.0f);
    bandRingIm.assign (ringSize * b * 2 * h, 0.0f);
    bandEdges.assign (b + 1, 0);

    setFundamentalRange (minFundamentalBin, maxFundamentalBin);

    overlapRe.assign (h + 1, 0.0f);
    overlapIm.assign (h + 1, 0.0f);
    bandPhaseCurve.assign (b * (h + 1), 0.0f);
    bandMagnitudeCurve.assign (b * (h + 1), 0.0f);
    fundamentalPhaseCurve.assign (h + 1, 0.0f);
    fundamentalPhaseTrack.assign (n + 1, 0.0f);
    fundamentalPhaseOut.assign (n + 1, 0.0f);

    for (auto* v : { &targetPhase, &targetAmplitude, &doubledPhase, &doubledAmplitude, &targetScratchStart, &targetScratchStep })
        v->assign (h + 1, 0.0f);

    bandPeak.assign (b, 0.0f);
    bandUsed.assign (b, 0);
    harmonicSkipped.assign (b, 0);
    bandPhase.assign (b, 0.0f);
    bandCosSum.assign (b, 0.0f);
    bandSinSum.assign (b, 0.0f);

    const auto capacity = static_cast<size_t> (slotCapacity);
    slotPhases.assign (b * s * capacity, 0.0f);
    slotAmplitudes.assign (b * s * capacity, 0.0f);
    slotEdgeAmplitude.assign (b * s, { 0.0f, 0.0f });
    slotHarmonicCount.assign (s, 0);
    slotHistoryPos.assign (s, 0);
    slotVoiced.assign (s, false);

    for (auto* v : { &sampleDeviation, &sampleCos, &sampleSin, &sampleWeight, &perSampleDeviation })
        v->assign (capacity, 0.0f);

    bandCosHistory.assign (b * static_cast<size_t> (historyLength), 0.0f);
    bandSinHistory.assign (b * static_cast<size_t> (historyLength), 0.0f);

    reset();
}

ResynthesisEngine::~ResynthesisEngine() = default;

//==================================================================================================
void ResynthesisEngine::setFundamentalRange (float minFundamentalBin, float maxFundamentalBin)
{
    if (! (minFundamentalBin >= 1.0f))
        minFundamentalBin = 1.0f;
    if (! (maxFundamentalBin >= 1.0f))
        maxFundamentalBin = 1.0f;

    activeBands = std::min (maxBands, static_cast<int32_t> (std::floor (static_cast<float> (halfBlockSize) / minFundamentalBin)));

    // The smallest power of two that holds the band's bins up to about (i + 1.5) fundamentals.
    bandTransformSize.resize (static_cast<size_t> (maxBands));

    for (int32_t i = 0; i < maxBands; ++i)
    {
        const float highestBin = static_cast<float> (2 * i + 2) * maxFundamentalBin;
        int32_t size = smallestBandTransform;
        while (static_cast<float> (size) < highestBin && size < blockSize)
            size *= 2;
        bandTransformSize[static_cast<size_t> (i)] = size;
    }
}

void ResynthesisEngine::reset()
{
    if (! dirty)
        return;

    slotIndex = 0;
    historyWritePos = 0;
    spectrumKept = false;
    clear (bandRingRe);
    clear (bandRingIm);

    fundamentalPhase = 0.0f;
    fundamentalEndPhase = 0.0f;
    fundamentalFrames = 0;
    renormaliseCounter = 0;
    renormalisePeriod = 20;

    ringBandCount = {};
    ringFundamentalBin = {};
    clear (bandPhase);
    clear (bandCosSum);
    clear (bandSinSum);

    clear (slotPhases);
    clear (slotEdgeAmplitude);
    clear (bandCosHistory);
    clear (bandSinHistory);

    clear (slotHarmonicCount);
    clear (slotHistoryPos);
    std::fill (slotVoiced.begin(), slotVoiced.end(), false);
    dirty = false;
}

//==================================================================================================
ResynthesisEngine::FrontEnd ResynthesisEngine::analyseBlock (const float* input, float fundamentalBin, bool doubleBlock,
                                                            bool keepForBands)
{
    if (! (fundamentalBin >= 1.0f))
        fundamentalBin = 1.0f;

    // Both steps of a frame analyse the same block: the band step takes the phase vocoder's
    // transform instead of making it again.
    const bool reuse = ! keepForBands && spectrumKept && keptInput == input && keptDoubleBlock == doubleBlock;
    spectrumKept = keepForBands;
    keptInput = input;
    keptDoubleBlock = doubleBlock;

    if (! reuse)
    {
        const int32_t length = doubleBlock ? 2 * blockSize : blockSize;
        const float* window = doubleBlock ? analysisWindowDouble.data() : analysisWindow.data();

        for (int32_t i = 0; i < length; ++i)
            inputRe[static_cast<size_t> (i)] = input[i] * window[i];

        std::fill (inputIm.begin(), inputIm.begin() + length, 0.0f);
        (doubleBlock ? transformDouble : transform)->forward (inputRe.data(), inputIm.data(), spectrumRe.data(), spectrumIm.data());
    }

    // The double block's bins count as bins of this engine's grid: its band signals come out at
    // half the source rate, with half the gain per bin.
    const float scale = (doubleBlock ? 0.5f : 1.0f) / static_cast<float> (halfBlockSize);
    return { fundamentalBin, scale };
}

const ComplexFft& ResynthesisEngine::transformOfSize (int32_t size) const noexcept
{
    return *transformsBySize[static_cast<size_t> (orderOf (size))];
}

void ResynthesisEngine::inverseBand (int32_t first, int32_t end, int32_t size, int32_t halfCount, float bandScale,
                                     float* ringRe, float* ringIm)
{
    // Bins at or above the band's transform size take no part.
    end = std::min (end, size);
    first = std::min (first, end);

    const int32_t start = size / 2 - halfCount;
    const int32_t count = 2 * halfCount;
    const float* window = bandWindows[static_cast<size_t> (orderOf (size))].data();

    if (narrowBand.isCheaperThanTransform (end - first, size))
    {
        narrowBand.evaluateCentre (spectrumRe.data(), spectrumIm.data(), first, end, size, ringRe, ringIm, window, bandScale);
        return;
    }

    for (int32_t k = first; k < end; ++k)
    {
        bandRe[static_cast<size_t> (k)] = spectrumRe[static_cast<size_t> (k)] * bandScale;
        bandIm[static_cast<size_t> (k)] = spectrumIm[static_cast<size_t> (k)] * bandScale;
    }

    transformOfSize (size).inverse (bandRe.data(), bandIm.data(), bandTimeRe.data(), bandTimeIm.data());

    // Leave the band arrays all zero for the next band.
    std::fill (bandRe.begin() + first, bandRe.begin() + end, 0.0f);
    std::fill (bandIm.begin() + first, bandIm.begin() + end, 0.0f);

    for (int32_t t = 0; t < count; ++t)
    {
        ringRe[t] = bandTimeRe[static_cast<size_t> (start + t)] * window[t];
        ringIm[t] = bandTimeIm[static_cast<size_t> (start + t)] * window[t];
    }
}

void ResynthesisEngine::overlapAddHop (const float* __restrict oldest, const float* __restrict middle,
                                       const float* __restrict newest, int32_t hop, float* __restrict out) const noexcept
{
    // Three ring entries of 2 x hop samples, one hop apart, summed over the hop around the middle one.
    // One pass per half, adding in the order of a sum started from zero (which turns -0 into +0).
    const int32_t half = hop / 2;

    for (int32_t i = 0; i < half; ++i)
        out[i] = (0.0f + oldest[3 * half + i]) + middle[half + i];

    for (int32_t i = half; i <= hop; ++i)
        out[i] = (0.0f + middle[half + i]) + newest[i - half];
}

float* ResynthesisEngine::bandRing (std::vector<float>& ring, int32_t entry, int32_t band) noexcept
{
    return ring.data() + (static_cast<size_t> (entry) * static_cast<size_t> (maxBands) + static_cast<size_t> (band))
                             * static_cast<size_t> (2 * hopSize);
}

const float* ResynthesisEngine::bandRing (const std::vector<float>& ring, int32_t entry, int32_t band) const noexcept
{
    return ring.data() + (static_cast<size_t> (entry) * static_cast<size_t> (maxBands) + static_cast<size_t> (band))
                             * static_cast<size_t> (2 * hopSize);
}

int32_t ResynthesisEngine::decimatedHopOf (int32_t band) const noexcept
{
    // A band decimated to its transform size keeps hop x size / N samples per hop.
    return hopSize / (blockSize / bandTransformSize[static_cast<size_t> (band)]);
}

float* ResynthesisEngine::curve (std::vector<float>& curves, int32_t band) noexcept
{
    return curves.data() + static_cast<size_t> (band) * static_cast<size_t> (hopSize + 1);
}

// Slot-major: the harmonics of one slot lie together, so that writing a slot and playing one
// stream through memory instead of jumping a slot ring's length per harmonic.
float* ResynthesisEngine::slotPhase (int32_t harmonic, int32_t slot) noexcept
{
    return slotPhases.data() + (static_cast<size_t> (slot) * static_cast<size_t> (maxBands) + static_cast<size_t> (harmonic))
                                   * static_cast<size_t> (slotCapacity);
}

float* ResynthesisEngine::slotAmplitude (int32_t harmonic, int32_t slot) noexcept
{
    return slotAmplitudes.data() + (static_cast<size_t> (slot) * static_cast<size_t> (maxBands) + static_cast<size_t> (harmonic))
                                       * static_cast<size_t> (slotCapacity);
}

std::pair<const float*, const float*> ResynthesisEngine::getRingSignal (int32_t entry, int32_t band) const noexcept
{
    if (band < 0)
    {
        const auto offset = static_cast<size_t> (entry) * static_cast<size_t> (2 * hopSize);
        return { fundamentalRingRe.data() + offset, fundamentalRingIm.data() + offset };
    }

    return { bandRing (bandRingRe, entry, band), bandRing (bandRingIm, entry, band) };
}

const std::vector<float>& ResynthesisEngine::getBandWindow (int32_t size) const noexcept
{
    return bandWindows[static_cast<size_t> (orderOf (size))];
}

//==================================================================================================
const float* ResynthesisEngine::phaseVocoderFrame (const float* input, float fundamentalBin, float pitchFactor,
                                                   float timeRatio, int32_t outputLength, bool restartPhase, bool doubleBlock)
{
    if (std::isnan (pitchFactor))
        pitchFactor = 1.0f;

    const auto frontEnd = analyseBlock (input, fundamentalBin, doubleBlock, true);
    const float f = frontEnd.fundamentalBin;

    // The band from half to one and a half fundamentals, inverse-transformed at the full size.
    const int32_t lo = std::min (roundHalfAway (0.5f * f), halfBlockSize);
    const int32_t hi = std::min (roundHalfAway (1.5f * f), halfBlockSize);
    const auto ringOffset = static_cast<size_t> (ringIndex) * static_cast<size_t> (2 * hopSize);
    inverseBand (lo, hi, blockSize, hopSize, frontEnd.bandScale,
                 fundamentalRingRe.data() + ringOffset, fundamentalRingIm.data() + ringOffset);

    // After a reset the first two frames only fill the ring.
    if (fundamentalFrames < 2)
    {
        ++fundamentalFrames;
        return fundamentalPhaseOut.data();
    }

    outputLength = std::clamp (outputLength / hopSize * hopSize, hopSize, blockSize);

    const int32_t a = (ringIndex + 1) % ringSize, b = (a + 1) % ringSize, c = ringIndex;
    const auto entry = [this] (int32_t e) { return static_cast<size_t> (e) * static_cast<size_t> (2 * hopSize); };
    overlapAddHop (fundamentalRingRe.data() + entry (a), fundamentalRingRe.data() + entry (b),
                   fundamentalRingRe.data() + entry (c), hopSize, overlapRe.data());
    overlapAddHop (fundamentalRingIm.data() + entry (a), fundamentalRingIm.data() + entry (b),
                   fundamentalRingIm.data() + entry (c), hopSize, overlapIm.data());

    float* const phaseCurve = fundamentalPhaseCurve.data();
    vectorPhase (overlapRe.data(), overlapIm.data(), phaseCurve, hopSize + 1);
    unwrapRisingPhase (phaseCurve, hopSize + 1);

    // Stretch the hop's phase curve over the output: each source sample becomes I output samples.
    const int32_t perStep = outputLength / hopSize;
    const float previousPhase = fundamentalPhase;
    float running = previousPhase;

    if (restartPhase)
    {
        running = phaseCurve[0];
        fundamentalEndPhase = phaseCurve[0];
    }

    float* const track = fundamentalPhaseTrack.data();

    for (int32_t j = 0; j < hopSize; ++j)
    {
        const float increment = (phaseCurve[j + 1] - phaseCurve[j]) / static_cast<float> (perStep);
        for (int32_t t = 0; t < perStep; ++t)
        {
            track[j * perStep + t] = running;
            running += increment;
        }
    }

    track[outputLength] = running;

    // Continue from the previous frame's end phase, advancing pitchFactor x timeRatio as fast.
    const float speed = pitchFactor * timeRatio;
    const float offset = fundamentalEndPhase - speed * previousPhase;
    float* const out = fundamentalPhaseOut.data();

    for (int32_t k = 0; k <= outputLength; ++k)
        out[k] = speed * track[k] + offset;

    fundamentalPhase = wrapPhase (track[outputLength]);
    fundamentalEndPhase = wrapPhase (out[outputLength]);
    return out;
}

void ResynthesisEngine::multiResolutionFrame (const float* input, float fundamentalBin, bool doubleBlock)
{
    const auto frontEnd = analyseBlock (input, fundamentalBin, doubleBlock, false);
    const float f = frontEnd.fundamentalBin;

    // Band 0 below half the fundamental, band k around harmonic k, the last one up to N/2.
    const int32_t harmonics = std::min (activeBands, static_cast<int32_t> (std::floor (static_cast<float> (halfBlockSize) / f)));
    const int32_t bands = std::max (1, harmonics);

    bandEdges[0] = 0;
    for (int32_t k = 0; k + 2 <= bands; ++k)
        bandEdges[static_cast<size_t> (k + 1)] = roundHalfAway ((static_cast<float> (k) + 0.5f) * f);
    bandEdges[static_cast<size_t> (bands)] = halfBlockSize;

    spectrumRe[0] *= 0.5f;

    for (int32_t i = 0; i < bands; ++i)
    {
        inverseBand (bandEdges[static_cast<size_t> (i)], bandEdges[static_cast<size_t> (i + 1)],
                     bandTransformSize[static_cast<size_t> (i)], decimatedHopOf (i),
                     frontEnd.bandScale, bandRing (bandRingRe, ringIndex, i), bandRing (bandRingIm, ringIndex, i));
    }

    ringBandCount[static_cast<size_t> (ringIndex)] = bands;
    ringFundamentalBin[static_cast<size_t> (ringIndex)] = f;
    ringIndex = (ringIndex + 1) % ringSize;
}

//==================================================================================================
void ResynthesisEngine::buildBandCurves (int32_t bandCount)
{
    // multiResolutionFrame has just moved past the newest entry, so ringIndex is the oldest.
    const int32_t oldest = ringIndex, middle = (ringIndex + 1) % ringSize, newest = (ringIndex + 2) % ringSize;

    for (int32_t band = 0; band < bandCount; ++band)
    {
        const int32_t n = decimatedHopOf (band);

        if (band + 1 < bandCount)
            for (const int32_t entry : { oldest, middle, newest })
                prefetchSamples (bandRing (bandRingRe, entry, band + 1), bandRing (bandRingIm, entry, band + 1), 2 * n);

        overlapAddHop (bandRing (bandRingRe, oldest, band), bandRing (bandRingRe, middle, band),
                       bandRing (bandRingRe, newest, band), n, overlapRe.data());
        overlapAddHop (bandRing (bandRingIm, oldest, band), bandRing (bandRingIm, middle, band),
                       bandRing (bandRingIm, newest, band), n, overlapIm.data());

        float* const phase = curve (bandPhaseCurve, band);
        vectorPhase (overlapRe.data(), overlapIm.data(), phase, n + 1);
        unwrapRisingPhase (phase, n + 1);
        float* const magnitude = curve (bandMagnitudeCurve, band);
        vectorMagnitude (overlapRe.data(), overlapIm.data(), magnitude, n + 1);

        // The peak over the hop (the end point excluded), which the band's gain uses.
        bandPeak[static_cast<size_t> (band)] = runningPeak (magnitude, n);
    }
}

//==================================================================================================
void ResynthesisEngine::synthesiseFrame (float* output, float targetFundamentalBin, float pitchFactor, float formantFactor,
                                         int32_t blockLength, float timeRatio, bool highVoice, bool voiced, float rateFactor,
                                         int32_t outputLength, const float* fundamentalTrack, float phaseOffset,
                                         const std::vector<float>* overtoneGains)
{
    if (! (targetFundamentalBin >= 1.0f))
        targetFundamentalBin = 1.0f;
    if (std::isnan (pitchFactor))
        pitchFactor = 1.0f;

    // A factor that is zero, negative or not finite would turn every source position into NaN.
    if (! isUsableFactor (formantFactor))
        formantFactor = 1.0f;
    if (! isUsableFactor (rateFactor))
        rateFactor = 1.0f;

    // The slots hold at most a quarter block; longer lengths would write past them.
    const int32_t longestSlot = blockSize / 4;
    blockLength = std::clamp (blockLength / hopSize * hopSize, hopSize, longestSlot);
    outputLength = std::clamp (outputLength / hopSize * hopSize, hopSize, longestSlot);

    dirty = true;
    spectrumKept = false;   // a frame's transform serves that frame only
    std::fill (output, output + 4 * blockSize, 0.0f);

    const int32_t bandCount = *std::min_element (ringBandCount.begin(), ringBandCount.end());
    const float meanFundamental = (ringFundamentalBin[0] + ringFundamentalBin[1] + ringFundamentalBin[2]) / 3.0f;

    if (meanFundamental != 0.0f && bandCount > 0)
    {
        buildBandCurves (bandCount);

        // Formant positions at the source and the target fundamental, as shifts in source harmonics.
        FormantShifts formants;
        formants.sourceFundamental = meanFundamental * rateFactor;
        formants.source = formantModel (formants.sourceFundamental, highVoice);
        const auto target = formantModel (targetFundamentalBin * rateFactor, highVoice);
        for (size_t i = 0; i < formants.shift.size(); ++i)
            formants.shift[i] = (formants.source[i] - target[i]) / formants.sourceFundamental;

        const int32_t harmonics = std::min (maxBands, static_cast<int32_t> (std::floor (static_cast<float> (halfBlockSize) / targetFundamentalBin)));
        clear (bandUsed);
        std::fill (harmonicSkipped.begin(), harmonicSkipped.begin() + harmonics, uint8_t { 0 });
        int32_t lastHarmonic = -1;

        for (int32_t u = 0; u < harmonics; ++u)
        {
            const auto mapping = mapHarmonic (u, pitchFactor, formantFactor, formants, bandCount);

            if (mapping.skipped)
            {
                harmonicSkipped[static_cast<size_t> (u)] = 1;
                continue;
            }

            const auto curves = buildTargetCurves (u, mapping, voiced);
            bandUsed[static_cast<size_t> (mapping.chosen)] = 1;
            writeSlot (u, curves, overtoneGain (u, overtoneGains), blockLength, timeRatio);
            recordPhaseDeviation (u, mapping.harmonicPosition, bandCount, blockLength, fundamentalTrack);
            lastHarmonic = u;
        }

        // A harmonic without a source band below the last one sounding falls silent; replaying the
        // slot it wrote nine frames ago would bring back stale amplitude and unconnected phase.
        for (int32_t u = 0; u < lastHarmonic; ++u)
        {
            if (harmonicSkipped[static_cast<size_t> (u)] != 0)
            {
                writeSilentSlot (u, blockLength, fundamentalTrack);
                recordPhaseDeviation (u, static_cast<float> (u) * pitchFactor, bandCount, blockLength, fundamentalTrack);
            }
        }

        for (int32_t j = lastHarmonic + 1; j < maxBands; ++j)
            slotEdgeAmplitude[static_cast<size_t> (j * slotCount + slotIndex)] = { 0.0f, 0.0f };

        playDelayedSlot (output, outputLength, phaseOffset);

        const auto slot = static_cast<size_t> (slotIndex);
        slotHarmonicCount[slot] = lastHarmonic + 1;
        slotHistoryPos[slot] = historyWritePos - (centreOffset / historyStep) / 2;
        slotVoiced[slot] = voiced;
        slotIndex = (slotIndex + 1) % slotCount;
        historyWritePos += blockLength / historyStep;
        if (historyWritePos >= historyLength)
            historyWritePos -= historyLength;
    }

    renormaliseCounter = renormaliseCounter < renormalisePeriod ? renormaliseCounter + 1 : 1;
}

ResynthesisEngine::HarmonicMapping ResynthesisEngine::mapHarmonic (int32_t harmonic, float pitchFactor, float formantFactor,
                                                                   const FormantShifts& formants, int32_t bandCount) const noexcept
{
    HarmonicMapping mapping;
    mapping.harmonicPosition = static_cast<float> (harmonic) * pitchFactor;

    // Lowering the pitch keeps the formants: shift each harmonic by the difference between the
    // formant positions at the source and at the target fundamental, interpolated between them.
    double formantOffset = 0.0;

    if (harmonic > 0 && pitchFactor < 1.0f)
    {
        const auto& source = formants.source;
        const auto& shift = formants.shift;
        const double x = static_cast<double> (static_cast<float> (harmonic) * formants.sourceFundamental);

        if (x <= source.front())
            formantOffset = shift.front();
        else if (x >= source.back())
            formantOffset = shift.back();
        else
        {
            for (size_t w = 1; w < source.size(); ++w)
            {
                const double left = source[w - 1], right = source[w];
                if (left <= x && x <= right)
                {
                    const double shiftLeft = shift[w - 1], shiftRight = shift[w];
                    formantOffset = right > left ? shiftLeft + (shiftRight - shiftLeft) / (right - left) * (x - left) : shiftLeft;
                    break;
                }
            }
        }
    }

    const float position = (mapping.harmonicPosition + static_cast<float> (formantOffset)) * formantFactor;

    // Beyond the analysed bands (hi >= bandCount), below 0, not a number, or a harmonic above 0
    // mapped onto band 0, which has no harmonic phase to scale: no source band.
    if (! (position >= 0.0f) || position > static_cast<float> (bandCount - 1) || (harmonic > 0 && position == 0.0f))
    {
        mapping.skipped = true;
        return mapping;
    }

    mapping.lower = static_cast<int32_t> (std::floor (position));
    mapping.upper = static_cast<int32_t> (std::ceil (position));
    mapping.lowerWeight = 1.0f - (position - static_cast<float> (mapping.lower));
    mapping.upperWeight = 1.0f - (static_cast<float> (mapping.upper) - position);

    // Below the first harmonic or exactly on one: the upper band; otherwise the nearer, ties upper.
    if (mapping.lower == mapping.upper || mapping.lower < 1)
        mapping.chosen = mapping.upper;
    else
        mapping.chosen = mapping.lowerWeight > mapping.upperWeight ? mapping.lower : mapping.upper;

    return mapping;
}

float ResynthesisEngine::overtoneGain (int32_t harmonic, const std::vector<float>* overtoneGains) const noexcept
{
    // Overtone 0 is the fundamental; harmonic 0 is the band below it and has no overtone.
    if (overtoneGains == nullptr || harmonic < 1 || harmonic > static_cast<int32_t> (overtoneGains->size()))
        return 1.0f;

    const float gain = (*overtoneGains)[static_cast<size_t> (harmonic - 1)];
    return std::isfinite (gain) && gain >= 0.0f ? gain : 1.0f;
}

ResynthesisEngine::TargetCurves ResynthesisEngine::buildTargetCurves (int32_t harmonic, const HarmonicMapping& mapping, bool voiced)
{
    const float w = mapping.harmonicPosition;
    const int32_t lo = mapping.lower, hi = mapping.upper;
    float* const phase = targetPhase.data();

    if (lo == hi)
    {
        // Exactly on a source harmonic: its magnitude, its phase motion scaled to the target.
        const int32_t z = decimatedHopOf (lo);
        const float* sourcePhase = curve (bandPhaseCurve, lo);
        const float scale = harmonic == 0 ? 0.0f : w / static_cast<float> (lo);
        for (int32_t k = 0; k <= z; ++k)
            phase[k] = sourcePhase[k] * scale;
        return { curve (bandMagnitudeCurve, lo), phase, z };
    }

    if (lo < 1)
    {
        // Below the first harmonic: band 1 with its phase scaled by the position.
        const int32_t z = decimatedHopOf (hi);
        const float* sourcePhase = curve (bandPhaseCurve, hi);
        for (int32_t k = 0; k <= z; ++k)
            phase[k] = sourcePhase[k] * w;
        return { curve (bandMagnitudeCurve, hi), phase, z };
    }

    if (harmonic > twoBandHarmonics)
        return buildSingleBandCurves (harmonic, mapping, voiced);

    return buildTwoBandCurves (harmonic, mapping);
}

ResynthesisEngine::TargetCurves ResynthesisEngine::buildSingleBandCurves (int32_t harmonic, const HarmonicMapping& mapping, bool voiced)
{
    const int32_t lo = mapping.lower, hi = mapping.upper, c = mapping.chosen;

    // Unvoiced upper harmonics that land on a band already taken share it at half the level with
    // its own phase, instead of a second, rescaled copy of the same noise.
    const bool reuse = ! voiced && harmonic >= reuseFromHarmonic && bandUsed[static_cast<size_t> (c)] != 0;

    const float peakLo = bandPeak[static_cast<size_t> (lo)], peakHi = bandPeak[static_cast<size_t> (hi)];
    const float peakC = (c == lo ? peakLo : peakHi);
    const float floor = std::max (peakFloor, peakFloorRatio * peakC);
    float gain = (peakHi * mapping.upperWeight + peakLo * mapping.lowerWeight + floor) / (peakC + floor);
    if (reuse)
        gain *= 0.5f;

    const int32_t z = decimatedHopOf (c);
    const float phaseScale = reuse ? 1.0f : mapping.harmonicPosition / static_cast<float> (c);
    const float* sourcePhase = curve (bandPhaseCurve, c);
    const float* sourceMagnitude = curve (bandMagnitudeCurve, c);
    float* const phase = targetPhase.data();
    float* const amplitude = targetAmplitude.data();

    for (int32_t k = 0; k <= z; ++k)
    {
        phase[k] = sourcePhase[k] * phaseScale;
        amplitude[k] = sourceMagnitude[k] * gain;
    }

    return { amplitude, phase, z };
}

ResynthesisEngine::TargetCurves ResynthesisEngine::buildTwoBandCurves (int32_t harmonic, const HarmonicMapping& mapping)
{
    const int32_t lo = mapping.lower, hi = mapping.upper;
    const int32_t z = decimatedHopOf (hi);
    const int32_t zLo = decimatedHopOf (lo);

    const float* phaseLo = curve (bandPhaseCurve, lo);
    const float* magnitudeLo = curve (bandMagnitudeCurve, lo);

    // The lower band may have half as many samples: bring it to the upper band's length.
    if (zLo != z)
    {
        for (int32_t k = 0; k < zLo; ++k)
        {
            doubledPhase[static_cast<size_t> (2 * k)] = phaseLo[k];
            doubledPhase[static_cast<size_t> (2 * k + 1)] = 0.5f * (phaseLo[k] + phaseLo[k + 1]);
            doubledAmplitude[static_cast<size_t> (2 * k)] = magnitudeLo[k];
            doubledAmplitude[static_cast<size_t> (2 * k + 1)] = 0.5f * (magnitudeLo[k] + magnitudeLo[k + 1]);
        }

        doubledPhase[static_cast<size_t> (z)] = phaseLo[zLo];
        doubledAmplitude[static_cast<size_t> (z)] = magnitudeLo[zLo];
        phaseLo = doubledPhase.data();
        magnitudeLo = doubledAmplitude.data();
    }

    const float* phaseHi = curve (bandPhaseCurve, hi);
    const float* magnitudeHi = curve (bandMagnitudeCurve, hi);
    const float wLo = mapping.lowerWeight, wHi = mapping.upperWeight;
    const float scaleLo = mapping.harmonicPosition / static_cast<float> (lo);
    const float scaleHi = mapping.harmonicPosition / static_cast<float> (hi);
    float* const phase = targetPhase.data();
    float* const amplitude = targetAmplitude.data();

    // Blend the two bands' levels, and their phase increments in proportion to their share.
    phase[0] = bandPhase[static_cast<size_t> (harmonic)];

    for (int32_t k = 0; k < z; ++k)
    {
        const float mixLo = (magnitudeLo[k] + magnitudeLo[k + 1]) * wLo * 0.5f;
        const float mixHi = (magnitudeHi[k] + magnitudeHi[k + 1]) * wHi * 0.5f;
        const float total = mixLo + mixHi + blendFloor;
        amplitude[k] = total;

        const float stepLo = (phaseLo[k + 1] - phaseLo[k]) * scaleLo;
        const float stepHi = (phaseHi[k + 1] - phaseHi[k]) * scaleHi;
        phase[k + 1] = phase[k] + (mixLo / total) * stepLo + (mixHi / total) * stepHi;
    }

    amplitude[z] = wHi * magnitudeHi[z] + wLo * magnitudeLo[z];
    return { amplitude, phase, z };
}

void ResynthesisEngine::writeSlot (int32_t harmonic, const TargetCurves& curves, float gain, int32_t blockLength, float timeRatio)
{
    float* const q = slotAmplitude (harmonic, slotIndex);
    float* const r = slotPhase (harmonic, slotIndex);
    const float* const a = curves.amplitude;
    const float* const p = curves.phase;
    const int32_t z = curves.length;
    const int32_t hopsInBlock = blockLength / hopSize;
    const int32_t perStep = hopsInBlock * (hopSize / z);   // output samples per curve step
    const float start = bandPhase[static_cast<size_t> (harmonic)];

    if (harmonic + 1 < maxBands)
        prefetchSamples (slotPhase (harmonic + 1, slotIndex), slotAmplitude (harmonic + 1, slotIndex), blockLength + 1);

    if (z == hopSize && blockLength == hopSize)
    {
        for (int32_t k = 0; k <= hopSize; ++k)
        {
            q[k] = a[k] * gain;
            r[k] = start + (p[k] - p[0]) * timeRatio;
        }
    }
    else
    {
        // Each curve step becomes perStep samples: amplitude and phase run linearly across it.
        const float step = 1.0f / static_cast<float> (perStep);
        float* const levelStart = doubledAmplitude.data();
        float* const levelStep = doubledPhase.data();
        float* const phaseStart = targetScratchStart.data();
        float* const phaseStep = targetScratchStep.data();
        const float levelScale = gain * step, phaseScale = step * timeRatio;

        for (int32_t k = 0; k < z; ++k)
        {
            levelStart[k] = a[k] * gain;
            levelStep[k] = (a[k + 1] - a[k]) * levelScale;
            phaseStep[k] = (p[k + 1] - p[k]) * phaseScale;
        }

        // The phase at the start of each step: a running sum, kept apart so the loop above vectorises.
        float running = start;
        const auto samplesPerStep = static_cast<float> (perStep);
        for (int32_t k = 0; k < z; ++k)
        {
            phaseStart[k] = running;
            running += phaseStep[k] * samplesPerStep;
        }

        const int32_t shift = orderOf (perStep);
        vectorLinearSteps (levelStart, levelStep, shift, q, blockLength);
        vectorLinearSteps (phaseStart, phaseStep, shift, r, blockLength);
        r[blockLength] = running;
    }

    q[blockLength] = a[z] * gain;
    bandPhase[static_cast<size_t> (harmonic)] = wrapPhase (r[blockLength]);
    slotEdgeAmplitude[static_cast<size_t> (harmonic * slotCount + slotIndex)] = { q[0], q[blockLength] };
}

void ResynthesisEngine::writeSilentSlot (int32_t harmonic, int32_t blockLength, const float* fundamentalTrack)
{
    // Silent, but with its phase carried on as the harmonic of the output fundamental, so that the
    // edge correction's fade from the neighbouring slots and the next frame join without a jump.
    float* const q = slotAmplitude (harmonic, slotIndex);
    float* const r = slotPhase (harmonic, slotIndex);
    const float start = bandPhase[static_cast<size_t> (harmonic)];
    const float order = static_cast<float> (harmonic);

    for (int32_t k = 0; k <= blockLength; ++k)
    {
        q[k] = 0.0f;
        r[k] = start + order * (fundamentalTrack[k] - fundamentalTrack[0]);
    }

    bandPhase[static_cast<size_t> (harmonic)] = wrapPhase (r[blockLength]);
    slotEdgeAmplitude[static_cast<size_t> (harmonic * slotCount + slotIndex)] = { 0.0f, 0.0f };
}

void ResynthesisEngine::recordPhaseDeviation (int32_t harmonic, float harmonicPosition, int32_t bandCount,
                                              int32_t blockLength, const float* fundamentalTrack)
{
    // How far the source harmonic strays from h times the source fundamental, against how far the
    // synthesised harmonic strays from U times the output fundamental.
    int32_t reference = harmonic <= ownReferenceHarmonics ? harmonic : roundHalfAway (harmonicPosition);
    reference = std::clamp (reference, 0, bandCount - 1);
    const int32_t fundamentalBand = std::min (1, bandCount - 1);

    const int32_t hopsInBlock = blockLength / hopSize;
    const auto stepLength = [this, hopsInBlock] (int32_t band)
    {
        return (blockSize / bandTransformSize[static_cast<size_t> (band)]) * hopsInBlock;
    };

    const CurveReader referencePhase (curve (bandPhaseCurve, reference), stepLength (reference));
    const CurveReader fundamentalBandPhase (curve (bandPhaseCurve, fundamentalBand), stepLength (fundamentalBand));
    const float* r = slotPhase (harmonic, slotIndex);
    const float h = static_cast<float> (reference), u = static_cast<float> (harmonic);
    const int32_t entries = blockLength / historyStep;
    float* const deviation = sampleDeviation.data();

    for (int32_t e = 0; e < entries; ++e)
    {
        const int32_t m = e * historyStep;
        const float source = referencePhase.at (m) - h * fundamentalBandPhase.at (m);
        deviation[e] = source - (r[m] - u * fundamentalTrack[m]);
    }

    vectorSineCosine (deviation, sampleSin.data(), sampleCos.data(), entries);

    float* const cosHistory = bandCosHistory.data() + static_cast<size_t> (harmonic) * static_cast<size_t> (historyLength);
    float* const sinHistory = bandSinHistory.data() + static_cast<size_t> (harmonic) * static_cast<size_t> (historyLength);
    float cosSum = bandCosSum[static_cast<size_t> (harmonic)];
    float sinSum = bandSinSum[static_cast<size_t> (harmonic)];

    // The histories hold running sums; re-basing them now and then keeps the sums small, and the
    // windowed differences that playback reads do not change.
    if (renormaliseCounter >= renormalisePeriod)
    {
        const float cosBase = cosHistory[historyWritePos], sinBase = sinHistory[historyWritePos];
        for (int32_t i = 0; i < historyLength; ++i)
        {
            cosHistory[i] -= cosBase;
            sinHistory[i] -= sinBase;
        }
        cosSum -= cosBase;
        sinSum -= sinBase;
    }

    if (harmonic + 1 < maxBands)
        prefetchHistories (harmonic + 1, historyWritePos, entries);

    int32_t position = historyWritePos;

    for (int32_t e = 0; e < entries; ++e)
    {
        cosSum += sampleCos[static_cast<size_t> (e)];
        sinSum += sampleSin[static_cast<size_t> (e)];
        cosHistory[position] = cosSum;
        sinHistory[position] = sinSum;
        if (++position == historyLength)
            position = 0;
    }

    bandCosSum[static_cast<size_t> (harmonic)] = cosSum;
    bandSinSum[static_cast<size_t> (harmonic)] = sinSum;
}

void ResynthesisEngine::playDelayedSlot (float* output, int32_t outputLength, float phaseOffset)
{
    const int32_t v = wrapIndex (slotIndex - slotCount / 2 - 1, slotCount);
    const int32_t before = wrapIndex (v - 1, slotCount), after = wrapIndex (v + 1, slotCount);
    const bool voicedSlot = slotVoiced[static_cast<size_t> (v)];
    const bool previousVoiced = ! voicedSlot && slotVoiced[static_cast<size_t> (before)];
    const bool nextVoiced = ! voicedSlot && slotVoiced[static_cast<size_t> (after)];
    const int32_t harmonics = slotHarmonicCount[static_cast<size_t> (v)];
    const int32_t entries = outputLength / historyStep;

    const float* const weight = fillDeviationFades (previousVoiced, nextVoiced, outputLength);

    const int32_t windowStart = wrapIndex (slotHistoryPos[static_cast<size_t> (v)], historyLength);
    const int32_t windowEnd = wrapIndex (windowStart + historyDelaySteps, historyLength);
    const float inverseLength = 1.0f / static_cast<float> (outputLength);

    for (int32_t i = 0; i < harmonics; ++i)
    {
        const float* const r = slotPhase (i, v);
        const float* const q = slotAmplitude (i, v);
        const float* deviationSamples = nullptr;

        // The slot was written five frames ago and has left the cache: fetch the next harmonic's
        // part while this one is computed.
        if (i + 1 < harmonics)
        {
            prefetchSamples (slotPhase (i + 1, v), slotAmplitude (i + 1, v), outputLength);
            prefetchHistories (i + 1, windowStart, entries + 1);
            prefetchHistories (i + 1, windowEnd, entries + 1);
        }

        const bool fullDeviation = voicedSlot || i < fullDeviationHarmonics;

        if (fullDeviation || previousVoiced || nextVoiced)
            deviationSamples = deviationPerSample (i, windowStart, windowEnd, entries, outputLength);

        // Neighbouring slots meet half-way in amplitude: a ramp added to the slot's amplitude.
        const auto edges = slotEdgeAmplitude[static_cast<size_t> (i * slotCount + v)];
        const float previousLast = slotEdgeAmplitude[static_cast<size_t> (i * slotCount + before)].second;
        const float nextFirst = slotEdgeAmplitude[static_cast<size_t> (i * slotCount + after)].first;
        const float startCorrection = (edges.first + previousLast) * 0.5f - edges.first;
        const float endCorrection = (edges.second + nextFirst) * 0.5f - edges.second;
        const float correctionStep = (endCorrection - startCorrection) * inverseLength;

        accumulateHarmonic (r, deviationSamples, fullDeviation ? nullptr : weight, phaseOffset,
                            q, startCorrection, correctionStep, output, outputLength);
    }
}

const float* ResynthesisEngine::fillDeviationFades (bool previousVoiced, bool nextVoiced, int32_t outputLength)
{
    // Unvoiced next to voiced: the deviation fades out of the voiced slot before and into the one
    // after over a hop each. The two fades add where a one-hop slot has voiced slots on both sides,
    // so the deviation meets both neighbours in full.
    float* const weight = sampleWeight.data();
    std::fill (weight, weight + outputLength, 0.0f);
    if (previousVoiced)
        for (int32_t k = 0; k < hopSize; ++k)
            weight[k] += hopWindow[static_cast<size_t> (hopSize + k)];
    if (nextVoiced)
        for (int32_t k = 0; k < hopSize; ++k)
            weight[outputLength - hopSize + k] += hopWindow[static_cast<size_t> (k)];

    return weight;
}

const float* ResynthesisEngine::deviationPerSample (int32_t harmonic, int32_t windowStart, int32_t windowEnd, int32_t entries,
                                                    int32_t outputLength)
{
    const float* const deviation = windowedDeviation (harmonic, windowStart, windowEnd, entries);
    const float inverseStep = 1.0f / static_cast<float> (historyStep);

    // Per sample, linear between the entries along the shorter way round.
    float* const samples = perSampleDeviation.data();

    float* const slopes = sampleCos.data();   // the window sums are no longer needed
    for (int32_t m = 0; m < entries; ++m)
    {
        // Both ends lie in [-pi, pi], so one turn at most brings the step into (-pi, pi].
        const float d = deviation[m + 1] - deviation[m];
        const float turned = d > phasePi ? d - phaseTwoPi : (d <= -phasePi ? d + phaseTwoPi : d);
        slopes[m] = turned * inverseStep;
    }
    vectorLinearSteps (deviation, slopes, orderOf (historyStep), samples, outputLength);

    return samples;
}

const float* ResynthesisEngine::windowedDeviation (int32_t harmonic, int32_t windowStart, int32_t windowEnd, int32_t entries)
{
    // The direction of the summed deviation phasors over historyDelaySteps entries (half a
    // block) centred on the slot: a difference of two running sums per entry.
    const auto offset = static_cast<size_t> (harmonic) * static_cast<size_t> (historyLength);
    const float* cosHistory = bandCosHistory.data() + offset;
    const float* sinHistory = bandSinHistory.data() + offset;
    float* const cosWindow = sampleCos.data();
    float* const sinWindow = sampleSin.data();

    // In runs that stay clear of the ring's end on both sides, so that each run vectorises.
    for (int32_t m = 0, a = windowStart, b = windowEnd; m <= entries;)
    {
        const int32_t run = std::min ({ entries + 1 - m, historyLength - a, historyLength - b });

        for (int32_t t = 0; t < run; ++t)
        {
            cosWindow[m + t] = cosHistory[b + t] - cosHistory[a + t];
            sinWindow[m + t] = sinHistory[b + t] - sinHistory[a + t];
        }

        m += run;
        a += run;
        b += run;
        if (a == historyLength)
            a = 0;
        if (b == historyLength)
            b = 0;
    }

    float* const deviation = sampleDeviation.data();
    vectorPhase (cosWindow, sinWindow, deviation, entries + 1);
    return deviation;
}

void ResynthesisEngine::prefetchHistories (int32_t harmonic, int32_t position, int32_t count) const noexcept
{
    // Only the part before the wrap; the rest is a handful of entries.
    const auto offset = static_cast<size_t> (harmonic) * static_cast<size_t> (historyLength) + static_cast<size_t> (position);
    prefetchSamples (bandCosHistory.data() + offset, bandSinHistory.data() + offset, std::min (count, historyLength - position));
}

size_t ResynthesisEngine::getMemoryBytes() const noexcept
{
    size_t floats = 0;

    for (const auto* v : { &analysisWindow, &analysisWindowDouble, &hopWindow, &inputRe, &inputIm, &spectrumRe, &spectrumIm,
                           &bandRe, &bandIm, &bandTimeRe, &bandTimeIm, &fundamentalRingRe, &fundamentalRingIm,
                           &bandRingRe, &bandRingIm, &bandPhase, &overlapRe, &overlapIm, &bandPhaseCurve,
                           &bandMagnitudeCurve, &bandPeak, &fundamentalPhaseCurve, &fundamentalPhaseTrack, &fundamentalPhaseOut,
                           &targetPhase, &targetAmplitude, &doubledPhase, &doubledAmplitude, &targetScratchStart, &targetScratchStep, &slotPhases, &slotAmplitudes,
                           &sampleDeviation, &sampleCos, &sampleSin, &sampleWeight, &perSampleDeviation,
                           &bandCosSum, &bandSinSum, &bandCosHistory, &bandSinHistory })
        floats += v->capacity();

    for (const auto& window : bandWindows)
        floats += window.capacity();

    // Each transform keeps four aligned work arrays of its size.
    constexpr size_t transformArrays = 4;
    floats += transformArrays * static_cast<size_t> (transform->getSize() + transformDouble->getSize());
    for (const auto& t : transformsBySize)
        if (t != nullptr)
            floats += transformArrays * static_cast<size_t> (t->getSize());

    return floats * sizeof (float)
         + (bandTransformSize.capacity() + bandEdges.capacity() + slotHarmonicCount.capacity() + slotHistoryPos.capacity()) * sizeof (int32_t)
         + bandUsed.capacity() + harmonicSkipped.capacity() + slotVoiced.capacity() / 8
         + slotEdgeAmplitude.capacity() * sizeof (std::pair<float, float>)
         + narrowBand.getMemoryBytes();
}
