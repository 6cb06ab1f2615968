/*
 * Builds window and low-pass tables, filters curves, and computes line fits, correlations, robust
 * averages and logarithms over plain arrays. The fit in lineThrough serves both linearRegression
 * and robustRangeAverage, while pearsonCorrelation gathers the sums that pearsonFromSums turns
 * into a result. The fill functions write into the caller's memory, which must have room for the
 * whole count. Where SSE2 is compiled in, scaledLogs works in groups of four and falls back to
 * single values for the rest.
 */
#include "SignalProcessing.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float pi = juce::MathConstants<float>::pi;

    // Must stay at least twice the half width plus one, so that the starting window m / 2 - 3 to m
    // / 2 + 3 lies inside the sorted values. With 7 values it runs from 0 to 6; with 5 it would
    // start at -1.
    constexpr int32_t robustMinimumCount = 7;
    constexpr int32_t robustStartHalfWidth = 3;
    constexpr float robustResidualLimit = 0.6f;   // semitones: callers pass note numbers

    // Sums deviations from the means, which loses less precision than raw products at large
    // indices. The range must not be empty, because n divides both sums. The returned intercept
    // belongs to index 0, not to first: values 2, 4, 6 at indices 1 to 3 give slope 2 and
    // intercept 0.
    template <typename Sequence>
    float lineThrough (const Sequence& y, int32_t first, int32_t end, float& slope)
    {
        const auto n = static_cast<float> (end - first);
        float sumX = 0.0f, sumY = 0.0f;

        for (int32_t i = first; i < end; ++i)
        {
            sumX += static_cast<float> (i);
            sumY += y[static_cast<size_t> (i)];
        }

        const float meanX = sumX / n;
        const float meanY = sumY / n;
        float sxx = 0.0f, sxy = 0.0f;

        for (int32_t i = first; i < end; ++i)
        {
            const float dx = static_cast<float> (i) - meanX;
            sxx += dx * dx;
            sxy += dx * (y[static_cast<size_t> (i)] - meanY);
        }

        // A single point has no slope; call it flat rather than divide by zero.
        slope = sxx > 0.0f ? sxy / sxx : 0.0f;
        return meanY - slope * meanX;
    }

    float mean (const float* values, int32_t count)
    {
        if (count <= 0)
            return 0.0f;

        return std::accumulate (values, values + count, 0.0f) / static_cast<float> (count);
    }
}

// The rounded value must fit in int32_t, since the cast does not check it.
int32_t roundHalfAway (float value) noexcept
{
    return static_cast<int32_t> (std::lround (value));
}

int32_t roundHalfAway (double value) noexcept
{
    return static_cast<int32_t> (std::lround (value));
}

std::vector<float> makeHannWindow (int32_t count, bool symmetric)
{
    if (count <= 0)
        return {};

    // With count 4 the periodic form gives 0, 0.5, 1, 0.5 and the next repeat supplies the closing
    // 0. A symmetric count of 5 includes that 0 itself. A count of 1 keeps period 1 to avoid
    // dividing by zero.
    const int32_t period = (symmetric && count > 1) ? count - 1 : count;
    std::vector<float> window (static_cast<size_t> (count));

    for (int32_t i = 0; i < count; ++i)
        window[static_cast<size_t> (i)] = 0.5f * (1.0f - std::cos (twoPi * static_cast<float> (i) / static_cast<float> (period)));

    return window;
}

// Allocates a temporary vector on each call, unlike fillLowPassKernel.
void fillHannWindow (int32_t count, float* destination)
{
    const auto window = makeHannWindow (count, false);
    std::copy (window.begin(), window.end(), destination);
}

namespace
{
    float hammingValue (int32_t i, int32_t count)
    {
        if (count == 1)
            return 1.0f;

        return 0.54f - 0.46f * std::cos (twoPi * static_cast<float> (i) / static_cast<float> (count - 1));
    }
}

std::vector<float> makeHammingWindow (int32_t count)
{
    std::vector<float> window (static_cast<size_t> (std::max (count, 0)));

    for (int32_t i = 0; i < count; ++i)
        window[static_cast<size_t> (i)] = hammingValue (i, count);

    return window;
}

