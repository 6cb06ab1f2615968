/*
 * Paints flat title-bar icons at fixed pixel positions. The base class fills the background on
 * hover, and the derived buttons call its paintButton first so that their marks land on top.
 * MaximizeButton also asks for its window's state on each paint to choose its icon.
 */
#include "ui/lookandfeel/TitleBarButtons.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

TitleBarButton::TitleBarButton() : juce::Button ({})
{
    setWantsKeyboardFocus (false);
}

void TitleBarButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    if (highlighted)
        g.fillAll (juce::Colour (hoverFill));
}

void CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    TitleBarButton::paintButton (g, highlighted, down);
    g.setColour (juce::Colour (markColour));
    g.drawLine (12.0f, 5.5f, 21.0f, 14.5f, 1.2f);
    g.drawLine (12.0f, 14.5f, 21.0f, 5.5f, 1.2f);
}

void MinimizeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    TitleBarButton::paintButton (g, highlighted, down);
    g.setColour (juce::Colour (markColour));
    g.drawLine (12.0f, 11.5f, 21.0f, 11.5f, 1.0f);
}

bool MaximizeButton::isWindowFullScreen() const
{
    if (window == nullptr)
        return false;
    // A window on the desktop is asked through its native peer, which may be null; one inside
    // another component answers for itself.
    if (window->isOnDesktop())
    {
        const auto* peer = window->getPeer();
        return peer != nullptr && peer->isFullScreen();
    }
    return window->isFullScreen();
}

void MaximizeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    TitleBarButton::paintButton (g, highlighted, down);
    g.setColour (juce::Colour (markColour));
    if (! isWindowFullScreen())
    {
        g.drawRect (juce::Rectangle<float> (10.0f, 5.0f, 12.0f, 10.0f), 1.0f);
        return;
    }

    g.drawRect (juce::Rectangle<float> (12.0f, 4.0f, 8.0f, 8.0f), 1.0f);
    const juce::Rectangle<float> front { 9.0f, 6.0f, 8.0f, 8.0f };
    // Filling the front square hides the part of the back outline behind it, from x 12 to 17 and y
    // 6 to 12; while hovered it has to match the hover fill.
    g.setColour (highlighted ? juce::Colour (hoverFill) : BrightnessManager::scaled (juce::Colour (Palette::grey37)));
    g.fillRect (front);
    g.setColour (juce::Colour (markColour));
    g.drawRect (front, 1.0f);
}
