#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/lookandfeel/ZoomSliderLookAndFeel.h"

/** The amplitude zoom slider: the zoom body with a round thumb. */
class MagZoomSliderLookAndFeel : public ZoomSliderLookAndFeel
{
public:
    MagZoomSliderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};
