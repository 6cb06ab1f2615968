#pragma once

#include "analysis/PitchTrackThreadJob.h"

#include <cstdint>
#include <functional>
#include <memory>

/** The analysis of one source with the per-frame work of its passes spread over several threads.

    The frames of the first, second and third pass are cut into contiguous ranges, one per thread.
    Each range reads its own blocks, keeps its own analysers and work arrays, and starts its own
    low-pass filter early enough that the ring holds exactly what the one-thread run holds at the
    range's first frame; the ranges are joined in frame order. Every per-frame value is therefore
    bit for bit the one-thread result. The stages between and after the passes run on the calling
    thread, which also tests for a stop request and reports progress as the one-thread run does.
*/
class ParallelFrameAnalysis
{
public:
    using BlockSource = PitchTrackThreadJob::BlockSource;

    /** A new, independent block source over the same signal. Sources made by one factory are used
        on different threads at once, each by one thread. */
    using SourceFactory = std::function<std::unique_ptr<BlockSource>()>;

    /** Threads one analysis uses: the logical processors this process may run on, at most
        maxThreads (each one holds its own analysers and transforms, which bounds the memory of a
        run). */
    static int defaultThreadCount();

    static constexpr int maxThreads = 8;

    /** The shortest range a thread is given, about 6 s at 44.1 kHz. Every range holds its own work
        arrays and readers (about 1 MB); ranges this long keep that small beside the frames'
        measurements, so that a run needs well under 1.5 times the memory of a one-thread run. */
    static constexpr int64_t defaultMinimumRangeFrames = 1024;

    /** What PitchTrackThreadJob::analyseSource yields, bit for bit, with `threads` threads for the
        passes (a source too short to split runs on the calling thread alone). The spectra of the
        second pass are taken from the first pass's transforms of the same blocks. */
    static bool analyseSource (const SourceFactory& makeSource, int64_t length, double analysisRate, int threads,
                               const PitchTrackThreadJob::PassControl& control, PitchTrackStages& stages,
                               int64_t minimumRangeFrames = defaultMinimumRangeFrames);
};
