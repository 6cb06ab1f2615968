/*
 * Renders the blurred shadow only when the size changes and just copies the finished image on
 * paint; the menu button adds its caption and arrow over the LabelButton face.
 */
#include "TrackChooserShadowComponent.h"

#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

void TrackChooserShadowComponent::resized()
{
    constexpr int radius = 30;
    const auto w = getWidth(), h = getHeight();

    // Without an area there is nothing to render; the cleared image makes paint() draw nothing.
    if (w <= 0 || h <= 0)
    {
        shadowImage = {};
        return;
    }

    shadowImage = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (shadowImage);
    const juce::DropShadow shadow (juce::Colour (Palette::grey0AAlphaD9), radius, {});
    // A 256 x 156 component casts from 200 x 100 at (28, 28), leaving the margin for the blur.
    shadow.drawForRectangle (g, { margin, margin, w - 2 * margin, h - 2 * margin });
}

void TrackChooserShadowComponent::paint (juce::Graphics& g)
{
    if (shadowImage.isValid())
        g.drawImageAt (shadowImage, 0, 0);
}

void TrackChooserRefMenuButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    LabelButton::paintButton (g, over, down);

    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    g.setColour (juce::Colour (Palette::greyFA));
    g.setFont (PelinorFonts::arial (12.0f, 0.04f));
    g.drawText ("Reference Tracks", juce::Rectangle<float> (7.0f, 2.0f, w - 12.0f, h - 4.0f),
                juce::Justification::centredLeft, true);

    juce::Path triangle;
    // Two corners on top and one below make the arrow point down.
    triangle.addTriangle (w - 20.5f, 5.5f, w - 10.0f, 5.5f, w - 15.0f, h - 5.5f);
    g.setColour (juce::Colour (Palette::greyD2));
    g.fillPath (triangle);
}
