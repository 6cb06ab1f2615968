#pragma once

#include "model/HostObject.h"

#include <cstdint>
#include <limits>
#include <vector>

/** What one processor remembers of an editor between two blocks: where the host should be next,
    where it was, whether it played, and which host regions the last block served. Audio thread. */
struct TransportEntry
{
    /** Marks expected and last host sample as not known yet. */
    static constexpr int32_t none = std::numeric_limits<int32_t>::min();

    int32_t expected = none;
    int32_t lastHostSample = none;
    bool lastPlaying = false;
    std::vector<HostObject> regions;   // capacity reserved on the message thread
};
