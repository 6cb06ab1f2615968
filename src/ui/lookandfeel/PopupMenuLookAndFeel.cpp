#include "ui/lookandfeel/PopupMenuLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/lookandfeel/WindowLookAndFeel.h"

PopupMenuLookAndFeel::PopupMenuLookAndFeel (bool useLargeFont) : largeFont (useLargeFont)
{
    PelinorFonts::applyTo (*this);
    WindowLookAndFeel::setPopupColours (*this, juce::Colour (Palette::grey28));
}

void PopupMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    LookDrawing::popupBackground (g, width, height, findColour (juce::PopupMenu::backgroundColourId),
                                  juce::Colour (Palette::grey23));
}

void PopupMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                              bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                              const juce::String& text, const juce::String& shortcutKeyText,
                                              const juce::Drawable* icon, const juce::Colour* textColour)
{
    WindowLookAndFeel::drawMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                     shortcutKeyText, icon, textColour);
}

juce::Font PopupMenuLookAndFeel::getPopupMenuFont()
{
    static constexpr float largeHeight = 16.0f, normalHeight = 14.5f;
    return largeFont ? PelinorFonts::defaultSans (largeHeight) : PelinorFonts::arial (normalHeight);
}

void PopupMenuLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawScaledLabel (*this, g, label);
}

void PopupMenuLookAndFeel::drawScaledLabel (juce::LookAndFeel& look, juce::Graphics& g, juce::Label& label)
{
    g.fillAll (BrightnessManager::scaledKeepingAlpha (label.findColour (juce::Label::backgroundColourId)));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = look.getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        const auto textArea = look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        g.setColour (BrightnessManager::scaledKeepingAlpha (
            label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha)));
    }
    else if (label.isEnabled())
    {
        g.setColour (BrightnessManager::scaledKeepingAlpha (label.findColour (juce::Label::outlineColourId)));
    }

    g.drawRect (label.getLocalBounds());
}

void PopupMenuLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    LookDrawing::resizableFrame (g, w, h, juce::Colour (Palette::grey23));
}
