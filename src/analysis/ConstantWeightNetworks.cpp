#include "ConstantWeightNetworks.h"

#include "NetworkTables.h"

#include <cmath>

namespace
{
    /** The logistic function in its tanh form, which cannot overflow for large |z|. */
    inline float logistic (float z) noexcept
    {
        return (std::tanh (z * 0.5f) + 1.0f) * 0.5f;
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
            out[u] = logistic (z[u] + bias[u]);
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
