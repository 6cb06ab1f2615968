#include "ui/lookandfeel/PreviewAutoCycleButtonLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/ComboBoxLookAndFeel.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/lookandfeel/WindowLookAndFeel.h"

PreviewAutoCycleButtonLookAndFeel::PreviewAutoCycleButtonLookAndFeel() : font (PelinorFonts::arial (11.5f))
{
    PelinorFonts::applyTo (*this);
    WindowLookAndFeel::setPopupColours (*this, juce::Colour (Palette::grey20));
}

void PreviewAutoCycleButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto width = button.getWidth(), height = button.getHeight();
    const auto hasText = button.getButtonText().isNotEmpty();
    if (hasText)
    {
        auto colour = button.findColour (juce::ToggleButton::textColourId);
        if (! button.isEnabled())
            colour = colour.withAlpha ((juce::uint8) 128);
        g.setColour (colour);
        g.setFont (PelinorFonts::arial (12.5f, 0.0f));
        g.drawText (button.getButtonText(), LookGeometry::previewToggleTextArea (width, height),
                    juce::Justification::centredRight, true);
    }

    const auto box = LookGeometry::previewToggleBox (width, height, hasText);
    g.setColour (button.findColour (button.isEnabled() ? juce::ToggleButton::tickColourId
                                                       : juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    if (button.getToggleState())
    {
        const auto tick = getTickShape (0.75f);
        const juce::Rectangle<float> area { box.getX() + 3.2f, 4.5f, juce::jmax (0.0f, box.getWidth() - 6.4f),
                                            juce::jmax (0.0f, box.getWidth() - 8.0f) };
        g.fillPath (tick, tick.getTransformToScaleToFit (area, false));
    }
}

void PreviewAutoCycleButtonLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (BrightnessManager::scaledKeepingAlpha (findColour (juce::PopupMenu::backgroundColourId)));
}

void PreviewAutoCycleButtonLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int,
                                                      int, juce::ComboBox& box)
{
    ComboBoxLookAndFeel::drawBox (g, width, height, box, juce::Colour (Palette::grey20), true);
}

void PreviewAutoCycleButtonLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth() - 20, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void PreviewAutoCycleButtonLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h,
                                                            const juce::BorderSize<int>&)
{
    LookDrawing::resizableFrame (g, w, h, juce::Colour (Palette::grey22));
}
