#pragma once

#include "analysis/RangeExecutor.h"

#include <cstdint>
#include <functional>
#include <vector>

/** Runs the frames of one analysis pass as contiguous ranges, one range per thread, and joins.

    The calling thread owns the stop test and the progress sink: with one range it runs the frames
    itself and tests and reports around every frame, exactly as a plain loop would; with more it
    starts a thread per range, wakes whenever a frame is done to test the stop request and report
    how many frames are done, and returns once every thread has left. A stop request ends every
    range before its next frame.
*/
class FrameSegmentRunner
{
public:
    struct Range
    {
        int64_t first = 0;
        int64_t end = 0;
    };

    /** Splits frameCount frames into at most `threads` ranges of at least minimumFrames frames
        each (one range when there are fewer), in order, sizes differing by at most one. */
    static std::vector<Range> split (int64_t frameCount, int threads, int64_t minimumFrames);

    /** An executor that runs the ranges of split (count, threads, minimumPerRange) on a thread each
        (the first on the calling thread), for work that needs no stop test or progress. */
    static RangeExecutor executor (int threads, int64_t minimumPerRange);

    /** Asked before every frame of a range; false means stop. Then told when the frame is done. */
    class FrameGate
    {
    public:
        virtual ~FrameGate() = default;
        virtual bool open() = 0;
        virtual void passed() = 0;
    };

    /** The work of one range: frames range.first to range.end - 1, each between gate.open() and
        gate.passed(). Returns false when stopped. Called once per range, each on its own thread
        when there are several. */
    using RangeWork = std::function<bool (size_t rangeIndex, const Range& range, FrameGate& gate)>;

    /** Stop test and progress sink, called on the calling thread only; progress gets the number of
        frames done, at least 1. */
    FrameSegmentRunner (std::function<bool()> shouldStop, std::function<void (int64_t framesDone)> progress);

    /** True when every range ran to its end without a stop. */
    bool run (const std::vector<Range>& ranges, const RangeWork& work) const;

private:
    bool runHere (const Range& range, const RangeWork& work) const;
    bool runOnThreads (const std::vector<Range>& ranges, const RangeWork& work) const;

    std::function<bool()> shouldStop;
    std::function<void (int64_t)> progress;
};
