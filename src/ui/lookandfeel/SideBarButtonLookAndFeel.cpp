#include "ui/lookandfeel/SideBarButtonLookAndFeel.h"

#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

SideBarButtonLookAndFeel::SideBarButtonLookAndFeel (bool useCompactSize) : compact (useCompactSize)
{
    PelinorFonts::applyTo (*this);
}

juce::Font SideBarButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return PelinorFonts::arial (13.0f);
}

void SideBarButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                                 bool down)
{
    const auto box = LookGeometry::sideBarTickBox (button.getHeight(), compact);
    drawTickBox (g, button, box.getX(), box.getY(), box.getWidth(), box.getHeight(), button.getToggleState(),
                 button.isEnabled(), highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (PelinorFonts::arial (compact ? 12.0f : 13.0f));
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    const auto textX = LookGeometry::sideBarToggleTextX (compact);
    g.drawFittedText (button.getButtonText(),
                      juce::Rectangle<int> (textX, 0, juce::jmax (0, button.getWidth() - textX - 2),
                                            juce::jmax (0, button.getHeight())),
                      juce::Justification::centredLeft, 10);
}

void SideBarButtonLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                            float h, bool ticked, bool isEnabled, bool, bool)
{
    g.setColour (juce::Colour (Palette::greyDCAlphaB2));
    g.drawRoundedRectangle (x, y, w, h, 4.0f, 1.0f);

    if (! ticked)
        return;

    g.setColour (component.findColour (juce::ToggleButton::tickColourId));
    if (! isEnabled)
        g.setOpacity (0.5f);
    const auto tick = getTickShape (0.75f);
    g.fillPath (tick, tick.getTransformToScaleToFit (LookGeometry::sideBarTickFill ({ x, y, w, h }), false));
}
