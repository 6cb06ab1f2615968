#include "PitchFrameAnalyser.h"

#include "LagTracking.h"
#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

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

    /** In this order: a sample between level and twice the level ends at 0, one above at v - level.
        Input and output never overlap, which lets the loop run on vectors. */
    void clipSamples (const float* __restrict y, float* __restrict out, size_t n, float level) noexcept
    {
        size_t i = 0;
       #if defined (__SSE2__)
        const __m128 up = _mm_set1_ps (level), down = _mm_set1_ps (-level);
        const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

        for (; i + 4 <= n; i += 4)
        {
            const __m128 v = _mm_loadu_ps (y + i);
            const __m128 above = _mm_cmpgt_ps (v, up);
            const __m128 lowered = _mm_or_ps (_mm_and_ps (above, _mm_sub_ps (v, up)), _mm_andnot_ps (above, v));
            const __m128 gated = _mm_andnot_ps (_mm_cmplt_ps (_mm_and_ps (lowered, magnitudeBits), up), lowered);
            const __m128 below = _mm_cmplt_ps (gated, down);
            _mm_storeu_ps (out + i, _mm_or_ps (_mm_and_ps (below, _mm_add_ps (gated, up)), _mm_andnot_ps (below, gated)));
        }
       #endif

        for (; i < n; ++i)
        {
            const float v = y[i];
            const float lowered = v > level ? v - level : v;
            const float gated = std::abs (lowered) < level ? 0.0f : lowered;
            out[i] = gated < -level ? gated + level : gated;
        }
    }

    /** The value std::max_element finds. Four running maxima give the same value unless a value
        is not a number or the largest is a zero, whose sign depends on which zero came first;
        those blocks take the plain walk. */
    float largestOf (const float* x, size_t n) noexcept
    {
       #if defined (__SSE2__)
        if (n >= 4 && n % 4 == 0)
        {
            __m128 largest = _mm_loadu_ps (x);
            __m128 unordered = _mm_cmpunord_ps (largest, largest);

            for (size_t i = 4; i < n; i += 4)
            {
                const __m128 v = _mm_loadu_ps (x + i);
                unordered = _mm_or_ps (unordered, _mm_cmpunord_ps (v, v));
                largest = _mm_max_ps (largest, v);
            }

            alignas (16) float lanes[4];
            _mm_store_ps (lanes, largest);
            const float value = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));

            if (_mm_movemask_ps (unordered) == 0 && value != 0.0f)
                return value;
        }
       #endif

        return *std::max_element (x, x + n);
    }

    /** sqrt (re² + im²) per bin; true when some magnitude came out infinite. The square root is
        exact in every form, so the vector one changes nothing. */
    bool fillMagnitudes (const float* __restrict re, const float* __restrict im, float* __restrict out, size_t n) noexcept
    {
        size_t k = 0;
        bool infinite = false;
       #if defined (__SSE2__)
        const __m128 infinity = _mm_set1_ps (std::numeric_limits<float>::infinity());
        __m128 anyInfinite = _mm_setzero_ps();

        for (; k + 4 <= n; k += 4)
        {
            const __m128 r = _mm_loadu_ps (re + k), i = _mm_loadu_ps (im + k);
            const __m128 root = _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (r, r), _mm_mul_ps (i, i)));
            anyInfinite = _mm_or_ps (anyInfinite, _mm_cmpeq_ps (root, infinity));
            _mm_storeu_ps (out + k, root);
        }

        infinite = _mm_movemask_ps (anyInfinite) != 0;
       #endif

        for (; k < n; ++k)
        {
            out[k] = std::sqrt (re[k] * re[k] + im[k] * im[k]);
            infinite = infinite || std::isinf (out[k]);
        }

        return infinite;
    }

    /** The cost of every shift of the next period, all shifts side by side: each cost still sums
        its terms in the order of k, and neighbouring shifts read neighbouring samples. */
    template <int32_t shifts>
    void periodShiftCosts (const float* __restrict period, const float* __restrict next, int32_t lag,
                           float* __restrict cost) noexcept
    {
        for (int32_t s = 0; s < shifts; ++s)
            cost[s] = 0.0f;

        for (int32_t k = 0; k < lag; ++k)
        {
            const float p = period[k];

            for (int32_t s = 0; s < shifts; ++s)
                cost[s] += std::abs (next[k + s] - p);
        }
    }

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
      differenceDft (transformSize),
      spectrumFft (sizesToUse.frameSize)
{
    assert (sizes.minLag >= 1 && sizes.minLag < sizes.maxLag && sizes.maxLag < sizes.frameSize);
    // The candidate features look up bins up to four fundamentals up and shift the low spectrum by one.
    assert (sizes.frameSize / sizes.minLag < harmonicCorrelationBins);

    const auto n = index (sizes.frameSize);
    const auto t = index (transformSize);
    const auto differenceBins = index (differenceDft.getBinCount());
    const auto bins = index (spectrumFft.getBinCount());
    const auto lags = index (sizes.maxLag);

    window.resize (n);
    fillHannWindow (sizes.frameSize, window.data());

    energyPrefix.resize (n + 1);

    padded.assign (t, 0.0f);
    paddedReal.resize (differenceBins);
    paddedImag.resize (differenceBins);
    powerReal.resize (differenceBins);
    powerImag.assign (differenceBins, 0.0f);
    correlation.resize (t);

    difference.resize (lags);
    normalisedDifference.resize (lags);

    windowed.resize (n);
    spectrumReal.resize (bins);
    spectrumImag.resize (bins);
    magnitude.resize (bins);
    logMagnitude.resize (bins);
    zeros.assign (bins, 0.0f);
    cepstrum.resize (n);
    envelope.resize (bins);
    envelopeImag.resize (bins);

    shiftedLog.reserve (index (harmonicCorrelationBins));
    unshiftedLog.reserve (index (harmonicCorrelationBins));
}