void fillLowPassKernel (int32_t taps, float cutoff, float* destination)
{
    // An odd count puts the centre on a tap (5 taps: index 2), an even count between two taps.
    const float centre = static_cast<float> (taps - 1) * 0.5f;
    float sum = 0.0f;

    for (int32_t i = 0; i < taps; ++i)
    {
        const float t = (static_cast<float> (i) - centre) * cutoff;
        // At the centre tap sin (0) / 0 would be NaN, so the limit 1 is used.
        const float sinc = t == 0.0f ? 1.0f : std::sin (pi * t) / (pi * t);
        destination[i] = sinc * cutoff * hammingValue (i, taps);
        sum += destination[i];
    }

    // Dividing by the sum lets a constant curve pass unchanged. It also cancels the common cutoff
    // factor, so cutoff shapes the kernel only through t.
    for (int32_t i = 0; i < taps; ++i)
        destination[i] /= sum;
}

std::vector<float> makeLowPassKernel (int32_t taps, float cutoff)
{
    std::vector<float> kernel (static_cast<size_t> (std::max (taps, 0)));
    fillLowPassKernel (taps, cutoff, kernel.data());
    return kernel;
}

std::vector<float> convolveCurve (const std::vector<float>& curve, std::vector<float> kernel, bool zeroPadding)
{
    const auto n = curve.size();
    const auto taps = kernel.size();

    if (taps >= n)
        return curve;

    // The early return guarantees that half is less than n, so the mirrored reads below stay
    // inside the curve. The kernel is applied without reversal, hence the need for symmetry. For
    // 10 values and 5 taps, half is 2, the padded curve has 14 values and the output 9, with
    // output[i] centred on curve[i].
    const auto half = taps / 2;
    std::vector<float> padded;
    padded.reserve (n + 2 * half);

    for (size_t i = 0; i < half; ++i)
        padded.push_back (zeroPadding ? 0.0f : curve[half - 1 - i]);

    padded.insert (padded.end(), curve.begin(), curve.end());

    for (size_t i = 0; i < half; ++i)
        padded.push_back (zeroPadding ? 0.0f : curve[n - 1 - i]);

    const auto outputCount = padded.size() - taps;
    std::vector<float> output (outputCount);

    for (size_t i = 0; i < outputCount; ++i)
    {
        float sum = 0.0f;

        for (size_t k = 0; k < taps; ++k)
            sum += kernel[k] * padded[i + k];

        output[i] = sum;
    }

    return output;
}

float pearsonCorrelation (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto count = a.size();
    float sumA = 0.0f, sumB = 0.0f, sumAA = 0.0f, sumBB = 0.0f, sumAB = 0.0f;

    for (size_t i = 0; i < count; ++i)
    {
        sumA += a[i];
        sumB += b[i];
        sumAA += a[i] * a[i];
        sumBB += b[i] * b[i];
        sumAB += a[i] * b[i];
    }

    return pearsonFromSums (count, sumA, sumAA, sumB, sumBB, sumAB);
}

float pearsonFromSums (size_t count, float sumA, float sumAA, float sumB, float sumBB, float sumAB)
{
    const auto n = static_cast<float> (count);
    const float numerator = n * sumAB - sumA * sumB;
    // Each factor is count squared times a variance, so a constant sequence makes the root 0 and
    // the result falls to 0 instead of dividing by it.
    const float root = std::sqrt ((n * sumBB - sumB * sumB) * (n * sumAA - sumA * sumA));

    // A negative radicand from rounding gives NaN, which fails the test as well.
    return static_cast<double> (root) > 1e-16 ? numerator / root : 0.0f;
}

std::pair<float, float> linearRegression (const std::vector<float>& values, int32_t first, int32_t end)
{
    if (end <= first)
        return { 0.0f, 0.0f };

    float slope = 0.0f;
    const float intercept = lineThrough (values, first, end, slope);
    return { intercept, slope };
}

