#pragma once

#include "analysis/VoicingFeatures.h"

#include <cstdint>
#include <vector>

/** Which rule turns the voicing network's outputs into the frames' raw voiced flags. */
enum class VoicingDecision
{
    networkOnly,        // the network's output above one half, nothing else
    periodicityFirst    // voiced stretches grow from clearly periodic frames; loudness alone is not enough
};

/** The network reads absolute level, so quiet notes lose their voicing and loud noise gains it.
    The minimum normalised difference does not: on the generated corpus sung frames have a median
    of 0.04 and noise never goes below about 0.5. */
struct VoicingDecisionLimits
{
    // A stretch is voiced only around a frame this periodic that is above the quiet level
    // (FrameClassificationLimits::quietPeak) or voiced by the network.
    static constexpr float clearlyPeriodic = 0.45f;

    // From there it continues over frames the network calls voiced and over frames above the
    // quiet level that are at least this periodic (quiet high notes in breath noise).
    static constexpr float stillPeriodic = 0.7f;

    // Frames far below the periodic sound around them are its reverberation or the fade of a
    // note, not a note: their level (the largest peak within ownLevelReachFrames) more than this
    // below the loudest frame within levelReachFrames that is periodic below levelReferencePeriodic.
    static constexpr float belowSurroundingDb = 22.0f;
    static constexpr int32_t ownLevelReachFrames = 1;
    static constexpr int32_t levelReachFrames = 100;   // about half a second either side
    static constexpr float levelReferencePeriodic = 0.25f;
};

/** The raw voiced flags of all frames, before the cleaning rules; one probability (the network's
    output) and one feature set per frame. */
std::vector<bool> decideVoicedFrames (const std::vector<float>& probabilities,
                                      const std::vector<VoicingFeatures>& features,
                                      VoicingDecision decision = VoicingDecision::periodicityFirst);
