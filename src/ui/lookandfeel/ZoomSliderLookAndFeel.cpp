/*
 * Paints a linear slider in two stages: drawBodyAndTracks lays down the rounded body and both
 * tracks, then drawLinearSlider puts the thumb on top. Both stages derive their geometry from
 * LookDrawing::linearSliderPoints with the same arguments, which keeps the thumb on the end of the
 * value track. Body and tracks follow the brightness setting, while the thumb keeps its plain
 * colours.
 */
#include "ui/lookandfeel/ZoomSliderLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

ZoomSliderLookAndFeel::ZoomSliderLookAndFeel()
{
    PelinorFonts::applyTo (*this);
    setColour (juce::Slider::thumbColourId, juce::Colour (Palette::greyBE));
    setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::grey1E));
    setColour (juce::Slider::trackColourId, juce::Colour (Palette::grey1E));
}

void ZoomSliderLookAndFeel::drawBodyAndTracks (juce::Graphics& g, const juce::Slider& slider, float x, float y,
                                               float width, float height, float sliderPos,
                                               juce::Slider::SliderStyle style)
{
    // The body fills the whole component, whereas x, y, width and height describe just the area
    // that the track runs in.
    const auto w = (float) slider.getWidth(), h = (float) slider.getHeight();
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey28)));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey23AlphaBF)));
    // The half pixel inset puts the one pixel outline on whole pixels: a width of 100 is stroked
    // from 0.5 to 99.5. jmax keeps the size from going negative for an empty slider.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 5.0f, 1.0f);

    const auto p = LookDrawing::linearSliderPoints (x, y, width, height, sliderPos, style);
    LookDrawing::strokeTrack (g, p.start, p.end, p.trackWidth,
                              BrightnessManager::scaledKeepingAlpha (slider.findColour (juce::Slider::backgroundColourId)));
    // Drawn over the full track from the start to the thumb. The constructor gives both tracks the
    // same grey, so the value part stands out only where trackColourId is set differently.
    LookDrawing::strokeTrack (g, p.start, p.thumb, p.trackWidth,
                              BrightnessManager::scaledKeepingAlpha (slider.findColour (juce::Slider::trackColourId)));
}

void ZoomSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    drawBodyAndTracks (g, slider, (float) x, (float) y, (float) width, (float) height, sliderPos, style);

    const auto p = LookDrawing::linearSliderPoints ((float) x, (float) y, (float) width, (float) height, sliderPos, style);
    // The horizontal flag goes along because the bar's orientation depends on the slider's
    // direction.
    const auto thumb = LookGeometry::zoomThumb (p.thumb, (float) getSliderThumbRadius (slider), p.horizontal);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (thumb, 4.0f);
    g.setColour (juce::Colour (Palette::grey28));
    g.drawRoundedRectangle (thumb, 4.0f, 0.8f);
}
