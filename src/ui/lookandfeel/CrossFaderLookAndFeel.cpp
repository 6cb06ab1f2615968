/*
 * Paints a slider with a singer icon at the left, notes at the right and a centre mark.
 * getSliderLayout() reserves the part the thumb may travel in, and JUCE hands that area back to
 * drawLinearSlider() as x, y, width and height. Painting runs from back to front: body, icons,
 * centre mark, track, thumb.
 */
#include "ui/lookandfeel/CrossFaderLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/OvertoneMagSliderLookAndFeel.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

namespace
{
void drawSinger (juce::Graphics& g)
{
    juce::Path shoulders;
    shoulders.startNewSubPath (15.0f, 14.0f);
    shoulders.lineTo (15.0f, 15.5f);
    // JUCE measures arc angles clockwise from the top, so this runs from the right end (15, 15.5)
    // over the top at y 10.5 to the left end (5, 15.5).
    shoulders.addCentredArc (10.0f, 15.5f, 5.0f, 5.0f, 0.0f, juce::MathConstants<float>::halfPi,
                             -juce::MathConstants<float>::halfPi);
    shoulders.lineTo (5.0f, 14.0f);
    shoulders.closeSubPath();
    g.fillPath (shoulders);
    // The path closes along y 14, so this rectangle fills the base of the shoulders from there
    // down to 16.
    g.fillRect (5.0f, 14.0f, 10.0f, 2.0f);
    g.fillEllipse (7.0f, 4.0f, 6.0f, 6.0f);
}

// The icon reaches from x - 0.5 to x + 9; the thick last line is the beam joining the two stems.
void drawNotes (juce::Graphics& g, float x)
{
    g.fillEllipse (x - 0.5f, 12.5f, 3.5f, 3.5f);
    g.fillEllipse (x + 5.5f, 11.0f, 3.5f, 3.5f);
    g.drawLine (x + 2.5f, 14.0f, x + 2.5f, 6.0f, 1.0f);
    g.drawLine (x + 8.5f, 12.0f, x + 8.5f, 4.5f, 1.0f);
    g.drawLine (x + 2.5f, 7.0f, x + 8.5f, 5.0f, 2.0f);
}
} // namespace

CrossFaderLookAndFeel::CrossFaderLookAndFeel()
{
    PelinorFonts::applyTo (*this);
    setColour (juce::Slider::thumbColourId, juce::Colour (Palette::greyAA));
    setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::grey14));
}

void CrossFaderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    OvertoneMagSliderLookAndFeel::drawBody (g, slider);

    g.setColour (juce::Colour (Palette::greyAA));
    drawSinger (g);
    // Placed by the component's full width, because the width parameter covers just the slider
    // area.
    drawNotes (g, (float) slider.getWidth() - 14.0f);

    const auto fh = (float) height;
    const auto mark = (float) x + (float) width * 0.5f;
    g.setColour (juce::Colour (Palette::greyB4));
    // The mark is split, leaving y 6 to 14 free around the track. With x 20 and width 100 it
    // stands at 70.
    g.drawLine (mark, 1.0f, mark, 6.0f, 1.0f);
    g.drawLine (mark, 14.0f, mark, fh - 1.0f, 1.0f);

    const auto p = LookDrawing::linearSliderPoints ((float) x, (float) y, (float) width, fh, sliderPos, style);
    LookDrawing::strokeTrack (g, p.start, p.end, p.trackWidth,
                              BrightnessManager::scaledKeepingAlpha (slider.findColour (juce::Slider::backgroundColourId)));

    const auto thumb = LookGeometry::zoomThumb (p.thumb, (float) getSliderThumbRadius (slider), p.horizontal);
    // Drawn after the track and the mark so that the thumb covers them; its colours are not scaled
    // by the brightness.
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (thumb, 4.0f);
    g.setColour (juce::Colour (Palette::grey19));
    g.drawRoundedRectangle (thumb, 4.0f, 0.8f);
}

juce::Slider::SliderLayout CrossFaderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // The text box bounds stay empty, so a value box gets no room.
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = LookGeometry::crossFaderSliderBounds (slider.getWidth(), slider.getHeight());
    return layout;
}
