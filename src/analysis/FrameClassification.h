#pragma once

#include <cstdint>
#include <vector>

/** The cleaning rules that turn per-frame voicing decisions and levels into voiced, silent and
    sounding-unvoiced frames. Frames are analysis hops; every vector is indexed by frame. */

/** A stretch of sounding unvoiced frames (consonants, breath), both ends inclusive. */
struct UnvoicedSegment
{
    int32_t first = 0;   // one frame before the stretch, or 0
    int32_t last = 0;

    bool operator== (const UnvoicedSegment& other) const noexcept   { return first == other.first && last == other.last; }
};

struct FrameClassificationLimits
{
    static constexpr float voicedProbability = 0.5f;   // voiced when the network says more than this
    static constexpr int32_t shortestVoicedRun = 4;
    static constexpr float quietPeak = 0.004f;
    static constexpr int32_t shortestSilence = 16;
    static constexpr float soundingPeak = 0.002f;
    static constexpr int32_t longestFilledGap = 4;
};

/** Clears voiced runs of 1 to 3 frames that end before an unvoiced frame; a run that reaches the
    last frame is kept whatever its length. */
void clearShortVoicedRuns (std::vector<bool>& voiced);

/** Silent frames: runs of at least 16 unvoiced frames whose peak is below 0.004, and such a run of
    any length at the end. One flag per peak. */
std::vector<bool> findSilentFrames (const std::vector<float>& framePeak, const std::vector<bool>& voiced);

/** Stretches of unvoiced frames with a peak above 0.002, grown into neighbours while their peak
    keeps falling (never across a voiced frame), with gaps of up to 4 frames filled. peakForGrowth
    is the peak the growth follows. */
std::vector<UnvoicedSegment> findUnvoicedSegments (const std::vector<float>& framePeak,
                                                   const std::vector<float>& peakForGrowth,
                                                   const std::vector<bool>& voiced);
