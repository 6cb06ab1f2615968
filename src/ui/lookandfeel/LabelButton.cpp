#include "ui/lookandfeel/LabelButton.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/PelinorFonts.h"

LabelButton::LabelButton (int buttonStyle) : style (buttonStyle)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

std::pair<juce::Colour, juce::Colour> LabelButton::gradientColours (int buttonStyle, bool downOrOn)
{
    if (downOrOn)
        return { juce::Colour (0xff262626), juce::Colour (0xff282828) };
    if (buttonStyle == 1)
        return { juce::Colour (0xff393939), juce::Colour (0xff2d2d2d) };
    if (buttonStyle == 2)
        return { juce::Colour (0xff3d3d3d), juce::Colour (0xff313131) };
    return { juce::Colour (0xff343434), juce::Colour (0xff282828) };
}

juce::Colour LabelButton::textColour (int buttonStyle, bool enabled)
{
    if (! enabled)
        return juce::Colour (0xff787878);
    return juce::Colour (buttonStyle > 0 ? 0xfffafafa : 0xfff0f0f0);
}

void LabelButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto [top, bottom] = gradientColours (style, down || getToggleState());
    g.setGradientFill ({ BrightnessManager::scaled (top), 0.0f, 0.0f, BrightnessManager::scaled (bottom), 0.0f, 20.0f,
                         false });
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (BrightnessManager::scaled (juce::Colour (0xff232323)));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
    LookDrawing::centredText (g, getButtonText(), PelinorFonts::arial (12.0f), textColour (style, isEnabled()),
                              getLocalBounds().toFloat());
}
