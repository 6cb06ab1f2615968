#pragma once

#include "ui/lookandfeel/LabelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The drop shadow behind the track switcher, a sibling 28 px larger on every side; rendered once
    per size into an image. */
class TrackChooserShadowComponent : public juce::Component
{
public:
    TrackChooserShadowComponent() { setInterceptsMouseClicks (false, false); }

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::Image shadowImage;

    static constexpr int margin = 28;
};

/** The switcher's "Reference Tracks" menu button. */
class TrackChooserRefMenuButton : public LabelButton
{
public:
    TrackChooserRefMenuButton() : LabelButton (1) {}
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};
