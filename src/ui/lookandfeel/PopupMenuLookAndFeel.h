#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The darker menu and label style of the bars and panels that own popup menus. */
class PopupMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PopupMenuLookAndFeel (bool useLargeFont = false);

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    int getMenuWindowFlags() override { return 0; }
    int getPopupMenuBorderSize() override { return 1; }
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    /** The framework's label drawing with the background and outline scaled; shared with the slider look. */
    static void drawScaledLabel (juce::LookAndFeel& look, juce::Graphics&, juce::Label&);

    const bool largeFont;
};
