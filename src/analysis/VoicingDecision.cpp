/*
 * Decides for each frame whether it is voiced, either by thresholding the network's output or by
 * growing stretches from periodic frames. The second way first measures each frame's level against
 * its surroundings, then derives three flags per frame: seed, candidate and anchor. A single scan
 * joins neighbouring candidates into stretches, keeps those that contain a seed and trims their
 * ends to anchors.
 */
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
        // The deque makes the cost linear whatever the reach, as each frame enters and leaves at
        // most once. With reach 1 the values 1, 3, 2, 0 give 3, 3, 3, 2: frame 1 leaves the front
        // when f reaches 3.
        const size_t n = values.size();
        std::vector<float> largest (n, 0.0f);
        std::deque<size_t> candidates;   // frames of falling value, the largest in front
        size_t next = 0;

        for (size_t f = 0; f < n; ++f)
        {
            for (; next < n && next <= f + reach; ++next)
            {
                // An earlier frame that is no larger also drops out of the window sooner, so it
                // can no longer be the maximum.
                while (! candidates.empty() && values[candidates.back()] <= values[next])
                    candidates.pop_back();
                candidates.push_back (next);
            }

            // Adding the reach to the front avoids the unsigned wrap that f - reach would have
            // near the start. The deque cannot run empty here, because frame f or a later one at
            // least as large is still in it.
            while (candidates.front() + reach < f)
                candidates.pop_front();

            largest[f] = values[candidates.front()];
        }

        return largest;
    }

    /** The frames' levels: each frame's own (the largest peak of its neighbours too: the peak
        spans two hops, less than the period of the lowest voices, so alone it can miss a glottal
        pulse), and two references near it, the loudest frame and the loudest periodic one. */
    struct FrameLevels
    {
        std::vector<float> own, loudestNear, loudestPeriodicAround;

        explicit FrameLevels (const std::vector<VoicingFeatures>& features)
        {
            std::vector<float> peak, periodicPeak;
            for (const auto& x : features)
            {
                peak.push_back (x.peak);
                // Frames that are not periodic enough enter as 0 to keep the indices aligned.
                // Where no periodic frame is in reach the reference is 0, and no frame counts as
                // lying below it.
                periodicPeak.push_back (x.minNormalisedDifference < Limits::levelReferencePeriodic ? x.peak : 0.0f);
            }

            own = slidingMaximum (peak, static_cast<size_t> (Limits::ownLevelReachFrames));
            loudestNear = slidingMaximum (peak, static_cast<size_t> (Limits::neighbourReachFrames));
            loudestPeriodicAround = slidingMaximum (periodicPeak, static_cast<size_t> (Limits::levelReachFrames));
        }

        /** Whether a frame's own level lies below the reference's times the gain. */
        bool below (size_t frame, const std::vector<float>& reference, float gain) const
        {
            return own[frame] < reference[frame] * gain;
        }
    };

    std::vector<bool> decideByPeriodicity (const std::vector<float>& probabilities,
                                           const std::vector<VoicingFeatures>& features)
    {
        const size_t n = std::min (probabilities.size(), features.size());
        const FrameLevels levels (features);
        const float tailGain = std::pow (10.0f, -Limits::belowSurroundingDb / 20.0f);
        // The gains are about 0.079 and 0.25: next to a reference of 0.5, a level under 0.040 is
        // drowned and one under 0.126 is faded.
        const float fadeGain = std::pow (10.0f, -Limits::belowNeighboursDb / 20.0f);

        std::vector<bool> seed (n), candidate (n), anchor (n), voiced (n, false);

        for (size_t f = 0; f < n; ++f)
        {
            const auto& x = features[f];
            const bool drowned = levels.below (f, levels.loudestPeriodicAround, tailGain);
            const bool faded = levels.below (f, levels.loudestNear, fadeGain);
            const bool network = probabilities[f] > Classification::voicedProbability;
            const bool audible = x.peak >= Classification::quietPeak && ! faded;
            const bool tonal = network && x.spectralPeakToMean >= Limits::tonalPeakToMean
                            && x.bandEnergyRatio >= Limits::tonalBandEnergyRatio;
            // Each seed is also an anchor and each anchor also a candidate, so trimming a seeded
            // stretch cannot empty it; keep this nesting when changing a condition. An audible
            // frame at 0.6 that the network rejects is a candidate only. A drowned frame gets none
            // of the flags, even if the network voices it.
            seed[f] = ! drowned && ((x.minNormalisedDifference < Limits::clearlyPeriodic && (audible || network)) || tonal);
            candidate[f] = ! drowned && (network || (audible && x.minNormalisedDifference < Limits::stillPeriodic));
            anchor[f] = ! drowned && (network || (audible && x.minNormalisedDifference < Limits::clearlyPeriodic));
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
            {
                size_t from = first, to = end;
                // If frames 10 to 19 are candidates and the outermost anchors are 12 and 16,
                // frames 12 to 16 become voiced, including any weaker ones between them.
                while (from < to && ! anchor[from])
                    ++from;
                while (to > from && ! anchor[to - 1])
                    --to;
                std::fill (voiced.begin() + static_cast<std::ptrdiff_t> (from),
                           voiced.begin() + static_cast<std::ptrdiff_t> (to), true);
            }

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

    // The features only limit the length of the result here; their values are not read.
    for (size_t f = 0; f < voiced.size(); ++f)
        voiced[f] = probabilities[f] > Classification::voicedProbability;

    return voiced;
}
