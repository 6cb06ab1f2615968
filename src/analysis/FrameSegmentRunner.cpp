/*
 * Cuts a frame count into contiguous ranges and runs them on the calling thread or on threads of
 * their own. In a run, work meets the callbacks only through its gate: LocalGate calls them
 * directly, while ThreadGate goes to a SharedGate that holds the frame count and the stop flag.
 * runOnThreads sleeps until that count changes, then calls both callbacks itself and sets the flag
 * on a stop, so the range threads never enter them.
 */
#include "FrameSegmentRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
    /** The calling thread's own gate: the same tests and reports as a plain frame loop. */
    class LocalGate : public FrameSegmentRunner::FrameGate
    {
    public:
        // Keeps references to the runner's own callbacks, so it must not outlive the runner;
        // runHere holds it on the stack for one call.
        LocalGate (const std::function<bool()>& stopTest, const std::function<void (int64_t)>& sink)
            : shouldStop (stopTest), progress (sink) {}

        bool open() override   { return ! (shouldStop && shouldStop()); }

        void passed() override
        {
            if (progress)
                progress (++done);
        }

    private:
        const std::function<bool()>& shouldStop;
        const std::function<void (int64_t)>& progress;
        int64_t done = 0;
    };

    /** Shared by the range threads: they count finished frames, the caller waits for news. */
    class SharedGate
    {
    public:
        // Relaxed order is enough, because the flag hands over no other data and a late view of it
        // only delays the stop.
        bool open() const noexcept   { return ! stopRequested.load (std::memory_order_relaxed); }

        void passed()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++framesDone;
            }
            changed.notify_one();
        }

        void rangeLeft()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++rangesLeft;
            }
            changed.notify_one();
        }

        void requestStop() noexcept   { stopRequested.store (true, std::memory_order_relaxed); }
        bool wasStopped() const noexcept   { return stopRequested.load(); }

        /** Waits until more frames are done than `seen` or every range has left; returns the frames
            done and whether every range has left. */
        std::pair<int64_t, bool> waitForNews (int64_t seen, size_t rangeCount)
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The predicate looks at the counters, so news from before the wait is not lost, and
            // one wake-up may cover several frames.
            changed.wait (lock, [&] { return framesDone != seen || rangesLeft == rangeCount; });
            return { framesDone, rangesLeft == rangeCount };
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        int64_t framesDone = 0;
        size_t rangesLeft = 0;
        std::atomic<bool> stopRequested { false };
    };

    class ThreadGate : public FrameSegmentRunner::FrameGate
    {
    public:
        explicit ThreadGate (SharedGate& sharedToUse) : shared (sharedToUse) {}

        bool open() override     { return shared.open(); }
        void passed() override   { shared.passed(); }

    private:
        SharedGate& shared;
    };
}

std::vector<FrameSegmentRunner::Range> FrameSegmentRunner::split (int64_t frameCount, int threads,
                                                                  int64_t minimumFrames)
{
    // At least 1, as clamp needs, so 0 frames give a single empty range. 10 frames, 4 threads and
    // a minimum of 3 give three ranges: 0 to 4, 4 to 7 and 7 to 10, ends excluded.
    const int64_t most = std::max<int64_t> (1, frameCount / std::max<int64_t> (1, minimumFrames));
    const int64_t count = std::clamp<int64_t> (threads, 1, most);
    std::vector<Range> ranges;
    int64_t first = 0;

    for (int64_t i = 0; i < count; ++i)
    {
        const int64_t end = first + frameCount / count + (i < frameCount % count ? 1 : 0);
        ranges.push_back ({ first, end });
        first = end;
    }

    return ranges;
}

RangeExecutor FrameSegmentRunner::executor (int threads, int64_t minimumPerRange)
{
    return [threads, minimumPerRange] (size_t count, const ::RangeWork& work)
    {
        const auto ranges = split (static_cast<int64_t> (count), threads, minimumPerRange);
        std::vector<std::thread> others;
        others.reserve (ranges.size());

        for (size_t i = 1; i < ranges.size(); ++i)
            others.emplace_back ([&work, range = ranges[i]] { work (size_t (range.first), size_t (range.end)); });

        // A count of 0 comes back from split as one empty range, for which work is not called.
        if (! ranges.empty() && ranges.front().end > ranges.front().first)
            work (size_t (ranges.front().first), size_t (ranges.front().end));

        // The threads hold a reference to the caller's work, so they must end before this returns.
        for (auto& thread : others)
            thread.join();
    };
}

FrameSegmentRunner::FrameSegmentRunner (std::function<bool()> stopTest, std::function<void (int64_t)> sink)
    : shouldStop (std::move (stopTest)), progress (std::move (sink))
{
}

bool FrameSegmentRunner::run (const std::vector<Range>& ranges, const RangeWork& work) const
{
    if (ranges.empty())
        return true;

    return ranges.size() == 1 ? runHere (ranges.front(), work) : runOnThreads (ranges, work);
}

bool FrameSegmentRunner::runHere (const Range& range, const RangeWork& work) const
{
    LocalGate gate (shouldStop, progress);
    return work (0, range, gate);
}

bool FrameSegmentRunner::runOnThreads (const std::vector<Range>& ranges, const RangeWork& work) const
{
    // As before the first frame of a plain loop; later tests follow the frames the threads finish.
    if (shouldStop && shouldStop())
        return false;

    SharedGate shared;
    // One char per range, because threads write their elements at the same time; a vector of bool
    // packs its flags into shared words, where such writes would race.
    std::vector<char> finished (ranges.size(), 0);
    std::vector<std::thread> threads;
    threads.reserve (ranges.size());

    for (size_t i = 0; i < ranges.size(); ++i)
        threads.emplace_back ([&, i]
        {
            ThreadGate gate (shared);
            finished[i] = work (i, ranges[i], gate) ? 1 : 0;
            shared.rangeLeft();
        });

    int64_t seen = 0;

    for (;;)
    {
        const auto [done, allLeft] = shared.waitForNews (seen, ranges.size());

        if (done != seen)
        {
            seen = done;

            // Asked only when the frame count has changed, and not again once a stop is requested.
            if (! shared.wasStopped() && shouldStop && shouldStop())
                shared.requestStop();

            if (progress)
                progress (seen);
        }

        // Tested last: a thread counts its frames before it leaves, so the final count has been
        // reported by now.
        if (allLeft)
            break;
    }

    // Joined before the results are read and before shared and finished, which the threads refer
    // to, go out of scope.
    for (auto& thread : threads)
        thread.join();

    // A stop noticed along with the last frames also gives false, even if every range ran to its
    // end.
    return ! shared.wasStopped()
        && std::all_of (finished.begin(), finished.end(), [] (char f) { return f != 0; });
}
