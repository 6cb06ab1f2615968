/*
 * Condenses a note's pitch curve to one representative value and finds how far the settled pitch
 * reaches on either side of a note boundary. The estimate takes medians of voiced, loud enough
 * frames and falls back step by step to neighbouring frames, then to the search range, then to the
 * note's middle. The boundary search first takes a typical pitch for each side, then walks
 * outwards from the boundary and keeps the nearest settled frame on each side. Pitch, level and
 * voicing are read by the same frame index, so they must cover the same frames.
 */
#include "NotePitchEstimation.h"

#include "SignalProcessing.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float settledDistance = 1.0f;     // semitones from the median that count as the note
    constexpr float flatStepLimit = 0.02f;      // semitones per frame that count as settled
    constexpr float rangeFraction = 0.45f;      // share of a note that its settle point may reach into
    constexpr int32_t flatPairReach = 10;
    constexpr int32_t flatStepReach = 9;

    float medianOf (std::vector<float> values)
    {
        // Sorts its own copy, so the caller's frame order survives. The list must not be empty; an
        // even count averages the middle two, so 60 and 62 give 61.
        std::sort (values.begin(), values.end());
        const auto count = values.size();
        const auto middle = count / 2;
        return count % 2 == 1 ? values[middle] : 0.5f * (values[middle - 1] + values[middle]);
    }

    /** Reads the curve at a rounded position that may land one past the last frame. */
    float pitchNear (const std::vector<float>& pitch, float position)
    {
        const auto last = static_cast<int32_t> (pitch.size()) - 1;
        return pitch[static_cast<size_t> (std::clamp (roundHalfAway (position), 0, last))];
    }

    bool isVoiced (const std::vector<bool>& voiced, int32_t frame)
    {
        return voiced[static_cast<size_t> (frame)];
    }

    float nearestVoicedPitchOrFallback (int32_t first, int32_t end, int32_t searchFirst, int32_t searchLast,
                                        const std::vector<float>& pitch, const std::vector<bool>& voiced)
    {
        const int32_t centre = roundHalfAway (static_cast<float> (searchFirst + searchLast) * 0.5f);

        if (centre >= searchFirst)
        {
            // Outwards from the centre, the left frame first at each distance.
            for (int32_t j = centre, k = centre; k <= searchLast && j >= searchFirst; --j, ++k)
            {
                if (isVoiced (voiced, j))
                    return pitch[static_cast<size_t> (j)];
                if (isVoiced (voiced, k))
                    return pitch[static_cast<size_t> (k)];
            }
        }

        // Reached when the walk met no voiced frame or the search range was empty; the note's
        // middle frame then counts whether voiced or not.
        return pitchNear (pitch, static_cast<float> (first + end) * 0.5f);
    }

    /** The collected values between the first and last that lie within a semitone of their median. */
    float settledMedian (const std::vector<float>& collected)
    {
        const float median = medianOf (collected);
        const auto isSettled = [median] (float v) { return std::abs (v - median) < settledDistance; };

        const auto firstSettled = std::find_if (collected.begin(), collected.end(), isSettled);
        // An averaged median can lie far from all values: 60 and 64 give 62, with neither within a
        // semitone.
        if (firstSettled == collected.end())
            return median;

        // base() of the reverse iterator points one past the last settled value, which is the end
        // the range needs. For 55, 56, 60, 60.2, 60.4 the median is 60, the slide at the start is
        // cut off and the result becomes 60.2. Outliers between the two ends stay in.
        const auto lastSettled = std::find_if (collected.rbegin(), collected.rend(), isSettled).base();
        return medianOf ({ firstSettled, lastSettled });
    }

    /** The upper-middle voiced pitch of [first, last], or pitch[fallbackFrame] when none is voiced. */
    float typicalVoicedPitch (const std::vector<float>& pitch, const std::vector<bool>& voiced,
                              int32_t first, int32_t last, int32_t fallbackFrame)
    {
        std::vector<float> values;
        const auto n = static_cast<int32_t> (pitch.size());

        for (int32_t f = std::max (first, 0); f <= std::min (last, n - 1); ++f)
            if (isVoiced (voiced, f))
                values.push_back (pitch[static_cast<size_t> (f)]);

        // The fallback frame is read without clamping, unlike the range, so it has to be a valid
        // index.
        if (values.empty())
            return pitch[static_cast<size_t> (fallbackFrame)];

        std::sort (values.begin(), values.end());
        // With an even count this takes the upper middle value instead of an average, so the
        // result is a pitch that some frame really has.
        return values[values.size() / 2];
    }

    // Tells which note a pitch belongs to, so that a flat spot at the other note's pitch is not
    // taken for this one. With levels 60 and 64, 61.9 is near the earlier note only, while 62
    // counts for both. When the levels are less than a semitone apart the comparison would say
    // little, so any pitch passes.
    struct NoteLevels
    {
        float earlier, later;
        bool sameLevel;

        bool nearEarlier (float v) const { return sameLevel || std::abs (v - earlier) <= std::abs (v - later); }
        bool nearLater (float v) const   { return sameLevel || std::abs (v - later) <= std::abs (v - earlier); }
    };

    bool isTurningPoint (const std::vector<float>& p, int32_t m)
    {
        // Both neighbours must exist. The comparisons are strict, so a plateau of equal values is
        // no turning point.
        const auto at = [&p] (int32_t i) { return p[static_cast<size_t> (i)]; };
        return (at (m) > at (m - 1) && at (m) > at (m + 1)) || (at (m) < at (m - 1) && at (m) < at (m + 1));
    }

    /** The end of the earlier note's settled pitch: the latest of four candidates, each limit when
        nothing qualifies. */
    int32_t findPreviousRangeEnd (const std::vector<float>& p, const std::vector<bool>& voiced,
                                  const NoteLevels& levels, int32_t boundary, int32_t limit)
    {
        const auto at = [&p] (int32_t i) { return p[static_cast<size_t> (i)]; };

        int32_t turningPoint = limit;
        // Walking back from the boundary makes the first hit the latest one. The frame at the
        // boundary is read as a neighbour but is not a candidate itself.
        for (int32_t m = boundary - 1; m >= limit + 2; --m)
            if (isTurningPoint (p, m) && levels.nearEarlier (at (m)))
            {
                turningPoint = m;
                break;
            }

        int32_t flatPair = limit;
        // A negative start value means the first pair cannot qualify and only sets the measure for
        // the next. With boundary 50, k = 40 is that first pair, so the latest possible result is
        // frame 40. A pair qualifies when it is flatter than the one tested before it and than the
        // step between k and k + 1.
        float lastStep = -1.0f;
        for (int32_t k = boundary - flatPairReach; k >= limit + 1; --k)
        {
            const float d = std::abs (at (k) - at (k + 2));
            if (d < flatStepLimit && d < lastStep && d < std::abs (at (k + 1) - at (k)) && levels.nearEarlier (at (k + 1)))
            {
                flatPair = k + 1;
                break;
            }
            lastStep = d;
        }

        int32_t flatStep = limit;
        // Looks at one step alone, so the first k can already qualify: with boundary 50, pitches
        // 60.00 and 60.01 at frames 41 and 42 give 42.
        for (int32_t k = boundary - flatStepReach; k >= limit + 1; --k)
            if (std::abs (at (k) - at (k + 1)) < flatStepLimit && levels.nearEarlier (at (k + 1)))
            {
                flatStep = k + 1;
                break;
            }

        int32_t voicingEdge = limit;
        // An unvoiced boundary leaves this candidate at the limit; otherwise the nearest unvoiced
        // frame before it closes the range.
        if (isVoiced (voiced, boundary) && boundary > 0)
            for (int32_t m = boundary - 1; m >= limit + 1; --m)
                if (! isVoiced (voiced, m))
                {
                    voicingEdge = m;
                    break;
                }

        // A search without a hit holds the limit, the lowest possible value, so it cannot displace
        // one that found something.
        return std::max ({ turningPoint, flatPair, flatStep, voicingEdge });
    }

    /** The start of the later note's settled pitch: the earliest of four candidates. */
    int32_t findNextRangeStart (const std::vector<float>& p, const std::vector<bool>& voiced,
                                const NoteLevels& levels, int32_t boundary, int32_t limit)
    {
        const auto at = [&p] (int32_t i) { return p[static_cast<size_t> (i)]; };

        int32_t turningPoint = limit;
        // The limit may be one past the last frame, so the loop stops two short of it to keep the
        // right neighbour readable.
        for (int32_t m = boundary + 1; m <= limit - 2; ++m)
            if (isTurningPoint (p, m) && levels.nearLater (at (m)))
            {
                turningPoint = m;
                break;
            }

        // Not the mirror of the backward test: this one compares the step into the candidate.
        int32_t flatPair = limit;
        float lastStep = -1.0f;
        // The first round again only sets the measure. With boundary 50 it looks at frame 59, so
        // frame 60 is the earliest possible result.
        for (int32_t k = boundary + flatPairReach; k <= limit - 1; ++k)
        {
            const int32_t c = k - 1;
            const float d = std::abs (at (c - 1) - at (c));
            if (d < flatStepLimit && d < lastStep && d < std::abs (at (c) - at (c + 1)) && levels.nearLater (at (c)))
            {
                flatPair = c;
                break;
            }
            lastStep = d;
        }

        int32_t flatStep = limit;
        for (int32_t k = boundary + flatStepReach; k <= limit - 1; ++k)
            if (std::abs (at (k - 1) - at (k)) < flatStepLimit && levels.nearLater (at (k)))
            {
                // As in the backward search, the result is the end of the flat step that lies
                // nearer the boundary.
                flatStep = k - 1;
                break;
            }

        int32_t voicingEdge = limit;
        if (isVoiced (voiced, boundary))
            for (int32_t m = boundary + 1; m <= limit - 1; ++m)
                if (! isVoiced (voiced, m))
                {
                    voicingEdge = m;
                    break;
                }

        // Here the limit is the highest value, so the minimum prefers any candidate that was
        // found.
        return std::min ({ turningPoint, flatPair, flatStep, voicingEdge });
    }
}

