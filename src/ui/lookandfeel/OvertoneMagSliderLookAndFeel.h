#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The overtone range slider: a translucent body with outward triangles at the range ends. */
class OvertoneMagSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OvertoneMagSliderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    /** The translucent body and outline that the cross-fader shares. */
    static void drawBody (juce::Graphics&, const juce::Component&);
};
