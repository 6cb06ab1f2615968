#pragma once

#include "ui/lookandfeel/DefaultToggleButton.h"
#include "ui/lookandfeel/LongPressMenuButton.h"

/** The mode, view and option toggles of the control bar, each drawing its vector icon over the
    shared toggle background. The owners give tooltips and radio groups and react to clicks. */

/** Cycle on/off; the icon keeps its colour when hovered. */
class CycleButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    static juce::Colour iconColour (bool enabled, bool on);
};

/** The pitch-track view toggle; its menu chooses how the pitch track is coloured. */
class LineModeButton : public LongPressMenuButton<DefaultToggleButton>
{
public:
    /** What the colour-mode menu reads and changes; the control bar provides it. */
    class ColourModeTarget
    {
    public:
        virtual ~ColourModeTarget() = default;
        virtual bool isColourRelativeToNote() const = 0;
        virtual void setViewStyle (bool pitchTrackView, bool colourRelativeToNote) = 0;
        virtual void commandStatusChanged() = 0;
    };

    explicit LineModeButton (ColourModeTarget* target = nullptr);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;

    /** Shows the menu synchronously at the button and applies the choice. */
    void showColourModeMenu();

    /** Applies a menu result: 0 dismissed, 1 relative to note, 2 relative to pitch. */
    void applyColourModeChoice (int result);

    const juce::Path& getIconPath() const noexcept { return iconPath; }

    enum MenuItem { relativeToNote = 1, relativeToPitch = 2 };

private:
    ColourModeTarget* colourModeTarget = nullptr;
    juce::Path iconPath;
};

class NoteModeButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class FreeDrawButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;
    const juce::Path& getIconPath() const noexcept { return iconPath; }

private:
    juce::Path iconPath;
};

class FreeSelectionButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class PitchShiftButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class TimeStretchButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class RecordButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** Never shown: only its toggle state is kept with the editor. */
class LinkPlaybackButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool, bool) override {}
};

class NoteSeparationButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class SideBarButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** A text toggle with its own box instead of the shared background. */
class ToggleLabelButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class HarmonizerButton : public DefaultToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** White while hovered, else nearly white: the icon colour of most toggles. */
juce::Colour hoverIconColour (bool highlighted);
