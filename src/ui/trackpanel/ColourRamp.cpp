/*
 * Computes curve colours and brightness changes, bounding the inputs first.
 */
#include "ColourRamp.h"

#include <algorithm>
#include <cmath>

juce::Colour colourRamp (float x) noexcept
{
    // NaN and infinities become 0, since jlimit cannot bound NaN.
    const auto v = std::isfinite (x) ? juce::jlimit (0.0f, 1.0f, x) : 0.0f;
    const auto byte = [] (float unit) { return static_cast<juce::uint8> (unit * 255.0f); };
    // Red runs from byte 63 at 0 to 216 at 1.
    return juce::Colour (byte (0.6f * v + 0.25f), byte (0.05f), byte (0.8f * (1.0f - v) + 0.2f));
}

juce::Colour withBrightnessTimes (juce::Colour colour, float factor) noexcept
{
    return colour.withBrightness (std::min (1.0f, colour.getBrightness() * std::max (0.0f, factor)));
}
