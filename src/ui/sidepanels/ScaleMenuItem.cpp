/*
 * Turns a menu row's highlight into a scale preview. paint notices a changed highlight and calls
 * setHighlighted, which asks the side bar for the preview or for the chosen scale, and then the
 * row is drawn in its new state.
 */
#include "ScaleMenuItem.h"

#include "ui/sidepanels/SideBar.h"

namespace
{
    constexpr int standardItemHeight = 18;
    constexpr int noChoiceId = 1, firstEntryId = 2;
}

ScaleMenuItem::ScaleMenuItem (SideBar& owner, int id, const juce::String& itemText, bool noteItem)
    : juce::PopupMenu::CustomComponent (true), itemId (id), text (itemText), isNoteItem (noteItem), sideBar (owner)
{
}

void ScaleMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize (text, false, standardItemHeight, idealWidth, idealHeight);
}

void ScaleMenuItem::setHighlighted (bool shouldBeHighlighted)
{
    repaint();
    if (shouldBeHighlighted == highlighted)
        return;

    // Stored before the side bar is called, so a repeated call with the same state stops at the
    // check above.
    highlighted = shouldBeHighlighted;

    if (! highlighted)
    {
        sideBar.restoreChosenScaleDisplay();
        return;
    }

    // "-" previews no scale: the half it stands for becomes -1.
    const auto entry = itemId == noChoiceId ? -1 : itemId - firstEntryId;
    // Id 4 gives entry 2. The row passes -2 for the half it does not stand for.
    if (isNoteItem)
        sideBar.previewScale (entry, -2);
    else
        sideBar.previewScale (-2, entry);
}

void ScaleMenuItem::paint (juce::Graphics& g)
{
    // The menu tells its items of a new highlight only by repainting them.
    if (isItemHighlighted() != highlighted)
        setHighlighted (isItemHighlighted());

    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, true, highlighted, isCurrent, false, text, {},
                                        nullptr, nullptr);
}
