#pragma once

#include "ui/lookandfeel/BrightnessManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The note-name ruler left of the track panel. So far its area only. */
class NoteBar : public juce::Component
{
public:
    void paint (juce::Graphics& g) override   { g.fillAll (BrightnessManager::scaled (juce::Colour (backgroundColour))); }

    static constexpr juce::uint32 backgroundColour = 0xff3c3c46;
};
