/*
 * Paints a rounded text button whose colours follow from an integer style and the button's state.
 * paintButton asks the two static helpers for raw palette colours, sends gradient and outline
 * through BrightnessManager, and passes the text colour on unscaled.
 */
#include "ui/lookandfeel/LabelButton.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

LabelButton::LabelButton (int buttonStyle) : style (buttonStyle)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

std::pair<juce::Colour, juce::Colour> LabelButton::gradientColours (int buttonStyle, bool downOrOn)
{
    // The pressed or toggled state is tested before the style, so a held style 2 button gets the
    // same pair as a held style 0 button.
    if (downOrOn)
        return { juce::Colour (Palette::grey26), juce::Colour (Palette::grey28) };
    if (buttonStyle == 1)
        return { juce::Colour (Palette::grey39), juce::Colour (Palette::grey2D) };
    if (buttonStyle == 2)
        return { juce::Colour (Palette::grey3D), juce::Colour (Palette::grey31) };
    return { juce::Colour (Palette::grey34), juce::Colour (Palette::grey28) };
}

juce::Colour LabelButton::textColour (int buttonStyle, bool enabled)
{
    if (! enabled)
        return juce::Colour (Palette::grey78);
    return juce::Colour (buttonStyle > 0 ? Palette::greyFA : Palette::greyF0);
}

void LabelButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto [top, bottom] = gradientColours (style, down || getToggleState());
    // The gradient ends at y = 20 whatever the height: on a 30-pixel button the last 10 rows are
    // plain bottom colour.
    g.setGradientFill ({ BrightnessManager::scaled (top), 0.0f, 0.0f, BrightnessManager::scaled (bottom), 0.0f, 20.0f,
                         false });
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey23)));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
    LookDrawing::centredText (g, getButtonText(), PelinorFonts::arial (12.0f), textColour (style, isEnabled()),
                              getLocalBounds().toFloat());
}
