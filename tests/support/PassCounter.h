#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

/** A count of passes that one thread of a stress test raises and another waits on. A wait gives up
    after a long limit and says so, so that a stuck thread fails its test instead of hanging the run;
    the limit is a guard, never a figure the test measures. */
class PassCounter
{
public:
    static constexpr std::chrono::seconds stuckLimit { 120 };

    void increment()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++count;
        }
        changed.notify_all();
    }

    int64_t get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return count;
    }

    /** Waits until the count reaches the target; false when it has not within the limit. */
    bool waitFor (int64_t target) const
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, stuckLimit, [this, target] { return count >= target; });
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    int64_t count = 0;
};
