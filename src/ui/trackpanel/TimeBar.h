#pragma once

#include <atomic>

/** The time ruler above the track panel. So far only the cycle range it holds, which the
    render-ahead reads on the processing thread: seconds, a negative start meaning no cycle. */
class TimeBar
{
public:
    TimeBar() = default;

    /** Message thread. */
    void setCycle (float startSeconds, float endSeconds) noexcept
    {
        cycleEnd.store (endSeconds);
        cycleStart.store (startSeconds);
    }

    /** Any thread. */
    float getCycleStart() const noexcept   { return cycleStart.load(); }
    float getCycleEnd() const noexcept     { return cycleEnd.load(); }

    TimeBar (const TimeBar&) = delete;
    TimeBar& operator= (const TimeBar&) = delete;

private:
    std::atomic<float> cycleStart { -1.0f };
    std::atomic<float> cycleEnd { 0.0f };
};
