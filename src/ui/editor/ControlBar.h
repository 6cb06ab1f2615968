#pragma once

#include "ui/lookandfeel/BrightnessManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's top bar. So far what the periodic update shows on it: the play button, the level
    meter, the cycle button and the host-transfer button. Message thread. */
class ControlBar : public juce::Component
{
public:
    void paint (juce::Graphics& g) override   { g.fillAll (BrightnessManager::scaled (juce::Colour (backgroundColour))); }

    void setPlayButtonOn (bool on)            { playButtonOn = on; }
    void setLevel (float peak)                { level = peak; }
    void setCycleButtonOn (bool on)           { cycleButtonOn = on; }
    void setHostTransferButtonOn (bool on)    { hostTransferButtonOn = on; }

    bool playButtonOn = false;
    float level = 0.0f;
    bool cycleButtonOn = false;
    bool hostTransferButtonOn = false;
    bool transportButtonsEnabled = true;   // rewind, stop, play, forward and cycle

    static constexpr juce::uint32 backgroundColour = 0xff505050;
};
