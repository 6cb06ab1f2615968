/*
 * Grows one ascending list of frames through successive edits, reading neighbouring entries as the
 * start and end of a note. Peak picking and thinning build the list and silence ends are merged
 * in. The two voicing passes then walk it from left to right, so a pair sees what was changed just
 * before it. They may move the first or the last entry; the closing snap pins both ends again and
 * so has to run last.
 */
#include "NoteBoundaries.h"

#include <algorithm>
#include <cstdlib>

namespace
{
    using Limits = NoteBoundaryLimits;

    size_t index (int32_t i) noexcept   { return static_cast<size_t> (i); }

    bool isSet (const std::vector<bool>& flags, int32_t frame)
    {
        return frame >= 0 && index (frame) < flags.size() && flags[index (frame)];
    }

    float valueAt (const std::vector<float>& values, int32_t frame)
    {
        return frame >= 0 && index (frame) < values.size() ? values[index (frame)] : 0.0f;
    }

    bool anyLevelAbove (const std::vector<float>& levels, int32_t first, int32_t end, float threshold)
    {
        for (int32_t f = std::max (first, 0); f < end && index (f) < levels.size(); ++f)
            if (levels[index (f)] > threshold)
                return true;

        return false;
    }

    /** The quieter of the first frame of the gap and the voiced frame after it, or -1 when the pair
        (a, z) has no unvoiced gap after a voiced frame. */
    int32_t findSplitFrame (int32_t a, int32_t z, const std::vector<bool>& voiced, const std::vector<float>& peaks)
    {
        bool metVoiced = false;
        int32_t gapStart = -1;

        for (int32_t f = a + 1; f <= z - 2; ++f)
        {
            if (isSet (voiced, f))
            {
                // Only the first gap counts. With frames 1 to 14 voiced, 15 to 19 unvoiced and 20
                // voiced, gapStart is 15 and f is 20; peaks of 0.02 and 0.3 give 15, while equal
                // peaks give 20.
                if (gapStart >= 0)
                    return valueAt (peaks, f) > valueAt (peaks, gapStart) ? gapStart : f;

                metVoiced = true;
            }
            else if (metVoiced && gapStart < 0)
            {
                gapStart = f;
            }
        }

        return -1;
    }
}

std::vector<int32_t> pickNoteBoundaries (const std::vector<float>& onset, const std::vector<float>& framePeaks,
                                         const std::vector<bool>& voiced, const std::vector<bool>& silent,
                                         int32_t frameCount)
{
    if (frameCount <= 0)
        return {};

    auto boundaries = thinOnsetPeaks (onset, findOnsetPeaks (onset));
    addSilenceEnds (boundaries, findSilentRuns (silent, framePeaks));
    moveToVoicingOnsets (boundaries, voiced);
    splitAtVoicingGaps (boundaries, voiced, framePeaks);
    snapBoundaryEnds (boundaries, frameCount);
    return boundaries;
}

std::vector<FrameRun> findSilentRuns (const std::vector<bool>& flags, const std::vector<float>& levels)
{
    std::vector<FrameRun> runs;
    int32_t mark = 0;
    bool previous = false;
    const auto frames = static_cast<int32_t> (flags.size());

    for (int32_t f = 0; f < frames; ++f)
    {
        const bool flag = flags[index (f)];

        if (! flag)
        {
            // The first clear frame after a run closes it and leaves mark alone; mark moves from
            // the second clear frame on. Flags 0 1 1 0 1 0 therefore give (0, 3) and (0, 5), which
            // the merge below joins to (0, 5).
            if (previous)
                runs.emplace_back (mark, f);
            else
                mark = f;
        }

        previous = flag;
    }

    if (frames > 0 && flags.back())
        runs.emplace_back (mark, frames - 1);

    // Going backwards, a joined run hands its end on to the one before it, and erasing never
    // shifts a run still to be visited.
    for (size_t n = runs.size(); n-- > 1;)
    {
        auto& earlier = runs[n - 1];
        const auto& later = runs[n];

        if (! anyLevelAbove (levels, earlier.second, later.first, Limits::silenceSeparatingLevel))
        {
            earlier.second = later.second;
            runs.erase (runs.begin() + static_cast<std::ptrdiff_t> (n));
        }
    }

    return runs;
}

std::vector<int32_t> findOnsetPeaks (const std::vector<float>& onset)
{
    std::vector<int32_t> peaks { 0 };
    const auto n = static_cast<int32_t> (onset.size());

    for (int32_t i = 1; i + 1 < n; ++i)
    {
        const float o = onset[index (i)];

        if (o > onset[index (i - 1)] && o > onset[index (i + 1)] && o > Limits::onsetPeakThreshold)
            peaks.push_back (i);
    }

    if (n > 0)
        peaks.push_back (n - 1);

    return peaks;
}

