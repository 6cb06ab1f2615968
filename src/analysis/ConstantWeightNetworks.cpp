#include "ConstantWeightNetworks.h"

#include "NetworkTables.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
   #if defined (__SSE2__)
    /** 1 / (1 + e^-z) of four values. e^-z by the Cephes library's expf polynomial (within about
        two ulps), its argument clamped to where e^-z stays a finite normal number, so large |z|
        give 0 and 1; a NaN stays NaN. */
    __m128 logistic4 (__m128 z) noexcept
    {
        constexpr float expLimit = 87.0f;
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 notNumber = _mm_cmpunord_ps (z, z);
        const __m128 x = _mm_min_ps (_mm_max_ps (_mm_sub_ps (_mm_setzero_ps(), z), _mm_set1_ps (-expLimit)),
                                     _mm_set1_ps (expLimit));

        // x = n ln 2 + r with |r| <= ln 2 / 2; ln 2 in two parts keeps r exact.
        const __m128 scaled = _mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504088896341f)), _mm_set1_ps (0.5f));
        __m128 n = _mm_cvtepi32_ps (_mm_cvttps_epi32 (scaled));
        n = _mm_sub_ps (n, _mm_and_ps (_mm_cmpgt_ps (n, scaled), one));   // truncation to floor
        const __m128 r = _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (n, _mm_set1_ps (0.693359375f))),
                                     _mm_mul_ps (n, _mm_set1_ps (-2.12194440e-4f)));

        constexpr float p[] { 1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f,
                              1.6666665459e-1f, 5.0000001201e-1f };
        __m128 y = _mm_set1_ps (p[0]);
        for (size_t i = 1; i < std::size (p); ++i)
            y = _mm_add_ps (_mm_mul_ps (y, r), _mm_set1_ps (p[i]));

        y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (y, _mm_mul_ps (r, r)), r), one);
        const __m128i power = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23);
        const __m128 e = _mm_mul_ps (y, _mm_castsi128_ps (power));

        const __m128 result = _mm_div_ps (one, _mm_add_ps (one, e));
        return _mm_or_ps (_mm_and_ps (notNumber, z), _mm_andnot_ps (notNumber, result));
    }
   #endif

    /** The logistic function of every value, in place. The same formula for every unit, four at a
        time where the processor allows (the last group padded), so a unit's value does not depend
        on its position. */
    template <size_t Units>
    void applyLogistic (float* values) noexcept
    {
       #if defined (__SSE2__)
        constexpr size_t groups = (Units + 3) / 4;
        alignas (16) float padded[groups * 4] {};
        std::copy (values, values + Units, padded);

        for (size_t g = 0; g < groups; ++g)
            _mm_store_ps (padded + 4 * g, logistic4 (_mm_load_ps (padded + 4 * g)));

        std::copy (padded, padded + Units, values);
       #else
        for (size_t u = 0; u < Units; ++u)
            values[u] = 1.0f / (1.0f + std::exp (-values[u]));
       #endif
    }

    template <size_t Inputs, size_t Units>
    void evaluateLayer (const float* x, const float* weights, const float* bias, float* out) noexcept
    {
        // All units' sums side by side, each still adding its inputs in order: the weights are
        // read in the order they are stored, and the sums run on vectors.
        float z[Units] {};

        for (size_t r = 0; r < Inputs; ++r)
            for (size_t u = 0; u < Units; ++u)
                z[u] += x[r] * weights[r * Units + u];

        for (size_t u = 0; u < Units; ++u)
            out[u] = z[u] + bias[u];

        applyLogistic<Units> (out);
    }

    template <size_t Units>
    float linearOutput (const float* hidden, const float* weights, float bias) noexcept
    {
        float y = 0.0f;

        for (size_t u = 0; u < Units; ++u)
            y += hidden[u] * weights[u];

        return y + bias;
    }

    template <size_t Inputs, size_t Units>
    float evaluate (const OneHiddenLayerTables<Inputs, Units>& t, const float* x) noexcept
    {
        float hidden[Units];
        evaluateLayer<Inputs, Units> (x, t.w1, t.b1, hidden);
        return linearOutput<Units> (hidden, t.w2, t.c);
    }

    template <size_t Inputs, size_t Units>
    float evaluate (const TwoHiddenLayerTables<Inputs, Units>& t, const float* x) noexcept
    {
        float first[Units], second[Units];
        evaluateLayer<Inputs, Units> (x, t.w1, t.b1, first);
        evaluateLayer<Units, Units> (first, t.w2, t.b2, second);
        return linearOutput<Units> (second, t.w3, t.c);
    }
}

float evaluateVoicingNet (const VoicingFeatures& features) noexcept
{
    const float x[VoicingFeatures::count] { features.peak, features.zeroCrossingRate, features.bandEnergyRatio,
                                            features.minNormalisedDifference, features.spectralPeakToMean };
    return evaluate (voicingNetworkTables, x);
}

float evaluateOnsetNet (const OnsetInputs& inputs) noexcept
{
    return evaluate (onsetNetworkTables, inputs.data());
}

float evaluateCandidateNet (const CandidateFeatures& features) noexcept
{
    return evaluate (candidateNetworkTables, features.data());
}

float mlpEvaluate (const ContinuityInputs& inputs) noexcept
{
    return evaluate (continuityNetworkTables, inputs.data());
}

static_assert (VoicingNetworkTables::inputs == VoicingFeatures::count);
static_assert (OnsetNetworkTables::inputs == onsetInputCount);
static_assert (CandidateNetworkTables::inputs == candidateFeatureCount);
static_assert (ContinuityNetworkTables::inputs == continuityInputCount);
