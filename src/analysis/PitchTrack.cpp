/*
 * Turns the period lengths measured for each frame into a smoothed pitch curve and corrects the
 * voicing flags on the way. buildPitchTrackFromPeriods() averages the periods, lets
 * reviseVoicing() clear doubtful voiced frames, then fills the gaps and finally whatever still
 * lacks a period. A negative mean is the steps' shared signal for "nothing measured", so averaging
 * comes first and the conversion to pitch last. The steps keep no state between calls; the voicing
 * flags and the mean periods are changed in place.
 */
#include "PitchTrack.h"

#include "FrameClassification.h"
#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
    using Limits = PitchTrackLimits;

    constexpr double referenceHz = 440.0;
    constexpr double referenceNote = 69.0;
    constexpr double notesPerOctave = 12.0;

    size_t index (int32_t i) noexcept   { return static_cast<size_t> (i); }

    int32_t count (size_t n) noexcept   { return static_cast<int32_t> (n); }

    /** Keeps voicing only where it fits the voice's common note range: gap edges outside the range
        are trimmed and voiced runs too short to be sung are cleared. Returns the gaps the filling
        works from. */
    std::vector<VoicingGap> reviseVoicing (double sampleRate, const std::vector<float>& lagCurve,
                                           const std::vector<float>& voicingProbability, std::vector<bool>& voiced,
                                           std::vector<VoicingGap> gaps)
    {
        if (lagCurve.empty())
            return gaps;

        std::vector<int32_t> notes;
        notes.reserve (lagCurve.size());

        for (const float lag : lagCurve)
            notes.push_back (noteOfLag (sampleRate, lag));

        const auto range = commonNoteRange (notes, voiced);

        // The bounds can cross when no note is well used: with notes 60 to 70 all sparse, the
        // range comes out as 69 to 62. Voicing then stays exactly as it was, and short runs are
        // not cleared either.
        if (! range.has_value() || range->first >= range->second)
            return gaps;

        trimGapEdges (gaps, notes, voicingProbability, *range, voiced);
        clearShortVoicedRuns (voiced);
        // Trimming and clearing have widened, merged or added gaps, so the list passed in no
        // longer matches the flags and is searched afresh.
        return findVoicingGaps (voiced);
    }
}

PitchTrack buildPitchTrackFromPeriods (int32_t frameSize, double sampleRate, const std::vector<float>& lagCurve,
                                       const std::vector<std::vector<int32_t>>& periodMarks,
                                       const std::vector<float>& voicingProbability, std::vector<bool>& voiced)
{
    assert (lagCurve.size() == voiced.size() && periodMarks.size() == voiced.size()
            && voicingProbability.size() == voiced.size());

    auto meanPeriods = meanPeriodLengths (periodMarks);
    // The gaps are found as an argument, before reviseVoicing() changes voiced. From here on
    // voiced holds the revised flags, which are the ones copied into the result.
    const auto gaps = reviseVoicing (sampleRate, lagCurve, voicingProbability, voiced, findVoicingGaps (voiced));

    fillGapPeriods (gaps, count (voiced.size()), meanPeriods);
    // Catches what the gaps leave over: voiced frames in which no period was measured, and gaps
    // with no measured period at either edge.
    fillMissingPeriods (meanPeriods);

    return { pitchCurveFromPeriods (frameSize, meanPeriods), voiced };
}

//==============================================================================
std::vector<float> meanPeriodLengths (const std::vector<std::vector<int32_t>>& periodMarks)
{
    std::vector<float> means;
    means.reserve (periodMarks.size());

    for (const auto& marks : periodMarks)
    {
        if (marks.empty())
        {
            // The mark has to be negative, because fillGapPeriods() and fillMissingPeriods()
            // recognise an unmeasured frame by its sign.
            means.push_back (-1.0f);
            continue;
        }

        float sum = 0.0f;
        for (const auto mark : marks)
            sum += static_cast<float> (mark);

        means.push_back (sum / static_cast<float> (marks.size()));
    }

    return means;
}

