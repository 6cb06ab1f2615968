/*
 * Turns per-frame measurements into smoothed curves, combines them through the onset network and
 * finds the frames where novelty peaks. The two variation curves work alike: each sums the
 * absolute steps over a short stretch ahead, pads its end with zeros and is smoothed twice.
 * computeOnsetCurve takes one value per frame from every input and smooths the network's answers
 * in the same way. No function keeps state between calls.
 */
#include "OnsetCurves.h"

#include "ConstantWeightNetworks.h"
#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int32_t pitchSmoothingTaps = 60;
    constexpr float pitchSmoothingCutoff = 0.035f;
    constexpr int32_t pitchVariationSteps = 7;          // differences summed per frame
    constexpr float pitchVariationScale = 0.125f;
    constexpr size_t pitchVariationTail = 8;            // zeros for the frames the sum cannot reach
    constexpr int32_t variationSmoothingTaps = 60;
    constexpr float variationSmoothingCutoff = 0.2f;

    constexpr size_t peakVariationSteps = 9;
    constexpr float peakVariationDivisor = 10.0f;
    constexpr float peakVariationGuard = 1e-5f;
    constexpr float largestPeakVariation = 2.0f;
    constexpr size_t peakVariationReach = 10;           // frames after the start the window needs
    constexpr size_t peakVariationTail = 5;
    constexpr int32_t peakSmoothingTaps = 20;
    constexpr float peakSmoothingCutoff = 0.2f;

    constexpr int32_t onsetSmoothingTaps = 20;
    constexpr float onsetSmoothingCutoff = 0.09f;

    constexpr float noveltyPeakThreshold = 0.005f;

    std::vector<float> smoothTwice (std::vector<float> curve, int32_t taps, float cutoff)
    {
        const auto kernel = makeLowPassKernel (taps, cutoff);
        curve = convolveCurve (curve, kernel, false);
        return convolveCurve (curve, kernel, false);
    }
}

std::vector<float> pitchVariationCurve (const std::vector<float>& pitchTrack)
{
    const auto smoothed = smoothTwice (pitchTrack, pitchSmoothingTaps, pitchSmoothingCutoff);
    const auto n = smoothed.size();
    std::vector<float> variation;

    if (n > pitchVariationTail)
    {
        variation.reserve (n);

        // Seven steps read smoothed[i] to smoothed[i + 7]. The last i is n - 9, which gives n - 8
        // values; the padding below brings the count back to n.
        for (size_t i = 0; i + pitchVariationTail < n; ++i)
        {
            float sum = 0.0f;
            for (size_t j = i; j < i + pitchVariationSteps; ++j)
                sum += std::abs (smoothed[j + 1] - smoothed[j]);

            variation.push_back (pitchVariationScale * sum);
        }
    }

    variation.resize (variation.size() + pitchVariationTail, 0.0f);
    variation = smoothTwice (std::move (variation), variationSmoothingTaps, variationSmoothingCutoff);

    // The sums are never negative, so a value below zero can only come from the smoothing.
    for (auto& v : variation)
        v = std::abs (v);

    return variation;
}

std::vector<float> envelopeFeatureCurve (const std::vector<float>& framePeaks)
{
    const auto n = framePeaks.size();
    std::vector<float> variation;

    if (n > peakVariationReach)
    {
        variation.reserve (n - peakVariationTail);

        // Nine steps reach as far as framePeaks[i + 9]. The loop gives n - 10 values and the tail
        // adds 5, so the curve stays 5 frames shorter than its input.
        for (size_t i = 0; i + peakVariationReach < n; ++i)
        {
            float sum = 0.0f;
            for (size_t j = i; j < i + peakVariationSteps; ++j)
                sum += std::abs (framePeaks[j + 1] - framePeaks[j]);

            // The guard keeps a silent start from dividing by zero: peaks going from 0 to 0.5 give
            // 0.05 / 0.00001 = 5000, capped at 2. A rise from 0.1 to 0.55 in equal steps gives
            // about 0.45.
            const float relative = sum / peakVariationDivisor / (framePeaks[i] + peakVariationGuard);
            variation.push_back (std::min (relative, largestPeakVariation));
        }
    }

    variation.resize (variation.size() + peakVariationTail, 0.0f);
    return smoothTwice (std::move (variation), peakSmoothingTaps, peakSmoothingCutoff);
}

std::vector<float> computeOnsetCurve (const std::vector<float>& novelty, const std::vector<float>& level,
                                      const std::vector<float>& pitchVariation, const std::vector<float>& peakVariation,
                                      const std::vector<bool>& voiced, const std::vector<float>& framePeaks)
{
    // The shortest input sets the length, so a peak variation curve that ends 5 frames early
    // shortens the onset curve as well.
    const auto frames = std::min ({ novelty.size(), level.size(), pitchVariation.size(), peakVariation.size(),
                                    voiced.size(), framePeaks.size() });
    std::vector<float> onset;
    onset.reserve (frames);

    // The values must stand in the order of the rows of the network's first weight matrix, with
    // the frame peak before the voicing; the parameters here are ordered differently.
    for (size_t i = 0; i < frames; ++i)
        onset.push_back (evaluateOnsetNet ({ novelty[i], level[i], pitchVariation[i], peakVariation[i], framePeaks[i],
                                             voiced[i] ? 1.0f : -1.0f }));

    return smoothTwice (std::move (onset), onsetSmoothingTaps, onsetSmoothingCutoff);
}

std::set<int32_t> findNoveltyBoundaries (const std::vector<float>& novelty)
{
    const auto n = static_cast<int32_t> (novelty.size());
    std::set<int32_t> boundaries;

    if (n == 0)
        return boundaries;

    boundaries.insert ({ 0, n - 1 });

    for (int32_t i = 1; i + 1 < n; ++i)
    {
        const auto f = static_cast<size_t> (i);

        if (novelty[f] > novelty[f - 1] && novelty[f] > novelty[f + 1] && novelty[f] > noveltyPeakThreshold)
            boundaries.insert (i);
    }

    return boundaries;
}

std::vector<float> normaliseOnsetStrength (const std::vector<float>& onset)
{
    std::vector<float> strength;
    strength.reserve (onset.size() + 1);

    if (! onset.empty())
    {
        const auto [lowest, highest] = std::minmax_element (onset.begin(), onset.end());
        const float range = *highest - *lowest;

        // The values 0.2, 0.6 and 0.4 become 0, 1 and 0.5. Without the range test a constant curve
        // would divide zero by zero.
        for (const float x : onset)
            strength.push_back (range > 0.0f ? (x - *lowest) / range : 0.0f);
    }

    strength.push_back (0.0f);
    return strength;
}
