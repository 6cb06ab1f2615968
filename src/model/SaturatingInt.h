#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

/** A float-to-int conversion for values computed from stored or edited data: a damaged file can hold
    any float, and a plain cast of one beyond int's range is undefined. Finite values beyond the range
    stop at its ends (symmetric, so that negating the result is safe); infinities and NaN, which have
    no place to stand for, become 0. */
inline int32_t saturatingInt (double value) noexcept
{
    constexpr double highest = std::numeric_limits<int32_t>::max();
    constexpr double lowest = -highest;
    return ! std::isfinite (value) ? 0 : static_cast<int32_t> (std::clamp (value, lowest, highest));
}

/** saturatingInt of the nearest whole value, halves to the even one (as juce::roundToInt rounds). */
inline int32_t saturatingRound (double value) noexcept
{
    return saturatingInt (std::nearbyint (value));
}
