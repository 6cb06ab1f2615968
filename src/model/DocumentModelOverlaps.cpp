/*
 * Finds where clips overlap on the timeline and which frames of each clip are hidden there by the
 * clip in front. rebuildClipOverlaps sweeps the sorted start and end events into intervals, each
 * with the set of clips active in it, and derives the per-clip index and the clip order from them.
 * rebuildHiddenRanges then reads those tables and fills the hidden ranges, so it has to run
 * second. The saved ranges are a copy that changes only through snapshotHiddenRanges.
 */
#include "DocumentModel.h"

#include "model/Clip.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
    constexpr double millisecondsPerSecond = 1000.0;

    /** Where a clip starts or ends on the timeline, rounded to whole milliseconds. */
    struct ClipBoundaryEvent
    {
        double time = 0.0;
        int32_t clipId = 0;
        bool isStart = false;
    };

    int64_t toMilliseconds (double seconds)
    {
        // Rounds to the nearest whole millisecond: 1.0004 s gives 1000 and 1.0006 s gives 1001.
        // Boundaries that differ only by float noise mostly land on the same number.
        return std::llround (seconds * millisecondsPerSecond);
    }

    /** Two events per clip, in ascending clip id, sorted by time. The sort is stable, so events at
        equal times keep that order (a clip's start before its end): the result never depends on
        how many clips there are. */
    std::vector<ClipBoundaryEvent> sortedBoundaryEvents (const std::map<int32_t, std::unique_ptr<Clip>>& clips)
    {
        std::vector<ClipBoundaryEvent> events;
        events.reserve (2 * clips.size());

        for (const auto& [clipId, clip] : clips)
        {
            const auto start = toMilliseconds (static_cast<double> (clip->timeOffset()) + clip->start);
            const auto end = toMilliseconds (clip->effectiveEnd());

            // An end event 1 ms early keeps a clip that ends where the next one starts from overlapping it.
            const auto endEvent = end - start > 1 ? end - 1 : end;

            // Both times come from whole milliseconds divided by the same constant, so equal
            // milliseconds give identical doubles and the sweep can compare them exactly.
            events.push_back ({ static_cast<double> (start) / millisecondsPerSecond, clipId, true });
            events.push_back ({ static_cast<double> (endEvent) / millisecondsPerSecond, clipId, false });
        }

        std::stable_sort (events.begin(), events.end(),
                          [] (const ClipBoundaryEvent& a, const ClipBoundaryEvent& b) { return a.time < b.time; });
        return events;
    }

    // Inserts a range and keeps the list sorted by first frame. The push comes first, so the list
    // is never empty when the loop below computes size() - 1.
    void addHiddenRange (std::vector<Clip::FrameRange>& ranges, Clip::FrameRange range)
    {
        ranges.push_back (range);
        std::stable_sort (ranges.begin(), ranges.end(),
                          [] (const Clip::FrameRange& a, const Clip::FrameRange& b) { return a.first < b.first; });

        // Join ranges that touch end to start; ranges that overlap otherwise stay separate.
        for (size_t i = ranges.size() - 1; i > 0; --i)
        {
            // Walking from the back keeps the remaining indices valid after an erase and lets
            // chains collapse: {0,5}, {5,9}, {9,12} becomes {0,5}, {5,12} and then {0,12}.
            if (ranges[i].first == ranges[i - 1].second)
            {
                ranges[i - 1].second = ranges[i].second;
                ranges.erase (ranges.begin() + static_cast<std::ptrdiff_t> (i));
            }
        }
    }
}

// Leaves the live and the saved hidden ranges of every clip empty; call rebuildHiddenRanges
// afterwards to fill them again.
void DocumentModel::rebuildClipOverlaps()
{
    const auto events = sortedBoundaryEvents (clips);

    overlapIntervals.clear();
    overlapClipSets.clear();

    std::set<int32_t> active;
    std::optional<double> previous;

    for (const auto& event : events)
    {
        // The active set still describes the stretch before this event, so the interval is stored
        // before the set changes. Clips at 0 to 2 s and 1 to 3 s give events at 0, 1, 1.999 and
        // 2.999, hence one interval from 1 to 1.999 holding both. Events at equal times enclose
        // nothing and add no interval.
        if (previous.has_value() && *previous != event.time && active.size() > 1)
        {
            overlapIntervals.push_back ({ static_cast<float> (*previous), static_cast<float> (event.time) });
            overlapClipSets.push_back (active);
        }

        if (event.isStart)
            active.insert (event.clipId);
        else
            active.erase (event.clipId);

        previous = event.time;
    }

    clipOverlaps.clear();
    // The bare subscript creates an empty set, so clips without any overlap have an entry too.
    for (const auto& entry : clips)
        clipOverlaps[entry.first];

    // Inverts the table: if interval 0 holds clips 0 and 1 and interval 1 holds clips 1 and 2,
    // clip 1 gets {0, 1}. The numbers index both overlapIntervals and overlapClipSets, which must
    // stay parallel.
    for (size_t k = 0; k < overlapClipSets.size(); ++k)
        for (auto clipId : overlapClipSets[k])
            clipOverlaps[clipId].insert (static_cast<int32_t> (k));

    // Clips are listed by start time, with the lower id first on a tie.
    clipOrder.clear();
    for (const auto& event : events)
        if (event.isStart)
            clipOrder.push_back (event.clipId);

    for (auto& entry : clips)
        entry.second->hiddenRanges.clear();

    snapshotHiddenRanges();
}

void DocumentModel::rebuildHiddenRanges (bool publish)
{
    for (auto& entry : clips)
        entry.second->hiddenRanges.clear();

    // One flag per interval. The first clip in clipOrder that takes part in an interval claims it
    // as the front clip, and later clips skip it.
    std::vector<bool> done (overlapIntervals.size(), false);

    for (auto frontClipId : clipOrder)
    {
        const auto intervals = clipOverlaps.find (frontClipId);

        if (intervals == clipOverlaps.end())
            continue;

        for (auto k : intervals->second)
        {
            const auto index = static_cast<size_t> (k);

            if (done[index])
                continue;

            const auto [intervalStart, intervalEnd] = overlapIntervals[index];

            for (auto hiddenClipId : overlapClipSets[index])
            {
                auto* clip = hiddenClipId != frontClipId ? findClip (hiddenClipId) : nullptr;

                if (clip == nullptr)
                    continue;

                auto first = clip->frameAtTime (intervalStart);
                auto last = clip->frameAtTime (intervalEnd);

                // An interval within one frame still hides that frame and a neighbour.
                if (first == last)
                {
                    // Frame 7 alone becomes {6, 7}; frame 0 has no predecessor and becomes {0, 1}.
                    if (first > 0)
                        --first;
                    else
                        ++last;
                }

                addHiddenRange (clip->hiddenRanges, { first, last });
            }

            done[index] = true;
        }
    }

    // Without publish, savedHiddenRanges keeps its previous contents while hiddenRanges already
    // holds the new ones.
    if (publish)
        snapshotHiddenRanges();
}

void DocumentModel::snapshotHiddenRanges()
{
    for (auto& entry : clips)
        entry.second->savedHiddenRanges = entry.second->hiddenRanges;
}

// Merges the clip sets of all intervals, each id once, as of the last rebuildClipOverlaps.
std::set<int32_t> DocumentModel::overlappingClipIds() const
{
    std::set<int32_t> ids;

    for (const auto& set : overlapClipSets)
        ids.insert (set.begin(), set.end());

    return ids;
}
