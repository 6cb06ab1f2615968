#pragma once

#include "ui/lookandfeel/DefaultToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Buttons floating over the track panel, each on its own dark background. None takes focus. */

class AutoPitchCorrectButton : public juce::Button
{
public:
    AutoPitchCorrectButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The amplitude view switch: one bump while off, two while on, on the same background. */
class MagSwitchButton : public juce::ToggleButton
{
public:
    MagSwitchButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;

    juce::Path onPath, offPath;
};

/** Shown only when clips overlap: changes their order. */
class ViewOrderButton : public juce::Button
{
public:
    ViewOrderButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** Opens the track switcher: three rows standing for tracks. */
class TrackChooserButton : public juce::Button
{
public:
    TrackChooserButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    static constexpr int size = 22;
};

/** Shows or hides the overview strip: a small framed track with its visible range. */
/** The overview toggle: the common toggle background under a dark box with a window icon. */
class OverviewButton : public DefaultToggleButton
{
public:
    OverviewButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
