#include "PitchFrameAnalyser.h"

#include "LagTracking.h"
#include "SignalProcessing.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
    constexpr float centreClipShare = 0.2f;
    constexpr int32_t closeMinimumLags = 10;        // minima nearer than this may be one dip
    constexpr float closeMinimumSeparation = 0.1f;  // ...unless a value between them rises 10 % above their mean
    constexpr int32_t runningMinimumGuard = 8;      // lags next to a candidate that its running minimum skips

    constexpr int32_t firstHighBandBin = 400;
    constexpr int32_t firstPeakBin = 2;
    constexpr int32_t endPeakBin = 1600;
    constexpr float peakBinOffset = 0.1f;
    constexpr float bandRatioGuard = 1e-6f;
    constexpr float highRateMagnitudeScale = 0.5f;  // a block twice as long sums twice the samples
    constexpr float logMagnitudeGuard = 1e-9f;
    constexpr int32_t cepstrumLength = 500;         // quefrencies kept for the envelope, doubled at the high rate
    constexpr int32_t harmonicCorrelationBins = 200;
    constexpr float envelopeMultiples[] { 0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f };

    constexpr int32_t periodMarkStep = 64;          // samples between period measurements, doubled at the high rate
    constexpr int32_t periodMarkShift = 8;          // largest correction of a period, doubled at the high rate

    constexpr int32_t transformFactors[] { 16, 18, 20, 24, 25, 27, 30, 32 };

    size_t index (int32_t i) noexcept   { return static_cast<size_t> (i); }

    /** The smallest value of [first, end], ignoring values that are not numbers. */
    float smallestOf (const std::vector<float>& values, int32_t first, int32_t end)
    {
        float smallest = std::numeric_limits<float>::quiet_NaN();

        for (auto i = first; i <= end; ++i)
        {
            const float v = values[index (i)];

            if (! std::isnan (v) && (std::isnan (smallest) || v < smallest))
                smallest = v;
        }

        return smallest;
    }
}

int32_t PitchFrameAnalyser::differenceTransformSize (int32_t frameSize, int32_t maxLag) noexcept
{
    const int32_t needed = maxLag + frameSize;
    const int32_t scaled = std::max (needed / 32, 1);   // tiny sizes have no logarithm to take
    const auto exponent = static_cast<int32_t> (std::floor (std::log2 (static_cast<double> (scaled))));

    for (const auto factor : transformFactors)
        if ((factor << (exponent + 1)) >= needed)
            return factor << (exponent + 1);

    return 32 << (exponent + 1);   // not reached: needed / 32 < 2^(exponent + 1)
}

PitchFrameAnalyser::PitchFrameAnalyser (const AnalysisFrameSizes& sizesToUse)
    : sizes (sizesToUse),
      transformSize (differenceTransformSize (sizesToUse.frameSize, sizesToUse.maxLag)),
      differenceDft (transformSize, false),
      spectrumFft (sizesToUse.frameSize, true)
{
    assert (sizes.minLag >= 1 && sizes.minLag < sizes.maxLag && sizes.maxLag < sizes.frameSize);
    // The candidate features look up bins up to four fundamentals up and shift the low spectrum by one.
    assert (sizes.frameSize / sizes.minLag < harmonicCorrelationBins);

    const auto n = index (sizes.frameSize);
    const auto t = index (transformSize);
    const auto lags = index (sizes.maxLag);

    window.resize (n);
    fillHannWindow (sizes.frameSize, window.data());

    energyPrefix.resize (n + 1);
    squares.resize (n);
    clipped.resize (n);

    padded.assign (t, 0.0f);
    paddedZeros.assign (t, 0.0f);
    paddedReal.resize (t);
    paddedImag.resize (t);
    powerReal.resize (t);
    correlationReal.resize (t);
    correlationImag.resize (t);

    difference.resize (lags);
    normalisedDifference.resize (lags);

    windowed.resize (n);
    zeros.assign (n, 0.0f);
    spectrumReal.resize (n);
    spectrumImag.resize (n);
    magnitude.resize (n);
    logMagnitude.resize (n);
    cepstrumReal.resize (n);
    cepstrumImag.resize (n);
    envelope.resize (n);
    envelopeImag.resize (n);

    shiftedLog.reserve (index (harmonicCorrelationBins));
    unshiftedLog.reserve (index (harmonicCorrelationBins));
}

