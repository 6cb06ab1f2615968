#pragma once

#include <cstdint>
#include <utility>
#include <vector>

/** Where the notes of a source begin: an ascending list of frames from 0 to the last frame, one
    note between each two neighbours.

    Peaks of the onset curve give the first boundaries, the ends of silences are added, boundaries
    then move back to nearby voicing onsets, and voiced stretches interrupted by an unvoiced gap are
    split at the gap. Minimum spacings of 12 to 14 frames keep notes from becoming too short.
*/

struct NoteBoundaryLimits
{
    static constexpr float onsetPeakThreshold = 0.1668896f;   // a peak must be strictly higher
    static constexpr float separatingDip = 0.07f;
    static constexpr int32_t spacingWithDip = 12;
    static constexpr int32_t spacingWithoutDip = 14;
    static constexpr int32_t silenceEndDistance = 30;         // a silence end nearer a peak than this adds nothing
    static constexpr int32_t longestMovedOverStretch = 15;
    static constexpr int32_t shortestNote = 12;               // after a move or a split
    static constexpr int32_t endSnapDistance = 18;
    static constexpr float silenceSeparatingLevel = 0.025f;
};

using FrameRun = std::pair<int32_t, int32_t>;

/** The boundaries of a source of frameCount frames; an empty list when there are no frames. The
    onset curve may be shorter than the other inputs, which cover every frame. */
std::vector<int32_t> pickNoteBoundaries (const std::vector<float>& onset, const std::vector<float>& framePeaks,
                                         const std::vector<bool>& voiced, const std::vector<bool>& silent,
                                         int32_t frameCount);

/** The runs of set flags as (frame before the run, first frame after it), the last frame for a run
    that reaches the end; a run starting at frame 0 starts at 0, and a run only one clear frame after
    the previous one starts where that one did. Neighbouring runs with no level above 0.025 between
    them are merged. */
std::vector<FrameRun> findSilentRuns (const std::vector<bool>& flags, const std::vector<float>& levels);

//==============================================================================
// The steps of pickNoteBoundaries, in order.

/** 0, every local maximum of the onset curve above the threshold (frames 1 to n - 2), and n - 1. */
std::vector<int32_t> findOnsetPeaks (const std::vector<float>& onset);

/** Removes the weaker of every two neighbouring peaks that are too close: fewer than 12 frames apart
    with a dip of at least 0.07 between them, fewer than 14 without. Every decision looks at the
    unthinned list, and the leading 0 takes no part. */
std::vector<int32_t> thinOnsetPeaks (const std::vector<float>& onset, const std::vector<int32_t>& peaks);

/** Adds the ends of the silent runs that lie 30 frames or more from every boundary, and sorts. */
void addSilenceEnds (std::vector<int32_t>& boundaries, const std::vector<FrameRun>& silentRuns);

/** Moves each boundary back over the voiced stretch of at most 15 frames that ends at it, to the
    unvoiced frame before the stretch, when the note before it keeps at least 12 frames. */
void moveToVoicingOnsets (std::vector<int32_t>& boundaries, const std::vector<bool>& voiced);

/** Splits each note at its first unvoiced gap after a voiced frame, at the quieter of the gap's
    first frame and the voiced frame after it; a split too near an end moves that end instead. */
void splitAtVoicingGaps (std::vector<int32_t>& boundaries, const std::vector<bool>& voiced,
                         const std::vector<float>& framePeaks);

/** Sorts, starts the list at 0 and ends it at the last frame, dropping a last boundary fewer than
    18 frames before it. */
void snapBoundaryEnds (std::vector<int32_t>& boundaries, int32_t frameCount);
