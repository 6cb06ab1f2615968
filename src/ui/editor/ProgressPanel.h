#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A 400 x 100 panel with a title and a progress bar that follows a double the owner keeps
    (a negative value shows the busy animation with the panel's text). */
class ProgressPanel : public juce::Component
{
public:
    static constexpr int panelWidth = 400;
    static constexpr int panelHeight = 100;

    ProgressPanel (double& progressToShow, const juce::String& title, const juce::String& busyText);

    void setTitle (const juce::String& title);
    void setBusyText (const juce::String& text);

    juce::String getTitle() const { return titleLabel.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label titleLabel;
    juce::ProgressBar bar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressPanel)
};
