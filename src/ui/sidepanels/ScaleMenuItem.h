#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SideBar;

/** One row of a key-note or scale-type menu: hovering it previews its scale in the track panel,
    leaving it shows the chosen scale again. */
class ScaleMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    ScaleMenuItem (SideBar& owner, int id, const juce::String& itemText, bool noteItem);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void setHighlighted (bool shouldBeHighlighted);
    void paint (juce::Graphics& g) override;

    const int itemId;
    const juce::String text;
    const bool isNoteItem;
    bool isCurrent = false;
    bool highlighted = false;

private:
    SideBar& sideBar;
};
