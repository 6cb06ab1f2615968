#pragma once

#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/ProgressBarLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** A 400 x 100 framed panel with a title and a progress bar over an editor: analysis ("Detecting
    Notes...", busy text "Waiting...") and audio export ("Export...", no busy text). The owner
    keeps the progress value, 0 to 1, negative while the bar is busy; the owner positions, adds
    and removes the panel.

    Threads: the owner's worker may write the value at any time; the panel reads it on the
    message thread, copies it for its bar and draws only that copy. */
class ProgressPanel : public juce::Component,
                      private juce::Timer
{
public:
    static constexpr int panelWidth = 400;
    static constexpr int panelHeight = 100;

    ProgressPanel (std::atomic<double>& progressToShow, const juce::String& title, const juce::String& busyText);
    ~ProgressPanel() override;

    void setTitle (const juce::String& title);
    void setBusyText (const juce::String& text);

    juce::String getTitle() const { return titleLabel.getText(); }
    juce::String getBusyText() const { return look.busyText; }

    /** Copies the owner's value for the bar and repaints it when it changed; the panel's timer
        calls it, and so may a caller that needs the bar current at once. */
    void pullProgress();

    /** The value the bar draws. */
    double shownProgress() const noexcept { return shown; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int pollIntervalMs = 30;

private:
    /** Draws the panel's copy as it is: no easing towards it, and the busy text at once. */
    class Bar : public juce::ProgressBar
    {
    public:
        explicit Bar (double& value) : juce::ProgressBar (value), drawn (value) {}
        void paint (juce::Graphics& g) override;

    private:
        const double& drawn;
    };

    void timerCallback() override   { pullProgress(); }

    ProgressBarLookAndFeel look;
    juce::DropShadower shadower { juce::DropShadow (juce::Colour (Palette::blackAlpha99), 10, { 0, 0 }) };
    juce::Label titleLabel;
    std::atomic<double>& progress;
    double shown = progress.load();
    Bar bar { shown };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressPanel)
};
