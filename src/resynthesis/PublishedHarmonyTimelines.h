#pragma once

#include "model/AtomicSnapshot.h"
#include "model/TimeRange.h"

#include <cstddef>
#include <memory>
#include <vector>

/** The harmony voice timelines as the render threads see them: an immutable copy of the working
    rows that the message thread replaces as a whole. A render thread takes the current copy once
    per frame and keeps it for that frame, so an edit never changes a row under it and no lock is
    shared with the message thread. */
class PublishedHarmonyTimelines
{
public:
    using Rows = std::vector<std::vector<TimeRange>>;   // per row, ranges in seconds sorted by start

    /** Any thread. Never null. */
    std::shared_ptr<const Rows> current() const;

    /** Message thread: replaces the rows the renderer reads. */
    void publish (Rows rows);

    /** Whether the time (seconds) lies in a range of the row, both bounds included; false for a
        row that does not exist. */
    static bool rowContains (const Rows& rows, size_t row, double time) noexcept;

    /** Whether the row is missing or holds no range. */
    static bool rowIsEmpty (const Rows& rows, size_t row) noexcept;

private:
    AtomicSnapshot<Rows> published;
};
