/*
 * Paints a rounded button background and, in two subclasses, a tick or a cross over it. Each
 * subclass calls the base paintButton() first, since the background would otherwise cover its
 * mark. Background colours follow the interface brightness, while the mark colour is fixed.
 */
#include "ui/lookandfeel/EditButtons.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

namespace
{
constexpr float markStroke = 1.5f;
}

DefaultEditButton::DefaultEditButton() : juce::Button ({})
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DefaultEditButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Hover and press look alike, with one flat colour; at rest a vertical gradient runs over the
    // full height.
    if (down || highlighted)
        g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey3C)));
    else
        g.setGradientFill ({ BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey32)), 0.0f, 0.0f,
                             BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey2D)), 0.0f, h, false });
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.5f);
    g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey20)));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 3.5f, 1.0f);
}

void EditOkButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    DefaultEditButton::paintButton (g, highlighted, down);
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (markColour));
    // The two strokes of the tick overlap by half a pixel at the bottom so that the corner closes.
    // At 20 by 20 they run from (5, 10.5) to (10, 15) and from (15, 5) to (9.5, 15).
    g.drawLine (5.0f, h / 2.0f + 0.5f, w / 2.0f, h - 5.0f, markStroke);
    g.drawLine (w - 5.0f, 5.0f, w / 2.0f - 0.5f, h - 5.0f, markStroke);
}

void EditClearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    DefaultEditButton::paintButton (g, highlighted, down);
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (markColour));
    g.drawLine (5.0f, 5.0f, w - 5.0f, h - 5.0f, markStroke);
    g.drawLine (5.0f, h - 5.0f, w - 5.0f, 5.0f, markStroke);
}
