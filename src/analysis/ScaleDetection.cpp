#include "ScaleDetection.h"

#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    constexpr int pitchClasses = 12;
    using Profile = std::array<float, pitchClasses>;

    // The published Krumhansl-Kessler key profiles, indexed by the interval above the key note.
    constexpr Profile majorProfile { 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
    constexpr Profile minorProfile { 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

    int wrap (int value) { return ((value % pitchClasses) + pitchClasses) % pitchClasses; }

    /** How well the histogram, read from the tonic upwards, follows the key profile, in [0, 1].
        Correlating the transposed histogram itself names the key; correlating its dot products with
        every transposition of the profile instead favours the relative major or minor. */
    float scoreFor (const std::vector<float>& histogram, int tonic, const Profile& profile)
    {
        std::vector<float> fromTonic (pitchClasses);
        for (int m = 0; m < pitchClasses; ++m)
            fromTonic[size_t (m)] = histogram[size_t (wrap (m + tonic))];

        const std::vector<float> reference (profile.begin(), profile.end());
        return (pearsonCorrelation (fromTonic, reference) + 1.0f) / 2.0f;
    }
}

std::vector<float> pitchClassHistogram (const std::vector<float>& pitchValues)
{
    std::vector<float> bins (pitchClasses, 0.0f);

    for (const auto value : pitchValues)
    {
        // A value that is not a number has no pitch class; skip it rather than index with it.
        if (! std::isfinite (value))
            continue;

        const auto lo = std::max (std::floor (value), 0.0f);
        const auto hi = std::max (std::ceil (value), 0.0f);
        const auto loBin = size_t (std::fmod (lo, float (pitchClasses)));
        const auto hiBin = size_t (std::fmod (hi, float (pitchClasses)));

        if (lo != hi)
        {
            bins[loBin] += hi - value;
            bins[hiBin] += value - lo;
        }
        else
        {
            bins[loBin] += 1.0f;
        }
    }

    return bins;
}

std::vector<ScaleCandidate> detectScales (const std::vector<float>& pitchValues)
{
    const auto histogram = pitchClassHistogram (pitchValues);

    std::vector<ScaleCandidate> candidates;
    candidates.reserve (2 * pitchClasses);

    for (int tonic = 0; tonic < pitchClasses; ++tonic)
    {
        candidates.push_back ({ tonic, 0, scoreFor (histogram, tonic, majorProfile) });
        candidates.push_back ({ tonic, 1, scoreFor (histogram, tonic, minorProfile) });
    }

    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const ScaleCandidate& a, const ScaleCandidate& b) { return a.score > b.score; });
    return candidates;
}
