/*
 * Everything is drawn afresh from the current size and mouse state, and every colour passes
 * through BrightnessManager on each paint.
 */
#include "ui/sidepanels/TrackChooserButton.h"

#include "ui/lookandfeel/BrightnessManager.h"

TrackChooserButton::TrackChooserButton() : juce::Button ("Track Switcher")
{
    // Neither setting lets the button take keyboard focus, so a click leaves it where it was.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void TrackChooserButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (BrightnessManager::scaled (juce::Colour (down ? 0xff262626 : highlighted ? 0xff3c3c3c : 0xff343434)));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (BrightnessManager::scaled (juce::Colour (0xff1e1e1e)));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);

    // Three track bars, the middle one the current track.
    constexpr int bars = 3;
    const auto barHeight = bounds.getHeight() / 8.0f;
    for (int i = 0; i < bars; ++i)
    {
        // The bars are centred at 1/4, 1/2 and 3/4 of the height: 22 px gives tops of 4.125, 9.625
        // and 15.125.
        const auto y = bounds.getHeight() * (0.25f + 0.25f * (float) i) - barHeight / 2.0f;
        g.setColour (BrightnessManager::scaled (juce::Colour (i == 1 ? 0xffd2d2d2 : 0xff8c8c8c)));
        g.fillRoundedRectangle (5.0f, y, bounds.getWidth() - 10.0f, barHeight, barHeight / 2.0f);
    }
}
