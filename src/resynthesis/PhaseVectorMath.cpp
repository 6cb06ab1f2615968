// These loops select between computed values and with GCC's default trapping maths
// the compiler will not evaluate both sides and keeps them scalar. The option changes no result.
// The pragma comes first so that the inline library functions share the options and still inline.
// On x86 the sixteen-float versions would fuse multiplies and adds that the others round apart:
// no fusing keeps every version's results the same.
#if defined(__GNUC__) && ! defined(__clang__)
 #if defined(__x86_64__)
  #pragma GCC optimize ("no-trapping-math", "fp-contract=off")
 #else
  #pragma GCC optimize ("no-trapping-math")
 #endif
#endif

#include "PhaseVectorMath.h"

#include <array>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif


// Sixteen- and eight-float versions for processors that have them, chosen once when the program
// loads. The choosing runs before a sanitizer's runtime is ready, so sanitized builds keep the
// plain version.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
 #define PHASE_VECTOR_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define PHASE_VECTOR_CLONES
#endif

namespace
{
    constexpr float inverseTwoPi = 0.159154943091895f;
    constexpr float halfPi = 1.57079632679490f;
    constexpr float quarterPi = 0.785398163397448f;

    // 2 pi in two parts: the high part has few enough bits that k * high is exact for every k the
    // phases reach, so the reduction keeps the precision of the low part.
    constexpr float twoPiHigh = 6.28125f;
    constexpr float twoPiLow = 0.00193530717958647f;

    // Adding and removing 1.5 * 2^23 rounds a float to the nearest integer (|t| < 2^22) with plain
    // arithmetic that vectorises on every target.
    constexpr float roundingMagic = 12582912.0f;

    constexpr float tanEighthPi = 0.414213562373095f;

    inline float reduceToPi (float x) noexcept
    {
        const float k = (x * inverseTwoPi + roundingMagic) - roundingMagic;
        return (x - k * twoPiHigh) - k * twoPiLow;
    }

    /** cos on [0, pi/2] (Taylor to degree 12: error below 1e-8). */
    inline float cosineQuadrant (float a) noexcept
    {
        const float z = a * a;
        return 1.0f + z * (-0.5f + z * (4.16666667e-2f + z * (-1.38888889e-3f + z * (2.48015873e-5f
                          + z * (-2.75573192e-7f + z * 2.08767570e-9f)))));
    }

    /** sin on [-pi/2, pi/2] (Taylor to degree 13: error below 1e-9). */
    inline float sineQuadrant (float a) noexcept
    {
        const float z = a * a;
        return a + a * z * (-1.66666667e-1f + z * (8.33333333e-3f + z * (-1.98412698e-4f + z * (2.75573192e-6f
                              + z * (-2.50521084e-8f + z * 1.60590438e-10f)))));
    }

    inline float cosineOf (float x) noexcept
    {
        const float a = std::fabs (reduceToPi (x));
        const bool flip = a > halfPi;
        const float mirrored = phasePi - a;
        const float c = cosineQuadrant (flip ? mirrored : a);
        const float negated = -c;
        return flip ? negated : c;
    }

    inline float sineOf (float x) noexcept
    {
        const float r = reduceToPi (x);
        const float above = phasePi - r, below = -phasePi - r;
        const float folded = r > halfPi ? above : (r < -halfPi ? below : r);
        return sineQuadrant (folded);
    }

    inline float phaseOf (float re, float im) noexcept
    {
        const float ax = std::fabs (re), ay = std::fabs (im);
        const float larger = ax > ay ? ax : ay;
        const float smaller = ax > ay ? ay : ax;
        const float ratio = smaller / (larger > 0.0f ? larger : 1.0f);

        // atan on [0, 1]: fold (tan (pi/8), 1] onto [-0.41, 0] around pi/4, then a short polynomial.
        const bool upper = ratio > tanEighthPi;
        const float folded = (ratio - 1.0f) / (ratio + 1.0f);
        const float z = upper ? folded : ratio;
        const float zz = z * z;
        const float poly = (((8.05374449538e-2f * zz - 1.38776856032e-1f) * zz + 1.99777106478e-1f) * zz
                            - 3.33329491539e-1f) * zz * z + z;
        const float first = (upper ? quarterPi : 0.0f) + poly;
        const float fromAxis = halfPi - first;
        const float second = ay > ax ? fromAxis : first;
        const float fromLeft = phasePi - second;
        const float third = re < 0.0f ? fromLeft : second;
        const float negated = -third;
        return im < 0.0f ? negated : third;
    }
}

float wrapPhase (float x) noexcept
{
    const float shifted = x + phasePi;
    return (shifted - phaseTwoPi * std::ceil (shifted / phaseTwoPi)) + phasePi;
}

PHASE_VECTOR_CLONES
void vectorCosine (const float* source, float* destination, int32_t count) noexcept
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] = cosineOf (source[i]);
}

PHASE_VECTOR_CLONES
void vectorSineCosine (const float* source, float* sine, float* cosine, int32_t count) noexcept
{
    for (int32_t i = 0; i < count; ++i)
    {
        const float x = source[i];
        sine[i] = sineOf (x);
        cosine[i] = cosineOf (x);
    }
}

