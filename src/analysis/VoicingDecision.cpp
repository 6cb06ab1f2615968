#include "VoicingDecision.h"
#include "FrameClassification.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{
    using Limits = VoicingDecisionLimits;
    using Classification = FrameClassificationLimits;

    /** Per frame, the largest value within the reach either side. */
    std::vector<float> slidingMaximum (const std::vector<float>& values, size_t reach)
    {
        const size_t n = values.size();
        std::vector<float> largest (n, 0.0f);
        std::deque<size_t> candidates;   // frames of falling value, the largest in front
        size_t next = 0;

        for (size_t f = 0; f < n; ++f)
        {
            for (; next < n && next <= f + reach; ++next)
            {
                while (! candidates.empty() && values[candidates.back()] <= values[next])
                    candidates.pop_back();
                candidates.push_back (next);
            }

            while (candidates.front() + reach < f)
                candidates.pop_front();

            largest[f] = values[candidates.front()];
        }

        return largest;
    }

    /** Per frame, whether it lies far below the periodic sound around it. A frame's own level is
        the largest peak of its neighbours too: the peak spans two hops, less than the period of
        the lowest voices, so alone it can miss a glottal pulse. */
    std::vector<bool> farBelowSurroundings (const std::vector<VoicingFeatures>& features)
    {
        std::vector<float> peak, periodicPeak;
        for (const auto& x : features)
        {
            peak.push_back (x.peak);
            periodicPeak.push_back (x.minNormalisedDifference < Limits::levelReferencePeriodic ? x.peak : 0.0f);
        }

        const auto own = slidingMaximum (peak, static_cast<size_t> (Limits::ownLevelReachFrames));
        const auto surrounding = slidingMaximum (periodicPeak, static_cast<size_t> (Limits::levelReachFrames));
        const float farBelow = std::pow (10.0f, -Limits::belowSurroundingDb / 20.0f);

        std::vector<bool> drowned (features.size());
        for (size_t f = 0; f < features.size(); ++f)
            drowned[f] = own[f] < surrounding[f] * farBelow;

        return drowned;
    }

    std::vector<bool> decideByPeriodicity (const std::vector<float>& probabilities,
                                           const std::vector<VoicingFeatures>& features)
    {
        const size_t n = std::min (probabilities.size(), features.size());
        const auto drowned = farBelowSurroundings (features);

        std::vector<bool> seed (n), candidate (n), voiced (n, false);

        for (size_t f = 0; f < n; ++f)
        {
            const auto& x = features[f];
            const bool network = probabilities[f] > Classification::voicedProbability;
            const bool audible = x.peak >= Classification::quietPeak;
            seed[f] = ! drowned[f] && x.minNormalisedDifference < Limits::clearlyPeriodic && (audible || network);
            candidate[f] = ! drowned[f] && (network || (audible && x.minNormalisedDifference < Limits::stillPeriodic));
        }

        for (size_t first = 0; first < n;)
        {
            if (! candidate[first])
            {
                ++first;
                continue;
            }

            size_t end = first;
            bool seeded = false;

            for (; end < n && candidate[end]; ++end)
                seeded = seeded || seed[end];

            if (seeded)
                std::fill (voiced.begin() + static_cast<std::ptrdiff_t> (first),
                           voiced.begin() + static_cast<std::ptrdiff_t> (end), true);

            first = end;
        }

        return voiced;
    }
}

std::vector<bool> decideVoicedFrames (const std::vector<float>& probabilities,
                                      const std::vector<VoicingFeatures>& features, VoicingDecision decision)
{
    if (decision == VoicingDecision::periodicityFirst)
        return decideByPeriodicity (probabilities, features);

    std::vector<bool> voiced (std::min (probabilities.size(), features.size()), false);

    for (size_t f = 0; f < voiced.size(); ++f)
        voiced[f] = probabilities[f] > Classification::voicedProbability;

    return voiced;
}
