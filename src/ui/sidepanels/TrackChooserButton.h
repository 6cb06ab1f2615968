#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The track switcher's button: a small framed stack of track bars. Its owner handles the click. */
class TrackChooserButton : public juce::Button
{
public:
    TrackChooserButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    static constexpr int size = 22;
};