std::vector<int32_t> thinOnsetPeaks (const std::vector<float>& onset, const std::vector<int32_t>& peaks)
{
    std::vector<bool> removed (peaks.size(), false);

    for (size_t k = 1; k + 1 < peaks.size(); ++k)
    {
        const int32_t here = peaks[k], next = peaks[k + 1];
        const float o = onset[index (here)], oNext = onset[index (next)];
        const float lowest = *std::min_element (onset.begin() + here, onset.begin() + next);
        const float dip = std::min (o, oNext) - lowest;
        const int32_t spacing = next - here;

        // Peaks of 0.5 and 0.4 with a low of 0.35 between them dip by 0.05 and need 14 frames; a
        // low of 0.3 makes the dip 0.1, and 12 suffice.
        const bool tooClose = dip >= Limits::separatingDip ? spacing < Limits::spacingWithDip
                                                           : spacing < Limits::spacingWithoutDip;

        // Of equal peaks the later one goes. A removed peak still takes part in the next
        // comparison: heights 0.6, 0.5 and 0.4 spaced 10 frames apart lose both the second and the
        // third, though the third is 20 frames from the first.
        if (tooClose)
            removed[oNext <= o ? k + 1 : k] = true;
    }

    std::vector<int32_t> kept;
    for (size_t k = 0; k < peaks.size(); ++k)
        if (! removed[k])
            kept.push_back (peaks[k]);

    return kept;
}

void addSilenceEnds (std::vector<int32_t>& boundaries, const std::vector<FrameRun>& silentRuns)
{
    const auto farFromEveryBoundary = [&] (int32_t end)
    {
        return std::none_of (boundaries.begin(), boundaries.end(),
                             [end] (int32_t b) { return std::abs (end - b) < Limits::silenceEndDistance; });
    };

    // Collected apart and inserted afterwards, so that ends are measured against the earlier
    // boundaries only; both ends of a short silence can be added.
    std::vector<int32_t> ends;

    for (const auto& [start, end] : silentRuns)
        for (const int32_t e : { start, end })
            if (farFromEveryBoundary (e))
                ends.push_back (e);

    boundaries.insert (boundaries.end(), ends.begin(), ends.end());
    std::sort (boundaries.begin(), boundaries.end());
}

void moveToVoicingOnsets (std::vector<int32_t>& boundaries, const std::vector<bool>& voiced)
{
    for (size_t j = 0; j + 1 < boundaries.size(); ++j)
    {
        const int32_t a = boundaries[j], z = boundaries[j + 1];
        int32_t stretch = 0;

        while (z - stretch > a && isSet (voiced, z - stretch))
            ++stretch;

        // False when the voiced stretch runs back all the way to a, which leaves no onset to move
        // to. With a = 100, z = 130 and frames 121 to 130 voiced, stretch is 10 and the boundary
        // moves to 120.
        const bool unvoicedMet = stretch < z - a;

        if (unvoicedMet && stretch >= 1 && stretch <= Limits::longestMovedOverStretch
            && (z - stretch) - a >= Limits::shortestNote)
            boundaries[j + 1] = z - stretch;
    }
}

void splitAtVoicingGaps (std::vector<int32_t>& boundaries, const std::vector<bool>& voiced,
                         const std::vector<float>& framePeaks)
{
    for (size_t j = 0; j + 1 < boundaries.size(); ++j)
    {
        const int32_t a = boundaries[j], z = boundaries[j + 1];
        const int32_t v = findSplitFrame (a, z, voiced, framePeaks);

        if (v < 0)
            continue;

        // With a = 0 and z = 40, a split at 5 moves the start to 5, one at 20 is inserted and one
        // at 33 moves the end to 33. When both sides would be under 12 frames, nothing changes.
        if (v - a < Limits::shortestNote)
        {
            if (z - v >= Limits::shortestNote)
                boundaries[j] = v;
        }
        else if (z - v < Limits::shortestNote)
        {
            boundaries[j + 1] = v;
        }
        else
        {
            // The pair (v, z) is the next one scanned.
            boundaries.insert (boundaries.begin() + static_cast<std::ptrdiff_t> (j + 1), v);
        }
    }
}

void snapBoundaryEnds (std::vector<int32_t>& boundaries, int32_t frameCount)
{
    std::sort (boundaries.begin(), boundaries.end());

    if (boundaries.empty())
        return;

    // Overwrites the first entry instead of adding one: with 200 frames, the list 5, 60, 190
    // becomes 0, 60, 199, since 190 is only 9 frames from the end.
    boundaries.front() = 0;
    const int32_t lastFrame = frameCount - 1;

    if (boundaries.back() == lastFrame)
        return;

    // The leading 0 always stays, so that the notes still start at the first frame.
    if (boundaries.size() > 1 && lastFrame - boundaries.back() < Limits::endSnapDistance)
        boundaries.pop_back();

    boundaries.push_back (lastFrame);
}
