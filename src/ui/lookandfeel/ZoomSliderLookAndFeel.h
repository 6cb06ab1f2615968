#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The track panel's zoom sliders: a dark rounded body with a thin track and a small bar thumb. */
class ZoomSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZoomSliderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

protected:
    /** Body, outline and both tracks: what the amplitude zoom look shares. */
    static void drawBodyAndTracks (juce::Graphics&, const juce::Slider&, float x, float y, float width, float height,
                                   float sliderPos, juce::Slider::SliderStyle);
};
