#pragma once

#include "ui/lookandfeel/BrightnessManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The frequency ruler of the overtone view. So far its area only. */
class FrequencyBar : public juce::Component
{
public:
    void paint (juce::Graphics& g) override   { g.fillAll (BrightnessManager::scaled (juce::Colour (backgroundColour))); }

    static constexpr juce::uint32 backgroundColour = 0xff463c3c;
};
