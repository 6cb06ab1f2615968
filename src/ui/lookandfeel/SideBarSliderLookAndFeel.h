#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The side panels' linear sliders, value boxes and labels, with the track colours scaled. */
class SideBarSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SideBarSliderLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** The value box: passes the mouse wheel on to the slider instead of swallowing it. */
    class SliderLabelComp : public juce::Label
    {
    public:
        SliderLabelComp() : juce::Label ({}, {}) {}
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    };
};
