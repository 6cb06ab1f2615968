/*
 * Sizes and paints tooltips. getTooltipBounds and drawTooltip both build their text through
 * layoutTooltipText, so the measured box suits the text drawn later, as long as the font stays the
 * same between the two calls.
 */
#include "ui/lookandfeel/ToolTipLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

ToolTipLookAndFeel::ToolTipLookAndFeel() : font (PelinorFonts::arial (13.5f, 0.0f))
{
    PelinorFonts::applyTo (*this);
}

juce::TextLayout ToolTipLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    static constexpr float maxWidth = 400.0f;
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, font, colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, maxWidth);
    return layout;
}

juce::Rectangle<int> ToolTipLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    // Colour has no effect on the measured size, so any would do here. Text measuring 100.6 by 16
    // gives a box of 114 by 24, as the cast drops the fraction.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    return LookGeometry::tooltipBounds (screenPos, (int) (layout.getWidth() + 14.0f), (int) (layout.getHeight() + 8.0f),
                                        parentArea);
}

void ToolTipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The half-pixel inset keeps more of the outline inside the component, and jmax stops a zero
    // width or height from going negative.
    const juce::Rectangle<float> inner { 0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                         juce::jmax (0.0f, (float) height - 1.0f) };
    g.fillAll (BrightnessManager::scaled (juce::Colour (Palette::grey32)));
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey26)));
    g.fillRoundedRectangle (inner, 5.0f);
    g.setColour (juce::Colour (Palette::greyBEAlphaD9));
    g.drawRoundedRectangle (inner, 5.0f, 1.5f);
    layoutTooltipText (text, juce::Colour (Palette::greyDC)).draw (g, { (float) width, (float) height });
}
