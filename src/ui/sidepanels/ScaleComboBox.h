#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SideBar;

/** The key-note and scale-type choosers: their rows preview while hovered, and a choice (or a
    dismissal) applies the scale settings. */
class ScaleComboBox : public juce::ComboBox
{
public:
    explicit ScaleComboBox (SideBar& owner) : sideBar (owner) {}

    /** Adds "-" (id 1) and one previewing row per text from id 2. */
    void fill (const juce::StringArray& texts, bool noteItems);

    void showPopup() override;

    /** What the menu's result does (0 = dismissed). */
    void menuResult (int result);

private:
    SideBar& sideBar;
};
