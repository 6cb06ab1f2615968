#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Side-panel toggles as a rounded tick box with text; text buttons get the panel font. */
class SideBarButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit SideBarButtonLookAndFeel (bool useCompactSize = false);

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool highlighted, bool down) override;

    const bool compact;
};
