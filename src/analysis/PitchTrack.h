#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

/** The pitch curve of a source and its revised voicing, built from the measured period lengths of
    every frame.

    Voiced frames keep the mean of their measured periods; the first half of every unvoiced gap
    continues the period before it and the second half anticipates the period after it, so the curve
    is defined everywhere. Voiced frames next to a gap whose note lies outside the range the
    recording mostly uses, and that are not confidently voiced, become unvoiced first.
*/
struct PitchTrack
{
    std::vector<float> pitchCurve;   // per frame: cycles per analysis block (frameSize / period), at least 1
    std::vector<bool> voiced;
};

/** A maximal run of unvoiced frames: p the last voiced frame before it (-1 when the run starts at
    frame 0), q the first voiced frame after it (the last frame when the run reaches the end). */
struct VoicingGap
{
    int32_t p = -1;
    int32_t q = 0;

    bool operator== (const VoicingGap& other) const noexcept   { return p == other.p && q == other.q; }
};

struct PitchTrackLimits
{
    static constexpr int32_t sparseNoteFrames = 50;       // a note bin with this many frames or fewer is sparse
    static constexpr float protectingProbability = 0.85f;  // voicing this sure is never trimmed
    static constexpr int32_t smoothingTaps = 30;
    static constexpr float smoothingCutoff = 0.3f;
    static constexpr float lowestPitch = 1.0f;              // one cycle per block
};

/** Builds the track: the steps below in order. voiced is revised in place and copied into the
    result; lagCurve, periodMarks, voicingProbability and voiced have one entry per frame. */
PitchTrack buildPitchTrackFromPeriods (int32_t frameSize, double sampleRate, const std::vector<float>& lagCurve,
                                       const std::vector<std::vector<int32_t>>& periodMarks,
                                       const std::vector<float>& voicingProbability, std::vector<bool>& voiced);

//==============================================================================
// The steps of buildPitchTrackFromPeriods, in order.

/** Per frame the mean of its measured period lengths, -1 where none was measured. */
std::vector<float> meanPeriodLengths (const std::vector<std::vector<int32_t>>& periodMarks);

/** The unvoiced gaps in frame order. */
std::vector<VoicingGap> findVoicingGaps (const std::vector<bool>& voiced);

/** The note (69 = 440 Hz) of a lag in samples, rounded to the nearest note. */
int32_t noteOfLag (double sampleRate, float lag);

/** The note range the voiced frames mostly use, from the histogram of their notes: from one below
    the lowest well-used note to one above the highest, where a note with more than 50 frames is
    well used and the scan from each end stops at the first one. Nothing when fewer than two
    distinct notes are voiced. */
std::optional<std::pair<int32_t, int32_t>> commonNoteRange (const std::vector<int32_t>& notes,
                                                            const std::vector<bool>& voiced);

/** Clears voiced frames next to each gap, walking away from it, until the first frame whose note is
    within [lower, upper] or whose voicing probability is above 0.85. */
void trimGapEdges (const std::vector<VoicingGap>& gaps, const std::vector<int32_t>& notes,
                   const std::vector<float>& voicingProbability, std::pair<int32_t, int32_t> range,
                   std::vector<bool>& voiced);

/** Fills each gap's mean periods: the first half continues the period before it, the second half
    takes the period after it (the period before when the gap reaches the end; the period after when
    nothing voiced precedes it). voicedFrames is the length of the voicing the gaps were found in. */
void fillGapPeriods (const std::vector<VoicingGap>& gaps, int32_t voicedFrames, std::vector<float>& meanPeriods);

/** Each remaining negative period takes the nearest positive one, searching outwards with the
    earlier frame first at each distance; it stays when there is none. */
void fillMissingPeriods (std::vector<float>& meanPeriods);

/** frameSize / period per frame, smoothed, never below 1. */
std::vector<float> pitchCurveFromPeriods (int32_t frameSize, const std::vector<float>& meanPeriods);