//==============================================================================
void PitchFrameAnalyser::analyseFrame (const float* rawBlock, const float* lowPassedBlock)
{
    measureCentre (rawBlock);

    centreClip (lowPassedBlock);
    computeDifferenceFunction (padded.data());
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

void PitchFrameAnalyser::reserveFrames (size_t frames)
{
    for (auto* v : { &framePeak, &zeroCrossingRate, &framePeakAbs, &minNormalisedDifference })
        v->reserve (frames);

    voicingFeatures.reserve (frames);
    lagMinima.reserve (frames);
    candidateFeatures.reserve (frames);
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
    const float firstHalfLargest = largestOf (y, half);
    const float secondHalfLargest = largestOf (y + half, n - half);
    const float level = centreClipShare * std::min (firstHalfLargest, secondHalfLargest);

    // Straight into the zero-padded input of the difference transform.
    clipSamples (y, padded.data(), n, level);
}

void PitchFrameAnalyser::computeDifferenceFunction (const float* z)
{
    const auto n = index (sizes.frameSize);

    // The running sum stays in a register: read back from the array, each step would wait for
    // the store of the one before.
    float* const prefix = energyPrefix.data();
    float running = 0.0f;
    prefix[0] = running;

    for (size_t i = 0; i < n; ++i)
    {
        running += z[i] * z[i];
        prefix[i + 1] = running;
    }

    // Autocorrelation through the power spectrum; the zero tail of the padded frame keeps the
    // circular correlation from wrapping into the lags used.
    if (z != padded.data())
        std::copy (z, z + n, padded.begin());
    differenceDft.forward (padded.data(), paddedReal.data(), paddedImag.data());

    for (size_t k = 0; k < powerReal.size(); ++k)
        powerReal[k] = paddedReal[k] * paddedReal[k] + paddedImag[k] * paddedImag[k];

    differenceDft.inverse (powerReal.data(), powerImag.data(), correlation.data());

    const float total = energyPrefix[n];
    const float scale = 2.0f / static_cast<float> (transformSize);

    for (int32_t lag = 0; lag < sizes.maxLag; ++lag)
        difference[index (lag)] = total + energyPrefix[n - 1 - index (lag)] - energyPrefix[index (lag)]
                                   - scale * correlation[index (lag)];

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

    spectrumFft.forward (windowed.data(), spectrumReal.data(), spectrumImag.data());

    const auto bins = magnitude.size();

    if (fillMagnitudes (spectrumReal.data(), spectrumImag.data(), magnitude.data(), bins))
        for (size_t k = 0; k < bins; ++k)
            if (std::isinf (magnitude[k]))
                magnitude[k] = std::hypot (spectrumReal[k], spectrumImag[k]);   // the squares overflowed, the magnitude may not

    if (sizes.highRate)
        for (auto& m : magnitude)
            m *= highRateMagnitudeScale;

    // Up to about 22 kHz at every rate: bins are equally wide at the normal and the high rate.
    const auto bandEnd = sizes.highRate ? n / 4 : n / 2;
    static_assert (firstPeakBin < firstHighBandBin && firstHighBandBin < endPeakBin);
    assert (bandEnd >= index (endPeakBin));

    // Each sum keeps its own order; walking the bins once lets the band and peak sums overlap.
    const float* m = magnitude.data();
    float low = 0.0f, high = 0.0f, largest = 0.0f, sum = 0.0f;
    size_t k = 0;

    for (; k < index (firstPeakBin); ++k)
        low += m[k];

    for (; k < index (firstHighBandBin); ++k)
    {
        low += m[k];
        const float v = m[k] + peakBinOffset;
        largest = std::max (largest, v);
        sum += v;
    }

    for (; k < index (endPeakBin); ++k)
    {
        high += m[k];
        const float v = m[k] + peakBinOffset;
        largest = std::max (largest, v);
        sum += v;
    }

    for (; k < bandEnd; ++k)
        high += m[k];

    bandEnergyRatio = high / (low + bandRatioGuard);

    // Divided by the bin count of the whole range, as the network was fitted with.
    spectralPeakToMean = largest / (sum / static_cast<float> (endPeakBin));
}

void PitchFrameAnalyser::computeCepstralEnvelope()
{
    const auto n = index (sizes.frameSize);

    // log10 through the natural logarithm, which is quicker to compute.
    constexpr float inverseLn10 = 0.434294482f;

    scaledLogs (magnitude.data(), logMagnitude.data(), logMagnitude.size(), logMagnitudeGuard, inverseLn10);

    // A real block's log magnitude is real and even, so its cepstrum is real.
    spectrumFft.inverse (logMagnitude.data(), zeros.data(), cepstrum.data());

    // Keeping one side of the cepstrum (with half its zero quefrency) gives half the smoothed log
    // spectrum; the features double it back.
    const auto kept = index (sizes.highRate ? 2 * cepstrumLength : cepstrumLength);
    const float scale = 1.0f / static_cast<float> (n);

    cepstrum[0] *= 0.5f;

    for (size_t q = 0; q < kept; ++q)
        cepstrum[q] *= scale;

    std::fill (cepstrum.begin() + static_cast<std::ptrdiff_t> (kept), cepstrum.end(), 0.0f);

    // Only the real part of the envelope's transform is used.
    spectrumFft.forward (cepstrum.data(), envelope.data(), envelopeImag.data());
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
void PitchFrameAnalyser::classifyFrames (std::set<int32_t>& boundaryFrames, const RangeExecutor& executor,
                                         VoicingDecision decision)
{
    constexpr int32_t smoothingTaps = 30;
    constexpr float smoothingCutoff = 0.2f;
    zeroCrossingRate = convolveCurve (zeroCrossingRate, makeLowPassKernel (smoothingTaps, smoothingCutoff), false);

    voicingProbability.assign (voicingFeatures.size(), 0.0f);

    runRanges (executor, voicingFeatures.size(), [this] (size_t first, size_t end)
    {
        for (size_t f = first; f < end; ++f)
            voicingProbability[f] = evaluateVoicingNet (voicingFeatures[f]);
    });

    // Flags share words of the bit vector, so they are set on this thread.
    voiced = decideVoicedFrames (voicingProbability, voicingFeatures, decision);

    clearShortVoicedRuns (voiced);
    silent = findSilentFrames (framePeak, voiced);
    unvoicedSegments = findUnvoicedSegments (framePeak, framePeakAbs, voiced);

    setLagCurve (trackLags (lagMinima, candidateFeatures, voiced, frameCount, sizes, boundaryFrames, executor));
}

//==============================================================================
void PitchFrameAnalyser::setLagCurve (std::vector<float> lags)
{
    lagCurve = std::move (lags);
    periodMarks.assign (lagCurve.size(), {});
    periodsUsed.assign (lagCurve.size(), 1);

    if (voiced.size() != lagCurve.size())
        return;

    // The pitch track overwrites the periods of every frame after a gap's last voiced frame and
    // before its first voiced one, reading only those two; revising the voicing later only widens
    // the gaps. The first frame is read when a gap starts the source.
    for (const auto& gap : findVoicingGaps (voiced))
        for (int32_t f = std::max (gap.p, 0) + 1; f < gap.q; ++f)
            periodsUsed[index (f)] = 0;
}

int32_t PitchFrameAnalyser::periodMarkStride() const noexcept
{
    return periodMarkStep * (sizes.highRate ? 2 : 1);
}

int32_t PitchFrameAnalyser::frameOfPeriod (int64_t blockOffset, int32_t position) const noexcept
{
    const int32_t start = sizes.frameSize / 2;
    return roundHalfAway (static_cast<float> (blockOffset + position - start) / static_cast<float> (sizes.hop));
}

bool PitchFrameAnalyser::blockMeasuresPeriods (int64_t frame) const
{
    const int32_t start = sizes.frameSize / 2;

    for (int32_t q = start; q < start + sizes.hop; q += periodMarkStride())
    {
        const int32_t f = frameOfPeriod (frame * sizes.hop, q);

        if (f >= 0 && f < static_cast<int32_t> (periodsUsed.size()) && periodsUsed[index (f)] != 0)
            return true;
    }

    return false;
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

    for (int32_t q = start; q < start + sizes.hop; q += periodMarkStride())
    {
        const int32_t frame = frameOfPeriod (blockOffset, q);

        if (frame > lastFrame)
            return;

        if (frame < 0 || frame >= static_cast<int32_t> (lagCurve.size()) || periodsUsed[index (frame)] == 0)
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
    constexpr int32_t normalShifts = 2 * periodMarkShift + 1;
    constexpr int32_t highRateShifts = 4 * periodMarkShift + 1;
    const int32_t widest = periodMarkShift * (sizes.highRate ? 2 : 1);
    float cost[highRateShifts];

    if (sizes.highRate)
        periodShiftCosts<highRateShifts> (y + start, y + start + lag - widest, lag, cost);
    else
        periodShiftCosts<normalShifts> (y + start, y + start + lag - widest, lag, cost);

    int32_t best = -widest;
    float bestCost = std::numeric_limits<float>::infinity();

    for (int32_t shift = -widest; shift <= widest; ++shift)
    {
        if (cost[shift + widest] < bestCost)
        {
            bestCost = cost[shift + widest];
            best = shift;
        }
    }

    return best;
}
