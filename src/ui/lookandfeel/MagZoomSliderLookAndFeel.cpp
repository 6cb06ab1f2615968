/*
 * Draws the zoom slider with a circle as its thumb. The inherited drawBodyAndTracks runs first, so
 * that the thumb lies on top, centred on the point from LookDrawing::linearSliderPoints. The fill
 * colour is looked up through the slider, while the outline is a fixed palette colour.
 */
#include "ui/lookandfeel/MagZoomSliderLookAndFeel.h"

#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/Palette.h"

MagZoomSliderLookAndFeel::MagZoomSliderLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colour (Palette::greyB4));
}

void MagZoomSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float, float, juce::Slider::SliderStyle style,
                                                 juce::Slider& slider)
{
    drawBodyAndTracks (g, slider, (float) x, (float) y, (float) width, (float) height, sliderPos, style);

    const auto p = LookDrawing::linearSliderPoints ((float) x, (float) y, (float) width, (float) height, sliderPos, style);
    // This value serves as the circle's full width and height, so 12 draws a thumb 12 pixels
    // across.
    const auto r = (float) getSliderThumbRadius (slider);
    const auto thumb = juce::Rectangle<float> (r, r).withCentre (p.thumb);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (thumb);
    g.setColour (juce::Colour (Palette::grey28));
    g.drawEllipse (thumb, 0.8f);
}
