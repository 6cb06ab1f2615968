#pragma once

#include <cstdint>

/** A local minimum of a frame's normalised difference function: a period candidate. */
struct LagMinimum
{
    int32_t lag = 0;      // samples
    float value = 0.0f;   // normalised difference at that lag

    bool operator== (const LagMinimum& other) const noexcept   { return lag == other.lag && value == other.value; }
};
