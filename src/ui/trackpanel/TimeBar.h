#pragma once

#include "resynthesis/RenderParameters.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The time ruler above the track panel. So far only the cycle range it holds, which it writes into
    the editor's render parameters for the render-ahead: seconds, a negative start meaning no cycle. */
class TimeBar : public juce::Component,
                public juce::ChangeBroadcaster
{
public:
    /** The parameters belong to the editor and outlive the time bar. */
    explicit TimeBar (RenderParameters& parametersToWrite) noexcept : parameters (parametersToWrite) {}

    void paint (juce::Graphics& g) override   { g.fillAll (BrightnessManager::scaled (juce::Colour (backgroundColour))); }

    /** A cycle area the host gives; broadcasts nothing. */
    void setCycle (float startSeconds, float endSeconds, bool on) noexcept
    {
        setCycle (startSeconds, endSeconds);
        cycleOn = on;
    }

    /** Where a click on the ruler asks the play position to go (seconds), -1 for none. */
    float pendingPlayPosition = -1.0f;
    bool cycleOn = false;

    /** The play marker, seconds. */
    float playMarker = 0.0f;

    static constexpr juce::uint32 backgroundColour = 0xff444444;

    /** Message thread. */
    void setCycle (float startSeconds, float endSeconds) noexcept   { parameters.setCycle (startSeconds, endSeconds); }

    /** Any thread. */
    float getCycleStart() const noexcept   { return parameters.getCycleStart(); }
    float getCycleEnd() const noexcept     { return parameters.getCycleEnd(); }

    TimeBar (const TimeBar&) = delete;
    TimeBar& operator= (const TimeBar&) = delete;

private:
    RenderParameters& parameters;
};
