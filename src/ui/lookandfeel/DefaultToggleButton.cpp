/*
 * Refuses keyboard focus and paints the inner box behind a toggle's icon, leaving the background
 * untouched while the button is off and not pressed.
 */
#include "ui/lookandfeel/DefaultToggleButton.h"

DefaultToggleButton::DefaultToggleButton()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DefaultToggleButton::drawBackground (juce::Graphics& g, bool, bool down)
{
    if (! getToggleState() && ! down)
        return;

    // A 30 by 24 button gets a 24 by 20 box.
    const juce::Rectangle<float> box { 3.0f, 2.0f, (float) getWidth() - 6.0f, (float) getHeight() - 4.0f };
    g.setColour (juce::Colour (boxFill));
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (juce::Colour (boxOutline));
    g.drawRoundedRectangle (box, 2.0f, 0.7f);
}
