#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The vocal/background cross-fader: a singer at the left, notes at the right, the thumb travelling between. */
class CrossFaderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CrossFaderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};
