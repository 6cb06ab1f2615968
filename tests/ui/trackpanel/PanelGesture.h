#pragma once

#include "ui/trackpanel/TrackPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Mouse events as the framework sends them to the track panel, at panel positions, with a clock
    that the gesture sets: each press starts at a fixed time and every later event says how many
    milliseconds after the press it comes (the panel's 30 ms handle delay reads it). */
struct PanelGesture
{
    using Mods = juce::ModifierKeys;

    explicit PanelGesture (TrackPanel& p) : panel (p) {}

    juce::MouseEvent event (juce::Point<float> at, Mods mods, int msAfterPress = 0, int clicks = 1) const
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, pressTime + juce::RelativeTime::milliseconds (msAfterPress),
                 pressedAt, pressTime, clicks, at != pressedAt };
    }

    void move (juce::Point<float> at) { panel.mouseMove (event (at, {})); }

    void press (juce::Point<float> at, Mods mods = Mods::leftButtonModifier, int clicks = 1)
    {
        pressedAt = at;
        panel.mouseDown (event (at, mods, 0, clicks));
    }

    void drag (juce::Point<float> at, int msAfterPress = 100, Mods mods = Mods::leftButtonModifier)
    {
        panel.mouseDrag (event (at, mods, msAfterPress));
    }

    void release (juce::Point<float> at, int msAfterPress = 150, Mods mods = Mods::leftButtonModifier, int clicks = 1)
    {
        panel.mouseUp (event (at, mods, msAfterPress, clicks));
    }

    /** Hover, press, one drag to the end and the release there. */
    void dragFromTo (juce::Point<float> from, juce::Point<float> to, Mods mods = Mods::leftButtonModifier)
    {
        move (from);
        press (from, mods);
        drag (to, 100, mods);
        release (to, 150, mods);
    }

    /** A click without movement; clicks 2 makes it the second click of a double click. */
    void click (juce::Point<float> at, Mods mods = Mods::leftButtonModifier, int clicks = 1)
    {
        move (at);
        press (at, mods, clicks);
        release (at, 50, mods, clicks);
    }

    TrackPanel& panel;
    juce::Time pressTime { 1000000 };
    juce::Point<float> pressedAt;
};
