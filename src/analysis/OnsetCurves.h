#pragma once

#include <cstdint>
#include <set>
#include <vector>

/** The per-frame curves that note starts are picked from, and the onset curve the onset network
    makes of them. Every curve is indexed by analysis frame. */

/** How much the twice-smoothed pitch track moves over the next 8 frames, smoothed again and made
    non-negative; n values (8 zeros for a track of 8 values or fewer). */
std::vector<float> pitchVariationCurve (const std::vector<float>& pitchTrack);

/** How much the frame peak moves over the next 10 frames relative to its value at the start, at
    most 2, smoothed; n - 5 values (5 zeros for 10 values or fewer). */
std::vector<float> envelopeFeatureCurve (const std::vector<float>& framePeaks);

/** The onset network's score of every frame that all four curves and the voiced flags cover,
    smoothed. framePeaks is the frame peak the network sees. */
std::vector<float> computeOnsetCurve (const std::vector<float>& novelty, const std::vector<float>& level,
                                      const std::vector<float>& pitchVariation, const std::vector<float>& peakVariation,
                                      const std::vector<bool>& voiced, const std::vector<float>& framePeaks);

/** The ends of the novelty curve and its local maxima above 0.005: the frames where the sound
    changes, which lag chains must not run across. */
std::set<int32_t> findNoveltyBoundaries (const std::vector<float>& novelty);

/** The onset curve scaled to [0, 1] by its minimum and maximum, with one 0 appended for the frame
    the curve does not reach. A constant curve becomes all zeros. */
std::vector<float> normaliseOnsetStrength (const std::vector<float>& onset);
