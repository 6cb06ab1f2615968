#pragma once

#include <juce_graphics/juce_graphics.h>

/** Blue (0) to red (1), opaque: the colour of pitch deviation along the curves. Values outside
    0 .. 1 are clamped so that the channels stay bytes. */
juce::Colour colourRamp (float x) noexcept;

/** The colour with its HSB brightness times the factor, capped at 1, hue, saturation and alpha kept. */
juce::Colour withBrightnessTimes (juce::Colour colour, float factor) noexcept;
