#pragma once

#include "model/TimeRange.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The stretches of the timeline a plain plug-in processes, in seconds: the committed list that
    the audio thread reads and the working list that edits change, both under the class's own
    regionLock. An edit changes the working list and then commits it as a whole.

    Lock order: regionLock is taken after the editor's render locks, never before them. */
class ProcessingRegions
{
public:
    ProcessingRegions() = default;

    /** Replaces the committed and the working lists (flat start, end pairs). */
    void set (const std::vector<float>& flatRanges);

    /** The committed list as flat (start, end) pairs. */
    std::vector<float> committedValues() const;

    /** Cuts [start, end] out of the working list, drops what is left shorter than 0.05 s, sorts
        by start and commits. Returns the committed values from before the cut. */
    std::vector<float> remove (float start, float end);

    /** Appends [start, end] to the working list, sorts by start, merges and commits. */
    void add (float start, float end);

    /** Joins working regions that overlap or touch and sorts them by start; commits nothing. */
    void merge();

    /** Replaces the working list only; the committed one stays until the next commit. */
    void setWorking (std::vector<TimeRange> regions);

    std::vector<TimeRange> working() const;
    std::vector<TimeRange> committed() const;

    /** Calls visit for each committed region under regionLock, without copying the list. */
    template <typename Visitor>
    void forEachCommitted (Visitor&& visit) const
    {
        const juce::ScopedLock lock (regionLock);

        for (const auto& region : committedRegions)
            visit (region);
    }

    ProcessingRegions (const ProcessingRegions&) = delete;
    ProcessingRegions& operator= (const ProcessingRegions&) = delete;

private:
    void mergeWorking();
    void commit();

    juce::CriticalSection regionLock;
    std::vector<TimeRange> committedRegions;
    std::vector<TimeRange> workingRegions;
};
