#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark combo boxes of the side bar and the dialogs, with their popup menus. */
class ComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ComboBoxLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override { return font; }
    int getMenuWindowFlags() override { return 0; }
    int getPopupMenuBorderSize() override { return 1; }
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override { return font; }
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    /** Body, outline and arrow; the preview look draws the same with its own body and arrow place. */
    static void drawBox (juce::Graphics&, int width, int height, juce::ComboBox&, juce::Colour body, bool preview);

    juce::Font font;
};
