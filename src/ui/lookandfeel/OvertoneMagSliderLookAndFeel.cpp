#include "ui/lookandfeel/OvertoneMagSliderLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

OvertoneMagSliderLookAndFeel::OvertoneMagSliderLookAndFeel()
{
    PelinorFonts::applyTo (*this);
    setColour (juce::Slider::thumbColourId, juce::Colour (Palette::greyAA));
    setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::grey14));
    setColour (juce::Slider::trackColourId, juce::Colour (Palette::warmBlack));
}

void OvertoneMagSliderLookAndFeel::drawBody (juce::Graphics& g, const juce::Component& component)
{
    const auto bounds = component.getLocalBounds().toFloat();
    g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey28AlphaE6)));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey23Alpha40)));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

void OvertoneMagSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                                     juce::Slider::SliderStyle style, juce::Slider& slider)
{
    drawBody (g, slider);

    const auto horizontal = LookDrawing::isHorizontal (style);
    const auto p = LookDrawing::linearSliderPoints ((float) x, (float) y, (float) width, (float) height, sliderPos, style);
    const auto centre = horizontal ? (float) y + (float) height * 0.5f : (float) x + (float) width * 0.5f;
    LookDrawing::strokeTrack (g, p.start, p.end, p.trackWidth, slider.findColour (juce::Slider::backgroundColourId));
    LookDrawing::strokeTrack (g, p.start, p.thumb, p.trackWidth, slider.findColour (juce::Slider::trackColourId));

    // Each end points away from the range: left and right, or (vertical, minimum at the bottom)
    // down and up.
    for (const auto isMinimum : { true, false })
    {
        const auto position = isMinimum ? minSliderPos : maxSliderPos;
        const auto corners = horizontal
                                 ? LookGeometry::rangeEndTriangle (position, centre, (float) height, isMinimum)
                                 : LookGeometry::verticalRangeEndTriangle (position, centre, (float) width, ! isMinimum);
        juce::Path triangle;
        triangle.addTriangle (corners[0], corners[1], corners[2]);
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillPath (triangle);
        g.setColour (juce::Colour (Palette::grey19));
        g.strokePath (triangle, juce::PathStrokeType (1.0f));
    }
}
