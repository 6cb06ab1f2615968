#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A left-button mouse event at the centre of the component, as the framework would send it. */
inline juce::MouseEvent mouseEvent (juce::Component& target)
{
    const auto now = juce::Time::getCurrentTime();
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::leftButtonModifier,
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, centre, now, 1, false };
}

/** A press and release at the centre of the component. */
inline void click (juce::Component& button)
{
    button.mouseDown (mouseEvent (button));
    button.mouseUp (mouseEvent (button));
}
