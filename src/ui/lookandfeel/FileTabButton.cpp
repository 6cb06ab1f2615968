/*
 * Paints document tabs and the close cross each one carries. A tab passes its document pointer on
 * to its close button; both merely store it, and nothing here dereferences or deletes it. The tab
 * positions the cross in resized() and keeps its title clear of it when painting.
 */
#include "ui/lookandfeel/FileTabButton.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

FileCloseButton::FileCloseButton (MainComponent* documentToClose) : juce::Button ({}), document (documentToClose)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void FileCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Hover adds the backdrop, while a press changes the colour of the cross.
    if (highlighted)
    {
        g.setColour (juce::Colour (Palette::grey8C));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    }
    g.setColour (juce::Colour (down ? Palette::greyB4 : Palette::greyF0));
    g.drawLine (4.5f, 4.5f, w - 4.5f, h - 4.5f, 1.8f);
    g.drawLine (4.5f, h - 4.5f, w - 4.5f, 4.5f, 1.8f);
}

FileTabButton::FileTabButton (MainComponent* documentShown, juce::String tabName)
    : closeButton (documentShown), document (documentShown), name (std::move (tabName))
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (closeButton);
}

void FileTabButton::resized()
{
    closeButton.setBounds (4, 4, 16, 16);
}

void FileTabButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // A pressed tab already looks selected, before its toggle state changes.
    const auto selected = getToggleState() || down;
    // The selected gradient ends at the fixed point (4, 20), so it slants slightly and does not
    // depend on the tab's height; the other one spans the full height.
    const auto gradient = selected
        ? juce::ColourGradient (BrightnessManager::scaled (juce::Colour (Palette::grey41)), 0.0f, 0.0f,
                                BrightnessManager::scaled (juce::Colour (Palette::grey37)), 4.0f, 20.0f, false)
        : juce::ColourGradient (BrightnessManager::scaled (juce::Colour (Palette::grey32)), 0.0f, 0.0f,
                                BrightnessManager::scaled (juce::Colour (Palette::grey28)), 0.0f, h, false);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.0f);

    // Open at the bottom, so the tab joins the document below it.
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey28)));
    // These lines are centred on the edges, so 0.8 px of their 1.6 px falls inside the tab.
    g.drawLine (0.0f, 0.0f, w, 0.0f, 1.6f);
    g.drawLine (0.0f, 0.0f, 0.0f, h, 1.6f);
    g.drawLine (w, 0.0f, w, h, 1.6f);

    g.setColour (juce::Colour (Palette::greyF0));
    g.setFont (PelinorFonts::arial (12.5f));
    // The title starts at 21 because the close button ends at 4 + 16 = 20. A 120 px tab leaves 90
    // px for it, and a longer name is shortened with an ellipsis.
    g.drawText (name, juce::Rectangle<float> (21.0f, 1.0f, w - 30.0f, h), juce::Justification::centred, true);
}