//==============================================================================
void PitchFrameAnalyser::analyseFrame (const float* rawBlock, const float* lowPassedBlock)
{
    measureCentre (rawBlock);

    centreClip (lowPassedBlock);
    computeDifferenceFunction (clipped.data());
    normaliseDifference();

    auto minima = findLagMinima();
    const float deepest = smallestNormalisedDifference();
    minNormalisedDifference.push_back (deepest);

    VoicingFeatures features;
    features.peak = framePeak.back();
    features.zeroCrossingRate = zeroCrossingRate.back();
    features.minNormalisedDifference = deepest;
    measureSpectrum (rawBlock, features.bandEnergyRatio, features.spectralPeakToMean);

    computeCepstralEnvelope();
    candidateFeatures.push_back (describeCandidates (minima, deepest));
    lagMinima.push_back (std::move (minima));

    voicingFeatures.push_back (features);
    ++frameCount;
}

void PitchFrameAnalyser::appendFrames (PitchFrameAnalyser& other)
{
    assert (other.sizes.frameSize == sizes.frameSize && other.sizes.maxLag == sizes.maxLag);

    const auto append = [] (auto& to, auto& from)
    {
        to.insert (to.end(), std::make_move_iterator (from.begin()), std::make_move_iterator (from.end()));
        from.clear();
    };

    append (framePeak, other.framePeak);
    append (zeroCrossingRate, other.zeroCrossingRate);
    append (framePeakAbs, other.framePeakAbs);
    append (voicingFeatures, other.voicingFeatures);
    append (lagMinima, other.lagMinima);
    append (candidateFeatures, other.candidateFeatures);
    append (minNormalisedDifference, other.minNormalisedDifference);
    frameCount += other.frameCount;
    other.frameCount = 0;
}

void PitchFrameAnalyser::measureCentre (const float* x)
{
    const int32_t first = sizes.frameSize / 2 - sizes.hop;
    const int32_t count = 2 * sizes.hop;

    float peak = 0.0f, sum = 0.0f;

    for (int32_t i = first; i < first + count; ++i)
    {
        peak = std::max (peak, std::abs (x[i]));
        sum += x[i];
    }

    const float mean = sum / static_cast<float> (count);
    int32_t crossings = 0, previousSign = 0;

    // The previous sign starts at 0, so the first sample always counts.
    for (int32_t i = first; i < first + count; ++i)
    {
        const int32_t sign = x[i] - mean > 0.0f ? 1 : -1;

        if (sign != previousSign)
            ++crossings;

        previousSign = sign;
    }

    const int32_t span = sizes.highRate ? sizes.hop : count;
    framePeak.push_back (peak);
    zeroCrossingRate.push_back (static_cast<float> (crossings) / static_cast<float> (span));
    framePeakAbs.push_back (peak);
}

void PitchFrameAnalyser::centreClip (const float* y)
{
    const auto n = index (sizes.frameSize);
    const auto half = n / 2;
    const float firstHalfLargest = *std::max_element (y, y + half);
    const float secondHalfLargest = *std::max_element (y + half, y + n);
    const float level = centreClipShare * std::min (firstHalfLargest, secondHalfLargest);

    // In this order: a sample between level and twice the level ends at 0, one above at v - level.
    for (size_t i = 0; i < n; ++i)
    {
        const float lowered = y[i] > level ? y[i] - level : y[i];
        const float gated = std::abs (lowered) < level ? 0.0f : lowered;
        clipped[i] = gated < -level ? gated + level : gated;
    }
}