PHASE_VECTOR_CLONES
void vectorPhase (const float* real, const float* imag, float* destination, int32_t count) noexcept
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] = phaseOf (real[i], imag[i]);
}

void vectorMagnitude (const float* real, const float* imag, float* destination, int32_t count) noexcept
{
    int32_t i = 0;

#if defined(__SSE2__)
    // std::sqrt keeps its errno rule and so stays scalar in a loop; sums of squares are never negative.
    for (; i + 4 <= count; i += 4)
    {
        const __m128 re = _mm_loadu_ps (real + i), im = _mm_loadu_ps (imag + i);
        _mm_storeu_ps (destination + i, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im))));
    }
#endif

    for (; i < count; ++i)
        destination[i] = std::sqrt (real[i] * real[i] + imag[i] * imag[i]);
}

namespace
{
    /** The fill for a span known when compiling, so that the span's loop unrolls into vectors. */
    template <int32_t span>
    [[gnu::always_inline]] inline void linearSteps (const float* start, const float* step, float* destination, int32_t count) noexcept
    {
        float ramp[static_cast<size_t> (span)];
        for (int32_t t = 0; t < span; ++t)
            ramp[t] = static_cast<float> (t);

        const int32_t points = count / span;
        for (int32_t j = 0; j < points; ++j)
        {
            const float base = start[j], slope = step[j];
            float* const out = destination + j * span;
            for (int32_t t = 0; t < span; ++t)
                out[t] = base + slope * ramp[t];
        }

        for (int32_t i = points * span; i < count; ++i)
            destination[i] = start[points] + step[points] * static_cast<float> (i - points * span);
    }
}

PHASE_VECTOR_CLONES
void vectorLinearSteps (const float* start, const float* step, int32_t shift, float* destination, int32_t count) noexcept
{
    switch (shift)
    {
        case 0:  linearSteps<1> (start, step, destination, count); return;
        case 1:  linearSteps<2> (start, step, destination, count); return;
        case 2:  linearSteps<4> (start, step, destination, count); return;
        case 3:  linearSteps<8> (start, step, destination, count); return;
        case 4:  linearSteps<16> (start, step, destination, count); return;
        case 5:  linearSteps<32> (start, step, destination, count); return;
        default: break;
    }

    const int32_t span = 1 << shift;
    for (int32_t i = 0; i < count; ++i)
        destination[i] = start[i >> shift] + step[i >> shift] * static_cast<float> (i & (span - 1));
}

PHASE_VECTOR_CLONES
void accumulateHarmonic (const float* phase, const float* deviation, const float* weight, float offset,
                         const float* amplitude, float rampStart, float rampStep, float* output, int32_t count) noexcept
{
    // One pass per case, so that each loop stays free of branches.
    if (deviation == nullptr)
        for (int32_t i = 0; i < count; ++i)
            output[i] += cosineOf (phase[i] + offset) * (amplitude[i] + rampStart + rampStep * static_cast<float> (i));
    else if (weight == nullptr)
        for (int32_t i = 0; i < count; ++i)
            output[i] += cosineOf (phase[i] + deviation[i] + offset) * (amplitude[i] + rampStart + rampStep * static_cast<float> (i));
    else
        for (int32_t i = 0; i < count; ++i)
            output[i] += cosineOf (phase[i] + deviation[i] * weight[i] + offset)
                       * (amplitude[i] + rampStart + rampStep * static_cast<float> (i));
}

namespace
{
    constexpr int32_t tabledTurnCount = 1024;

    /** Entry c: 2 pi added c times in a row from 0, the offset the running sum reaches after c wraps. */
    const float* repeatedTurns() noexcept
    {
        static const auto table = []
        {
            std::array<float, static_cast<size_t> (tabledTurnCount)> sums {};
            float sum = 0.0f;
            for (auto& entry : sums)
            {
                entry = sum;
                sum += phaseTwoPi;
            }
            return sums;
        }();
        return table.data();
    }
}

PHASE_VECTOR_CLONES
void unwrapRisingPhase (float* phase, int32_t count) noexcept
{
    float previousRaw = count > 0 ? phase[0] : 0.0f;

    // Wraps come every few samples at no regular spacing, so a branch on them mispredicts; counting
    // them and reading the summed offset from a table gives the same values without one.
    if (count <= tabledTurnCount)
    {
        const float* const turns = repeatedTurns();
        int32_t wraps = 0;

        for (int32_t i = 1; i < count; ++i)
        {
            const float raw = phase[i];
            wraps += raw - previousRaw < -phasePi ? 1 : 0;
            previousRaw = raw;
            phase[i] = raw + turns[wraps];
        }

        return;
    }

    float offset = 0.0f;

    for (int32_t i = 1; i < count; ++i)
    {
        const float raw = phase[i];
        if (raw - previousRaw < -phasePi)
            offset += phaseTwoPi;
        previousRaw = raw;
        phase[i] = raw + offset;
    }
}
