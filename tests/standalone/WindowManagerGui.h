#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A light window manager (Debian's openbox) on an X display of its own (Xvfb), for the window
    checks that only a window manager shows: size hints, maximising, moves and resizes asked of it.
    Made before the framework opens its display: it points DISPLAY at the new one. */
class WindowManagerGui
{
public:
    WindowManagerGui();

    /** Whether it manages the display, within a deadline. */
    bool isRunning() const noexcept { return running; }

    /** The output of an outside X client (xprop, xdotool), or empty when it failed. */
    static juce::String run (const juce::StringArray& command);

    /** The X window of a top-level component, as xprop and xdotool name it. */
    static juce::String windowId (juce::Component& window);

    /** The whole screen as the X server shows it (ImageMagick's import). */
    static juce::Image screenshot();

private:
    const bool running;
};