void PitchFrameAnalyser::computeDifferenceFunction (const float* z)
{
    const auto n = index (sizes.frameSize);

    energyPrefix[0] = 0.0f;

    for (size_t i = 0; i < n; ++i)
    {
        squares[i] = z[i] * z[i];
        energyPrefix[i + 1] = energyPrefix[i] + squares[i];
    }

    // Autocorrelation through the power spectrum; the zero tail of the padded frame keeps the
    // circular correlation from wrapping into the lags used.
    std::copy (z, z + n, padded.begin());
    differenceDft.forward (padded.data(), paddedZeros.data(), paddedReal.data(), paddedImag.data());

    for (size_t k = 0; k < index (transformSize); ++k)
        powerReal[k] = paddedReal[k] * paddedReal[k] + paddedImag[k] * paddedImag[k];

    differenceDft.inverse (powerReal.data(), paddedZeros.data(), correlationReal.data(), correlationImag.data());

    const float total = energyPrefix[n];
    const float scale = 2.0f / static_cast<float> (transformSize);

    for (int32_t lag = 0; lag < sizes.maxLag; ++lag)
        difference[index (lag)] = total + energyPrefix[n - 1 - index (lag)] - energyPrefix[index (lag)]
                                   - scale * correlationReal[index (lag)];

    // The energy sum leaves out the last sample of the unshifted part, which makes d(0) the
    // negative square of the last sample; raising every lag keeps the function non-negative.
    const float raise = 2.0f * std::abs (difference[0]);

    for (auto& d : difference)
        d += raise;
}

void PitchFrameAnalyser::normaliseDifference()
{
    normalisedDifference[0] = 1.0f;
    float sum = 0.0f;

    for (int32_t lag = 1; lag < sizes.maxLag; ++lag)
    {
        sum += difference[index (lag)];
        normalisedDifference[index (lag)] = static_cast<float> (lag) * difference[index (lag)] / sum;
    }
}

float PitchFrameAnalyser::smallestNormalisedDifference() const
{
    const float smallest = smallestOf (normalisedDifference, 0, sizes.maxLag - 1);
    return std::isnan (smallest) ? 1.0f : smallest;
}

std::vector<LagMinimum> PitchFrameAnalyser::findLagMinima() const
{
    return findLagMinima (normalisedDifference, sizes.minLag);
}

std::vector<LagMinimum> PitchFrameAnalyser::findLagMinima (const std::vector<float>& d, int32_t minLag)
{
    const auto maxLag = static_cast<int32_t> (d.size());
    std::vector<LagMinimum> minima;

    for (int32_t k = std::max (minLag, 1); k + 1 < maxLag; ++k)
        if (d[index (k)] <= d[index (k - 1)] && d[index (k)] < d[index (k + 1)])
            minima.push_back ({ k, d[index (k)] });

    for (auto n = minima.size(); n-- > 1;)
    {
        const int32_t a = minima[n - 1].lag, b = minima[n].lag;

        if (b - a >= closeMinimumLags)
            continue;

        const float mean = (d[index (a)] + d[index (b)]) * 0.5f;
        const float ceiling = mean * closeMinimumSeparation + mean;
        bool separated = false;

        for (int32_t lag = a; lag <= b && ! separated; ++lag)
            separated = d[index (lag)] > ceiling;

        if (! separated)
            minima.erase (minima.begin() + static_cast<std::ptrdiff_t> (n));
    }

    return minima;
}

