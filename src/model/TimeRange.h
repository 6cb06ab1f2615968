#pragma once

/** A time range (start, end) in seconds. */
struct TimeRange
{
    float start = 0.0f;
    float end = 0.0f;

    bool operator== (const TimeRange& other) const noexcept { return start == other.start && end == other.end; }
    bool operator!= (const TimeRange& other) const noexcept { return ! operator== (other); }
};
