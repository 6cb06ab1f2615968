#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The preview and auto-cycle chooser: small combo boxes, toggles with the box on the right, menus. */
class PreviewAutoCycleButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PreviewAutoCycleButtonLookAndFeel();

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override { return font; }
    int getMenuWindowFlags() override { return 0; }
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override { return font; }
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    juce::Font font;
};
