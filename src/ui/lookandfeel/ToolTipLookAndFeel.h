#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tooltips as a dark rounded box with light, balanced, centred text, opening away from the pointer. */
class ToolTipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ToolTipLookAndFeel();

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

    juce::Font font;
};
