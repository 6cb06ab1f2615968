#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/** Small numerical building blocks shared by the analysis, the document model and the resynthesis.
    Everything works in single precision and keeps no state between calls. */

/** Rounds half away from zero (0.5 -> 1, -0.5 -> -1), as every frame, sample and note rounding does. */
int32_t roundHalfAway (float value) noexcept;
int32_t roundHalfAway (double value) noexcept;

/** N Hann values; periodic (starts at 0, never reaches the final 0) or symmetric (ends in 0). */
std::vector<float> makeHannWindow (int32_t count, bool symmetric);

/** N symmetric Hamming values (N >= 2; a single value is 1). */
std::vector<float> makeHammingWindow (int32_t count);

/** Writes N periodic Hann values into destination. */
void fillHannWindow (int32_t count, float* destination);

/** Hamming-windowed sinc low-pass kernel of N taps summing to 1; the pass band ends at cutoff times
    the Nyquist frequency. */
std::vector<float> makeLowPassKernel (int32_t taps, float cutoff);

/** The same kernel written into destination without allocating (for the audio thread). */
void fillLowPassKernel (int32_t taps, float cutoff, float* destination);

/** Convolves a curve with a symmetric kernel, padding both ends with zeros or with the mirrored
    curve (edge sample included). The result has n values for an even kernel length and n - 1 for an
    odd one; a kernel not shorter than the curve returns the curve unchanged. */
std::vector<float> convolveCurve (const std::vector<float>& curve, std::vector<float> kernel, bool zeroPadding);

/** scale * ln (m[k] + guard) for n values (m and out distinct). Four at a time through the
    polynomial of the Cephes library's logf, within a few units in the last place of std::log on
    positive normal sums; a group holding anything else (infinite, NaN, zero or below) takes
    std::log. */
void scaledLogs (const float* m, float* out, size_t n, float guard, float scale) noexcept;

/** Pearson correlation over the length of a (b is at least as long); 0 when either side is constant. */
float pearsonCorrelation (const std::vector<float>& a, const std::vector<float>& b);

/** The correlation from the sums pearsonCorrelation() forms: of a, of a², of b, of b² and of a·b
    over count values. Callers that correlate one sequence with many sum its own terms once. */
float pearsonFromSums (size_t count, float sumA, float sumAA, float sumB, float sumBB, float sumAB);

/** Least-squares line through (index, v[index]) for index in [first, end): {intercept, slope}. */
std::pair<float, float> linearRegression (const std::vector<float>& values, int32_t first, int32_t end);

/** Average of the flagged values in [first, end) that ignores outliers: fewer than 7 flagged values
    give their mean (none flagged: the mean of the whole range); otherwise a line is fitted to the
    sorted middle values and grown outwards while the next value lies within 0.6 of it. */
float robustRangeAverage (int32_t first, int32_t end, const float* values, const std::vector<bool>& flags);
