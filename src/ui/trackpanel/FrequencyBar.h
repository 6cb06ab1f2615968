#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The kHz ruler beside the overtone strip. Follows the component it is registered with (its
    position and height); the range in Hz comes from whoever shows the strip. Kept hidden while
    the editor's overtone view is off. Message thread only. */
class FrequencyBar : public juce::Component,
                     public juce::ComponentListener,
                     public juce::ChangeListener
{
public:
    void paint (juce::Graphics& g) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The frequency at the bottom edge (an offset below 0 Hz) and at the top edge, in Hz. */
    void setFrequencyRange (float bottomOffsetHz, float topHz);

    /** Where the label of i kHz lies (ruler y); valid for 1 <= i <= floor(top / 1000). */
    float labelY (int kiloHertz) const;

    /** How many labels the range gives: none below 1 kHz or for an unusable range. */
    int labelCount() const;

    static constexpr int rulerWidth = 36;

private:
    float bottomFrequencyOffset = 0.0f;
    float topFrequency = 0.0f;
    juce::Font labelFont { juce::Font ("Arial", 10.5f, juce::Font::plain).withExtraKerningFactor (0.08f) };
};