float estimateNotePitch (int32_t first, int32_t end, int32_t searchFirst, int32_t searchLast,
                         const std::vector<float>& pitch, const std::vector<float>& level,
                         const std::vector<bool>& voiced)
{
    if (pitch.empty())
        return 0.0f;

    if (first >= end)
        return pitchNear (pitch, static_cast<float> (searchFirst + searchLast) * 0.5f);

    float levelSum = 0.0f;
    for (int32_t f = first; f < end; ++f)
        levelSum += level[static_cast<size_t> (f)];

    // Half the mean level over all of the note's frames, voiced or not. Levels 0.8, 0.8, 0.3, 0.1
    // have a mean of 0.5, so the frame at 0.1 is left out. The later test is strict, so a note
    // with level 0 throughout collects nothing.
    const float threshold = 0.5f * levelSum / static_cast<float> (end - first);

    std::vector<float> collected;
    for (int32_t f = first; f < end; ++f)
        if (isVoiced (voiced, f) && level[static_cast<size_t> (f)] > threshold)
            collected.push_back (pitch[static_cast<size_t> (f)]);

    if (collected.empty())
    {
        // The range excludes end, so end is the first frame after the note. Clamping may turn
        // either neighbour into a frame of the note itself, for instance frame 0 when the note
        // starts there. The frame before wins if both are voiced.
        const int32_t before = std::max (first - 1, 0);
        const int32_t after = std::min (end, static_cast<int32_t> (pitch.size()) - 1);

        if (isVoiced (voiced, before))
            collected.push_back (pitch[static_cast<size_t> (before)]);
        else if (isVoiced (voiced, after))
            collected.push_back (pitch[static_cast<size_t> (after)]);
    }

    if (collected.empty())
        return nearestVoicedPitchOrFallback (first, end, searchFirst, searchLast, pitch, voiced);

    return settledMedian (collected);
}

