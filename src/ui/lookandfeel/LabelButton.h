#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rounded text button of the message box (style 0) and the side panels (styles 1 and 2). */
class LabelButton : public juce::TextButton
{
public:
    explicit LabelButton (int buttonStyle = 0);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** The gradient's two colours for the state and style, before the brightness rule. */
    static std::pair<juce::Colour, juce::Colour> gradientColours (int style, bool downOrOn);
    static juce::Colour textColour (int style, bool enabled);

    int style = 0;
};
