#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's layout resizer: a dark bar with a light line while hovered or dragged. */
class ResizerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ResizerLookAndFeel();

    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;
};