std::vector<VoicingGap> findVoicingGaps (const std::vector<bool>& voiced)
{
    std::vector<VoicingGap> gaps;
    const int32_t frames = count (voiced.size());

    // One pass in which f only moves forward. The flags 0 0 1 1 0 1 0 give the gaps (-1, 2), (3,
    // 5) and (5, 6); in the last one q is clamped to the final frame, which is itself unvoiced.
    for (int32_t f = 0; f < frames;)
    {
        if (voiced[index (f)])
        {
            ++f;
            continue;
        }

        const int32_t p = f - 1;
        while (f < frames && ! voiced[index (f)])
            ++f;

        gaps.push_back ({ p, std::min (f, frames - 1) });
    }

    return gaps;
}

// Notes count twelve to the octave on a logarithmic scale: at a rate of 44000, a lag of 100 is 440
// Hz and gives 69, a lag of 200 is 220 Hz and gives 57. The lag must be positive, since it divides
// the rate inside a logarithm.
int32_t noteOfLag (double sampleRate, float lag)
{
    return roundHalfAway (notesPerOctave * (std::log2 (sampleRate / static_cast<double> (lag)) - std::log2 (referenceHz))
                          + referenceNote);
}

std::optional<std::pair<int32_t, int32_t>> commonNoteRange (const std::vector<int32_t>& notes,
                                                            const std::vector<bool>& voiced)
{
    const auto frames = std::min (notes.size(), voiced.size());
    bool any = false;
    int32_t lowest = 0, highest = 0;

    for (size_t f = 0; f < frames; ++f)
        if (voiced[f])
        {
            lowest = any ? std::min (lowest, notes[f]) : notes[f];
            highest = any ? std::max (highest, notes[f]) : notes[f];
            any = true;
        }

    if (! any || highest <= lowest)
        return std::nullopt;

    // One bin for each note from lowest to highest, so a note's bin is its distance from lowest.
    std::vector<int32_t> histogram (index (highest - lowest + 1), 0);

    for (size_t f = 0; f < frames; ++f)
        if (voiced[f])
            ++histogram[index (notes[f] - lowest)];

    const auto sparse = [&] (int32_t note) { return histogram[index (note - lowest)] <= Limits::sparseNoteFrames; };

    // Holds the last sparse note passed, not the note that stopped the scan. With 60 and 61 sparse
    // and 62 well used it ends at 61 and the range starts at 60; if 60 itself is well used, it
    // stays 60 and the range starts at 59.
    int32_t lowerPassed = lowest;
    for (int32_t note = lowest; note <= highest && sparse (note); ++note)
        lowerPassed = note;

    // The downward scan examines the second-lowest bin at most.
    int32_t upperPassed = highest;
    for (int32_t note = highest; note > lowest && sparse (note); --note)
        upperPassed = note;

    return std::make_pair (lowerPassed - 1, upperPassed + 1);
}

void trimGapEdges (const std::vector<VoicingGap>& gaps, const std::vector<int32_t>& notes,
                   const std::vector<float>& voicingProbability, std::pair<int32_t, int32_t> range,
                   std::vector<bool>& voiced)
{
    const int32_t frames = count (std::min ({ voiced.size(), notes.size(), voicingProbability.size() }));

    // Either reason is enough to keep a frame: a note inside the range, both ends included, or a
    // high voicing probability. The voiced flag is not consulted, so a walk passes over frames
    // that are already unvoiced and can go on into the next voiced run.
    const auto kept = [&] (int32_t f)
    {
        return (notes[index (f)] >= range.first && notes[index (f)] <= range.second)
            || voicingProbability[index (f)] > Limits::protectingProbability;
    };

    for (const auto& gap : gaps)
    {
        // A gap that starts at frame 0 has p = -1, so this walk does not begin.
        for (int32_t f = std::min (gap.p, frames - 1); f >= 0 && ! kept (f); --f)
            voiced[index (f)] = false;

        for (int32_t f = gap.q; f < frames && ! kept (f); ++f)
            voiced[index (f)] = false;
    }
}

