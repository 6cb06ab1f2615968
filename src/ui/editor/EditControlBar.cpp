/*
 * Builds the two-button bar that settles the track panel's pending edit; its clicks are forwarded
 * to the panel, which holds the edit itself.
 */
#include "EditControlBar.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/TrackPanel.h"

EditControlBar::EditControlBar (TrackPanel& panel) : trackPanel (panel)
{
    okButton.setTooltip ("Make changes permanent");
    discardButton.setTooltip ("Discard changes");

    // The panel keeps the keyboard focus, so that Return and Escape still reach the editor.
    for (auto* button : { static_cast<juce::Button*> (&okButton), static_cast<juce::Button*> (&discardButton) })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (button);
    }

    // Both handlers go through the stored reference, so the panel must outlive the bar.
    okButton.onClick = [this] { trackPanel.applyPendingEdit(); };
    discardButton.onClick = [this] { trackPanel.cancelPendingEdit(); };
}

EditControlBar::~EditControlBar() = default;

void EditControlBar::paint (juce::Graphics& g)
{
    constexpr float corner = 5.0f, outlineThickness = 1.0f;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey2C)));
    g.fillRoundedRectangle (bounds, corner);
    // The outline follows the fill, which would otherwise cover its inner half.
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey24)));
    g.drawRoundedRectangle (bounds, corner, outlineThickness);
}

void EditControlBar::resized()
{
    // The buttons span 3 to 23 and 25 to 45, so a bar of 48 by 26 leaves 3 pixels on all sides.
    constexpr int buttonSize = 20;
    discardButton.setBounds (3, 3, buttonSize, buttonSize);
    okButton.setBounds (25, 3, buttonSize, buttonSize);
}