void PitchFrameAnalyser::measureSpectrum (const float* x, float& bandEnergyRatio, float& spectralPeakToMean)
{
    const auto n = index (sizes.frameSize);

    for (size_t i = 0; i < n; ++i)
        windowed[i] = x[i] * window[i];

    spectrumFft.forward (windowed.data(), zeros.data(), spectrumReal.data(), spectrumImag.data());

    for (size_t k = 0; k < n; ++k)
        magnitude[k] = std::sqrt (spectrumReal[k] * spectrumReal[k] + spectrumImag[k] * spectrumImag[k]);

    for (size_t k = 0; k < n; ++k)
        if (std::isinf (magnitude[k]))
            magnitude[k] = std::hypot (spectrumReal[k], spectrumImag[k]);   // the squares overflowed, the magnitude may not

    if (sizes.highRate)
        for (auto& m : magnitude)
            m *= highRateMagnitudeScale;

    // Up to about 22 kHz at every rate: bins are equally wide at the normal and the high rate.
    const auto bandEnd = sizes.highRate ? n / 4 : n / 2;
    float low = 0.0f, high = 0.0f;

    for (size_t k = 0; k < index (firstHighBandBin); ++k)
        low += magnitude[k];

    for (auto k = index (firstHighBandBin); k < bandEnd; ++k)
        high += magnitude[k];

    bandEnergyRatio = high / (low + bandRatioGuard);

    float largest = 0.0f, sum = 0.0f;

    for (auto k = index (firstPeakBin); k < index (endPeakBin); ++k)
    {
        const float v = magnitude[k] + peakBinOffset;
        largest = std::max (largest, v);
        sum += v;
    }

    // Divided by the bin count of the whole range, as the network was fitted with.
    spectralPeakToMean = largest / (sum / static_cast<float> (endPeakBin));
}

void PitchFrameAnalyser::computeCepstralEnvelope()
{
    const auto n = index (sizes.frameSize);

    // log10 through the natural logarithm, which the maths library computes several times faster.
    constexpr float inverseLn10 = 0.434294482f;

    for (size_t k = 0; k < n; ++k)
        logMagnitude[k] = std::log (magnitude[k] + logMagnitudeGuard) * inverseLn10;

    spectrumFft.inverse (logMagnitude.data(), zeros.data(), cepstrumReal.data(), cepstrumImag.data());

    // Keeping one side of the cepstrum (with half its zero quefrency) gives half the smoothed log
    // spectrum; the features double it back.
    const auto kept = index (sizes.highRate ? 2 * cepstrumLength : cepstrumLength);
    const float scale = 1.0f / static_cast<float> (n);

    cepstrumReal[0] *= 0.5f;
    cepstrumImag[0] *= 0.5f;

    for (size_t q = 0; q < kept; ++q)
    {
        cepstrumReal[q] *= scale;
        cepstrumImag[q] *= scale;
    }

    std::fill (cepstrumReal.begin() + static_cast<std::ptrdiff_t> (kept), cepstrumReal.end(), 0.0f);
    std::fill (cepstrumImag.begin() + static_cast<std::ptrdiff_t> (kept), cepstrumImag.end(), 0.0f);

    spectrumFft.forward (cepstrumReal.data(), cepstrumImag.data(), envelope.data(), envelopeImag.data());
}

std::vector<CandidateFeatures> PitchFrameAnalyser::describeCandidates (const std::vector<LagMinimum>& minima, float deepest)
{
    std::vector<CandidateFeatures> described;
    described.reserve (minima.size());

    float runningMinimum = std::numeric_limits<float>::max();
    int32_t runningStart = 0;

    for (size_t j = 0; j < minima.size(); ++j)
    {
        const auto [lag, value] = minima[j];
        const float fundamentalBin = static_cast<float> (sizes.frameSize) / static_cast<float> (lag);
        CandidateFeatures f {};

        f[0] = value - deepest;

        // The deepest value at shorter lags, not counting the dip this minimum sits in.
        const float earlier = smallestOf (normalisedDifference, runningStart, lag - 1 - runningMinimumGuard);
        if (earlier < runningMinimum)
            runningMinimum = earlier;
        runningStart = lag - runningMinimumGuard;
        f[1] = value - runningMinimum;

        for (size_t m = 0; m < std::size (envelopeMultiples); ++m)
            f[2 + m] = 2.0f * envelope[index (roundHalfAway (fundamentalBin * envelopeMultiples[m]))];

        // How well the low log spectrum repeats itself one fundamental further up.
        const auto shift = index (roundHalfAway (fundamentalBin));
        const auto bins = index (harmonicCorrelationBins);
        shiftedLog.assign (logMagnitude.begin() + static_cast<std::ptrdiff_t> (shift),
                           logMagnitude.begin() + static_cast<std::ptrdiff_t> (bins));
        unshiftedLog.assign (logMagnitude.begin(), logMagnitude.begin() + static_cast<std::ptrdiff_t> (bins - shift));
        f[10] = pearsonCorrelation (shiftedLog, unshiftedLog);

        f[11] = static_cast<float> (j);
        described.push_back (f);
    }

    return described;
}

