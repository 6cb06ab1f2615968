/*
 * Turns per-frame peaks and voicing flags into cleaned voiced runs, silent frames and sounding
 * stretches, using forward scans that act where a run of frames ends. The functions share no
 * state; the frame index ties their vectors together. findUnvoicedSegments builds flags, lets the
 * two helpers widen them and then reads the segments off. clearShortVoicedRuns changes the voicing
 * flags in place, so it affects the other two only when it is called before them.
 */
#include "FrameClassification.h"

#include <algorithm>

namespace
{
    using Limits = FrameClassificationLimits;

    // Frames past the end of voiced count as unvoiced, so the flags may be shorter than the peaks.
    bool isVoiced (const std::vector<bool>& voiced, size_t frame)
    {
        return frame < voiced.size() && voiced[frame];
    }

    /** Sounding frames grow backwards from the start of a stretch and forwards from its end while
        the peak keeps falling away from it. */
    void growSoundingStretches (std::vector<bool>& sounding, const std::vector<float>& peak,
                                const std::vector<bool>& voiced)
    {
        const auto n = sounding.size();
        bool previous = false;

        for (size_t f = 0; f < n; ++f)
        {
            const bool current = sounding[f];

            if (current && ! previous)
            {
                float reference = peak[f];

                for (size_t back = f; back-- > 0;)
                {
                    if (isVoiced (voiced, back) || peak[back] >= reference)
                        break;

                    sounding[back] = true;
                    reference = peak[back];
                }
            }
            else if (! current && previous)
            {
                // With growth peaks 5, 3, 2, 2 and only the first frame sounding, the next two are
                // marked and the last is not, because an equal peak ends the growth.
                float reference = peak[f - 1];

                for (size_t q = f; q < n; ++q)
                {
                    if (isVoiced (voiced, q) || peak[q] >= reference)
                        break;

                    sounding[q] = true;
                    reference = peak[q];
                }
            }

            // current was read before any growth, so the scan can take a grown tail for a new
            // stretch; the falling peaks stop its backward growth at once.
            previous = current;
        }
    }

    void fillShortGaps (std::vector<bool>& sounding)
    {
        size_t gap = 0;

        for (size_t f = 0; f < sounding.size(); ++f)
        {
            if (! sounding[f])
            {
                ++gap;
                continue;
            }

            // A gap before the first sounding frame is filled too, while one at the end never gets
            // here.
            if (gap >= 1 && gap <= static_cast<size_t> (Limits::longestFilledGap))
                std::fill (sounding.begin() + static_cast<std::ptrdiff_t> (f - gap),
                           sounding.begin() + static_cast<std::ptrdiff_t> (f), true);

            gap = 0;
        }
    }
}

void clearShortVoicedRuns (std::vector<bool>& voiced)
{
    size_t run = 0;

    for (size_t f = 0; f < voiced.size(); ++f)
    {
        if (voiced[f])
        {
            ++run;
            continue;
        }

        if (run >= 1 && run < static_cast<size_t> (Limits::shortestVoicedRun))
            for (size_t back = f - run; back < f; ++back)
                voiced[back] = false;

        run = 0;
    }
}

std::vector<bool> findSilentFrames (const std::vector<float>& framePeak, const std::vector<bool>& voiced)
{
    const auto n = framePeak.size();
    std::vector<bool> silent (n, false);
    size_t run = 0;

    const auto markRunBefore = [&] (size_t end)
    {
        for (size_t back = end - run; back < end; ++back)
            silent[back] = true;
    };

    for (size_t f = 0; f < n; ++f)
    {
        if (framePeak[f] < Limits::quietPeak && ! isVoiced (voiced, f))
        {
            ++run;
            continue;
        }

        if (run >= static_cast<size_t> (Limits::shortestSilence))
            markRunBefore (f);

        run = 0;
    }

    // After a loud or voiced last frame run is 0, and this marks nothing.
    markRunBefore (n);
    return silent;
}

std::vector<UnvoicedSegment> findUnvoicedSegments (const std::vector<float>& framePeak,
                                                   const std::vector<float>& peakForGrowth,
                                                   const std::vector<bool>& voiced)
{
    const auto n = std::min (framePeak.size(), peakForGrowth.size());
    std::vector<bool> sounding (n);

    // This limit lies below quietPeak, so a frame with peak 0.003 can be sounding here and silent
    // in findSilentFrames.
    for (size_t f = 0; f < n; ++f)
        sounding[f] = ! isVoiced (voiced, f) && framePeak[f] > Limits::soundingPeak;

    // Growth comes first because it narrows gaps: two grown frames cut a gap of 6 to 4, which is
    // then filled.
    growSoundingStretches (sounding, peakForGrowth, voiced);
    fillShortGaps (sounding);

    std::vector<UnvoicedSegment> segments;

    for (size_t f = 0; f < n;)
    {
        if (! sounding[f])
        {
            ++f;
            continue;
        }

        const auto first = f;

        while (f < n && sounding[f])
            ++f;

        // f is one past the stretch, so sounding frames 10 to 14 give { 9, 14 }. Filling leaves at
        // least 5 frames between stretches, so the added frame never falls in the one before.
        segments.push_back ({ static_cast<int32_t> (first > 0 ? first - 1 : 0), static_cast<int32_t> (f - 1) });
    }

    return segments;
}