PitchSettlePoints findPitchSettlePoints (const std::vector<float>& pitch, const std::vector<bool>& voiced,
                                         int32_t boundary, int32_t before, int32_t after)
{
    const auto n = static_cast<int32_t> (pitch.size());

    NoteLevels levels {};
    // The boundary frame counts towards both sides: with boundary 100 and 40 frames on each, the
    // ranges are 61 to 100 and 100 to 139. A length of 0 makes the range empty, which leaves the
    // pitch at the boundary itself.
    levels.earlier = typicalVoicedPitch (pitch, voiced, boundary - before + 1, boundary, boundary);
    levels.later = typicalVoicedPitch (pitch, voiced, boundary, boundary + after - 1, boundary);
    levels.sameLevel = std::abs (levels.earlier - levels.later) < settledDistance;

    // With boundary 100 and 40 frames on each side the limits are 82 and 118. A length of 0 opens
    // the search to that end of the curve. With 20 frames the limit is only 9 away, too close for
    // either flat search to begin, so turning points and voicing decide.
    const int32_t lowLimit = before == 0 ? 0 : std::max (0, boundary - roundHalfAway (static_cast<float> (before) * rangeFraction));
    const int32_t highLimit = after == 0 ? n : std::min (boundary + roundHalfAway (static_cast<float> (after) * rangeFraction), n);

    const int32_t rangeEnd = findPreviousRangeEnd (pitch, voiced, levels, boundary, lowLimit);
    const int32_t rangeStart = findNextRangeStart (pitch, voiced, levels, boundary, highLimit);

    // No glide across an unvoiced boundary, but both pitch ranges still skip the unsettled frames.
    if (isVoiced (voiced, boundary))
        return { rangeEnd, rangeStart, rangeEnd, rangeStart };

    // The second pair is the same in both results; here the first pair collapses onto the boundary
    // and spans no frames.
    return { boundary, boundary, rangeEnd, rangeStart };
}
