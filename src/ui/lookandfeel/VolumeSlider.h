#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The control bar's output volume: a wedge lit up to the value, with a level meter along its slope. */
class VolumeSlider : public juce::Slider
{
public:
    VolumeSlider();

    void paint (juce::Graphics&) override;

    /** Clamps and stores a new output level; repaints only when the lit segment count changes. */
    void setLevel (float newLevel);

    int getLitSegments() const noexcept { return litSegments; }

    float level = 0.0f;
    float lastLevelInput = 0.0f;
    int segmentCount = 28;
    int litSegments = 0;
    int lastLitSegments = 0;
};
