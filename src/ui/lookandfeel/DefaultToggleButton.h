#pragma once

#include "ui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Base of the square icon toggles: no background while off, a grey inner box while on or pressed.
    Never takes keyboard focus. */
class DefaultToggleButton : public juce::ToggleButton
{
public:
    DefaultToggleButton();

    /** The shared background; the hover state does not change it. */
    void drawBackground (juce::Graphics& g, bool highlighted, bool down);

    static constexpr juce::uint32 boxFill = Palette::grey64, boxOutline = Palette::grey6C;
};