void fillGapPeriods (const std::vector<VoicingGap>& gaps, int32_t voicedFrames, std::vector<float>& meanPeriods)
{
    if (meanPeriods.empty())
        return;

    const int32_t lastPeriod = count (meanPeriods.size()) - 1;

    for (const auto& gap : gaps)
    {
        // The fill starts on the voiced frame p itself, which normally just gets its own value
        // back, or the right edge's if it had no measurement. Frame e is read but not written.
        const int32_t s = std::min (std::max (gap.p, 0), lastPeriod);
        const int32_t e = std::min (gap.q, lastPeriod);

        float left = meanPeriods[index (s)], right = meanPeriods[index (e)];

        // An edge without a measurement borrows from the other one. If both are negative, the gap
        // stays negative and is left to fillMissingPeriods().
        if (left < 0.0f)
            left = right;

        if (right < 0.0f)
            right = left;

        const float firstHalf = gap.p == -1 ? right : left;
        const float secondHalf = (gap.q == voicedFrames - 1 && gap.p >= 0) ? left : right;
        // For p = 3 and q = 8 the middle is 5: frames 3 and 4 take the first value, frames 5 to 7
        // the second, and frame 8 keeps its own.
        const int32_t mid = (s + e) / 2;

        for (int32_t f = s; f < mid; ++f)
            meanPeriods[index (f)] = firstHalf;

        for (int32_t f = mid; f < e; ++f)
            meanPeriods[index (f)] = secondHalf;
    }
}

void fillMissingPeriods (std::vector<float>& meanPeriods)
{
    // Without a positive value anywhere every search would scan the whole curve for nothing.
    if (std::none_of (meanPeriods.begin(), meanPeriods.end(), [] (float v) { return v > 0.0f; }))
        return;

    const int32_t frames = count (meanPeriods.size());

    // In frame order and in place, so a frame filled earlier is found at distance 1 by the next.
    for (int32_t f = 0; f < frames; ++f)
    {
        // Zero counts as present here and is not replaced, yet the searches below do not borrow it
        // either, because they ask for a positive value.
        if (meanPeriods[index (f)] >= 0.0f)
            continue;

        for (int32_t distance = 1; f - distance >= 0 || f + distance < frames; ++distance)
        {
            const int32_t before = f - distance, after = f + distance;

            // Since the earlier frame wins a tie and filled frames count, a value on the left
            // carries through the whole run: 100, -1, -1, -1, 200 becomes 100, 100, 100, 100, 200.
            // Only a run at the start of the curve takes its value from the right.
            if (before >= 0 && meanPeriods[index (before)] > 0.0f)
            {
                meanPeriods[index (f)] = meanPeriods[index (before)];
                break;
            }

            if (after < frames && meanPeriods[index (after)] > 0.0f)
            {
                meanPeriods[index (f)] = meanPeriods[index (after)];
                break;
            }
        }
    }
}

std::vector<float> pitchCurveFromPeriods (int32_t frameSize, const std::vector<float>& meanPeriods)
{
    std::vector<float> pitch;
    pitch.reserve (meanPeriods.size());

    // A frame without any period (never measured, none to borrow) sits at the floor.
    for (const float period : meanPeriods)
        pitch.push_back (period > 0.0f ? std::max (static_cast<float> (frameSize) / period, Limits::lowestPitch)
                                       : Limits::lowestPitch);

    pitch = convolveCurve (pitch, makeLowPassKernel (Limits::smoothingTaps, Limits::smoothingCutoff), false);

    // The floor is applied again because the smoothed values are new ones that the first clamp did
    // not bound.
    for (auto& p : pitch)
        p = std::max (p, Limits::lowestPitch);

    return pitch;
}
