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

    // A frame the network voices whose spectrum has one strong peak while its upper band holds at
    // least half the magnitude of the lower also starts one: high notes in loud breath noise, whose
    // fundamental the low-passed difference function hardly sees. Noise with that much in the
    // upper band never has such a peak; brown and low-passed noise have one, but hardly any upper band.
    static constexpr float tonalPeakToMean = 50.0f;
    static constexpr float tonalBandEnergyRatio = 0.5f;

    // From there it continues over frames the network calls voiced and over frames above the
    // quiet level that are at least this periodic (quiet high notes in breath noise); those only
    // fill between the others, a stretch never ends on one (at a note's edges they are the blocks
    // that reach into it).
    static constexpr float stillPeriodic = 0.7f;

    // Frames far below the periodic sound around them are its reverberation or the fade of a
    // note, not a note: their level (the largest peak within ownLevelReachFrames) more than this
    // below the loudest frame within levelReachFrames that is periodic below levelReferencePeriodic.
    static constexpr float belowSurroundingDb = 22.0f;
    static constexpr int32_t ownLevelReachFrames = 1;
    static constexpr int32_t levelReachFrames = 100;   // about half a second either side
    static constexpr float levelReferencePeriodic = 0.25f;

    // A frame the network does not voice is voiced by its periodicity only when it is not far
    // below the loudest frame near it: the frames around a note, whose blocks reach into it, are
    // periodic but much quieter than the note.
    static constexpr float belowNeighboursDb = 12.0f;
    static constexpr int32_t neighbourReachFrames = 15;
};

/** The raw voiced flags of all frames, before the cleaning rules; one probability (the network's
    output) and one feature set per frame. */
std::vector<bool> decideVoicedFrames (const std::vector<float>& probabilities,
                                      const std::vector<VoicingFeatures>& features,
                                      VoicingDecision decision = VoicingDecision::periodicityFirst);
