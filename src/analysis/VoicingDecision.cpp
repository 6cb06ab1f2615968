#include "VoicingDecision.h"
#include "FrameClassification.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{
    using Limits = VoicingDecisionLimits;
    using Classification = FrameClassificationLimits;

    /** Per frame, the largest peak within the reach among the frames periodic enough to set the
        level of the sound around them; 0 where there is none. */
    std::vector<float> surroundingPeriodicPeak (const std::vector<VoicingFeatures>& features)
    {
        const size_t n = features.size();
        const auto reach = static_cast<size_t> (Limits::levelReachFrames);
        auto periodicPeak = [&features] (size_t f)
        {
            return features[f].minNormalisedDifference < Limits::levelReferencePeriodic ? features[f].peak : 0.0f;
        };

        std::vector<float> surrounding (n, 0.0f);
        std::deque<size_t> candidates;   // frames of falling periodic peak, the largest in front
        size_t next = 0;

        for (size_t f = 0; f < n; ++f)
        {
            for (; next < n && next <= f + reach; ++next)
            {
                while (! candidates.empty() && periodicPeak (candidates.back()) <= periodicPeak (next))
                    candidates.pop_back();
                candidates.push_back (next);
            }

            while (candidates.front() + reach < f)
                candidates.pop_front();

            surrounding[f] = periodicPeak (candidates.front());
        }

        return surrounding;
    }

    std::vector<bool> decideByPeriodicity (const std::vector<float>& probabilities,
                                           const std::vector<VoicingFeatures>& features)
    {
        const size_t n = std::min (probabilities.size(), features.size());
        const auto surrounding = surroundingPeriodicPeak (features);
        const float farBelow = std::pow (10.0f, -Limits::belowSurroundingDb / 20.0f);

        std::vector<bool> seed (n), candidate (n), voiced (n, false);

        for (size_t f = 0; f < n; ++f)
        {
            const auto& x = features[f];
            const bool network = probabilities[f] > Classification::voicedProbability;
            const bool audible = x.peak >= Classification::quietPeak;
            const bool drowned = x.peak < surrounding[f] * farBelow;
            seed[f] = ! drowned && x.minNormalisedDifference < Limits::clearlyPeriodic && (audible || network);
            candidate[f] = ! drowned && (network || (audible && x.minNormalisedDifference < Limits::stillPeriodic));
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
