#pragma once

#include "ui/lookandfeel/BrightnessManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The overtone view strip below the track panel. So far its area only. */
class OvertonePanel : public juce::Component
{
public:
    void paint (juce::Graphics& g) override   { g.fillAll (BrightnessManager::scaled (juce::Colour (backgroundColour))); }

    static constexpr juce::uint32 backgroundColour = 0xff2a3a2a;
};