//==============================================================================
void PitchFrameAnalyser::classifyFrames (std::set<int32_t>& boundaryFrames)
{
    constexpr int32_t smoothingTaps = 30;
    constexpr float smoothingCutoff = 0.2f;
    zeroCrossingRate = convolveCurve (zeroCrossingRate, makeLowPassKernel (smoothingTaps, smoothingCutoff), false);

    voicingProbability.clear();
    voicingProbability.reserve (voicingFeatures.size());
    voiced.assign (voicingFeatures.size(), false);

    for (size_t f = 0; f < voicingFeatures.size(); ++f)
    {
        const float p = evaluateVoicingNet (voicingFeatures[f]);
        voicingProbability.push_back (p);
        voiced[f] = p > FrameClassificationLimits::voicedProbability;
    }

    clearShortVoicedRuns (voiced);
    silent = findSilentFrames (framePeak, voiced);
    unvoicedSegments = findUnvoicedSegments (framePeak, framePeakAbs, voiced);

    setLagCurve (trackLags (lagMinima, candidateFeatures, voiced, frameCount, sizes, boundaryFrames));
}

//==============================================================================
void PitchFrameAnalyser::setLagCurve (std::vector<float> lags)
{
    lagCurve = std::move (lags);
    periodMarks.assign (lagCurve.size(), {});
}

void PitchFrameAnalyser::markPeriods (int32_t blockOffset, const float* y)
{
    std::vector<PeriodMark> marks;
    marks.reserve (4);
    measurePeriods (blockOffset, y, marks);
    addPeriodMarks (marks);
}

void PitchFrameAnalyser::measurePeriods (int32_t blockOffset, const float* y, std::vector<PeriodMark>& marks) const
{
    const int32_t scale = sizes.highRate ? 2 : 1;
    const int32_t start = sizes.frameSize / 2;
    const int32_t lastFrame = static_cast<int32_t> (periodMarks.size()) - 1;
    const int32_t widestShift = periodMarkShift * scale;

    for (int32_t q = start; q < start + sizes.hop; q += periodMarkStep * scale)
    {
        const int32_t frame = roundHalfAway (static_cast<float> (blockOffset + q - start) / static_cast<float> (sizes.hop));

        if (frame > lastFrame)
            return;

        if (frame < 0 || frame >= static_cast<int32_t> (lagCurve.size()))
            continue;

        const int32_t lag = roundHalfAway (lagCurve[index (frame)]);

        if (lag == 1)
            continue;

        // Two periods and the widest shift must fit in the block; the lag tracking never chooses
        // a lag beyond maxLag, which always fits.
        if (q + 2 * lag + widestShift > sizes.frameSize)
            continue;

        marks.push_back ({ frame, lag + bestPeriodShift (y, q, lag) });
    }
}

void PitchFrameAnalyser::addPeriodMarks (const std::vector<PeriodMark>& marks)
{
    for (const auto& mark : marks)
        periodMarks[index (mark.frame)].push_back (mark.length);
}

PitchTrack PitchFrameAnalyser::buildPitchTrack (double sampleRate)
{
    return buildPitchTrackFromPeriods (sizes.frameSize, sampleRate, lagCurve, periodMarks, voicingProbability, voiced);
}

int32_t PitchFrameAnalyser::bestPeriodShift (const float* y, int32_t start, int32_t lag) const
{
    const int32_t widest = periodMarkShift * (sizes.highRate ? 2 : 1);
    int32_t best = -widest;
    float bestCost = std::numeric_limits<float>::infinity();

    for (int32_t shift = -widest; shift <= widest; ++shift)
    {
        float cost = 0.0f;
        const float* next = y + start + lag + shift;

        for (int32_t k = 0; k < lag; ++k)
            cost += std::abs (next[k] - y[start + k]);

        if (cost < bestCost)
        {
            bestCost = cost;
            best = shift;
        }
    }

    return best;
}