float robustRangeAverage (int32_t first, int32_t end, const float* values, const std::vector<bool>& flags)
{
    std::vector<float> sorted;

    for (int32_t i = first; i < end; ++i)
        if (flags[static_cast<size_t> (i)])
            sorted.push_back (values[i]);

    const auto m = static_cast<int32_t> (sorted.size());

    if (m == 0)
        return mean (values + first, end - first);

    if (m < robustMinimumCount)
        return mean (sorted.data(), m);

    std::sort (sorted.begin(), sorted.end());

    // From here indices are ranks in the sorted values, so the line describes how the values rise
    // by rank, not over time. With 7 or 8 flagged values the window already reaches an end and the
    // loop below is skipped.
    int32_t lo = m / 2 - robustStartHalfWidth;
    int32_t hi = m / 2 + robustStartHalfWidth;
    float slope = 0.0f;
    float intercept = lineThrough (sorted, lo, hi, slope);
    const auto residualAt = [&] (int32_t i)
    {
        return std::abs (sorted[static_cast<size_t> (i)] - (intercept + slope * static_cast<float> (i)));
    };

    while (lo > 0 && hi < m - 1)
    {
        intercept = lineThrough (sorted, lo, hi, slope);
        const float right = residualAt (hi + 1);
        const float left = residualAt (lo - 1);

        // Growth goes to the side whose next value lies nearer the line, and to the right on a
        // tie. If even the nearer one is beyond the limit, both are, and growth stops. The line is
        // refitted on each pass, so the limit follows the accepted values.
        if (right > left)
        {
            if (left > robustResidualLimit)
                break;
            --lo;
        }
        else
        {
            if (right > robustResidualLimit)
                break;
            ++hi;
        }
    }

    // The line is read at the middle rank of the window: for 7 values, lo is 0 and hi is 6, so at
    // rank 3.
    return intercept + slope * (static_cast<float> (lo + hi) * 0.5f);
}

void scaledLogs (const float* __restrict m, float* __restrict out, size_t n, float guard, float scale) noexcept
{
    size_t k = 0;
   #if defined (__SSE2__)
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
    const __m128 smallest = _mm_set1_ps (std::numeric_limits<float>::min());
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    const __m128 rootHalf = _mm_set1_ps (0.707106781186547524f);
    const __m128i mantissaBits = _mm_set1_epi32 (0x007fffff), halfExponent = _mm_set1_epi32 (0x3f000000);
    const __m128 vGuard = _mm_set1_ps (guard), vScale = _mm_set1_ps (scale);
    constexpr float p[] { 7.0376836292e-2f, -1.1514610310e-1f, 1.1676998740e-1f, -1.2420140846e-1f,
                          1.4249322787e-1f, -1.6668057665e-1f, 2.0000714765e-1f, -2.4999993993e-1f,
                          3.3333331174e-1f };

    for (; k + 4 <= n; k += 4)
    {
        const __m128 x = _mm_add_ps (_mm_loadu_ps (m + k), vGuard);
        const __m128 normal = _mm_and_ps (_mm_cmpge_ps (x, smallest), _mm_cmple_ps (x, largest));

        // Taking the exponent and mantissa apart relies on an implicit leading 1, which zero and
        // subnormal numbers lack. NaN fails both comparisons, so one such value sends its whole
        // group to std::log.
        if (_mm_movemask_ps (normal) != 0xf)
        {
            for (size_t j = k; j < k + 4; ++j)
                out[j] = std::log (m[j] + guard) * scale;
            continue;
        }

        // x = f * 2^e with f in [0.5, 1), then f moved to [sqrt 0.5, sqrt 2) - 1.
        const __m128i bits = _mm_castps_si128 (x);
        // Subtracting 126 rather than the bias 127 matches a mantissa in [0.5, 1). For x = 10, f
        // is 0.625 and e is 4; as f is below sqrt 0.5, e becomes 3 and f becomes 2 * 0.625 - 1 =
        // 0.25, and 1.25 * 8 is 10 again.
        __m128 e = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (126)));
        __m128 f = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, mantissaBits), halfExponent));
        const __m128 low = _mm_cmplt_ps (f, rootHalf);
        e = _mm_sub_ps (e, _mm_and_ps (low, one));
        f = _mm_add_ps (_mm_sub_ps (f, one), _mm_and_ps (low, f));

        const __m128 z = _mm_mul_ps (f, f);
        __m128 y = _mm_set1_ps (p[0]);
        for (size_t i = 1; i < std::size (p); ++i)
            y = _mm_add_ps (_mm_mul_ps (y, f), _mm_set1_ps (p[i]));

        y = _mm_mul_ps (_mm_mul_ps (y, f), z);
        // ln 2 is split into 0.693359375, whose product with e is exact, and this small negative
        // remainder. Adding the small terms first and the large product last limits the rounding
        // error.
        y = _mm_add_ps (y, _mm_mul_ps (e, _mm_set1_ps (-2.12194440e-4f)));
        y = _mm_sub_ps (y, _mm_mul_ps (z, half));
        const __m128 logX = _mm_add_ps (_mm_add_ps (f, y), _mm_mul_ps (e, _mm_set1_ps (0.693359375f)));
        _mm_storeu_ps (out + k, _mm_mul_ps (logX, vScale));
    }
   #endif

    // Takes the last n % 4 values, or all of them without SSE2.
    for (; k < n; ++k)
        out[k] = std::log (m[k] + guard) * scale;
}
