/*
 * Draws a clip name as a custom popup menu row, sized by the look-and-feel like a standard text
 * item, and triggers the item itself when the mouse is released.
 */
#include "ClipOrderMenuItem.h"

#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

// Passing false turns off the menu's automatic triggering, so without the call in mouseUp a click
// would choose nothing.
ClipOrderMenuItem::ClipOrderMenuItem (int id, const juce::String& clipName)
    : juce::PopupMenu::CustomComponent (false), clipId (id), name (clipName)
{
}

void ClipOrderMenuItem::getIdealSize (int& width, int& height)
{
    constexpr int standardItemHeight = 18;
    getLookAndFeel().getIdealPopupMenuItemSize (name, false, standardItemHeight, width, height);
}

void ClipOrderMenuItem::paint (juce::Graphics& g)
{
    auto textColour = juce::Colour (Palette::greyF0);

    if (isItemHighlighted())
    {
        g.setColour (juce::Colour (Palette::greyF0AlphaBF));
        g.fillRect (1, 1, std::max (0, getWidth() - 2), std::max (0, getHeight() - 2));
        textColour = juce::Colour (Palette::grey23);
    }

    g.setColour (textColour);
    g.setFont (PelinorFonts::arial (14.5f, 0.04f));
    g.drawText (name, getLocalBounds(), juce::Justification::centred, true);
}

void ClipOrderMenuItem::mouseUp (const juce::MouseEvent&)
{
    triggerMenuItem();
}
