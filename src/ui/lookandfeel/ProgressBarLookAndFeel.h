#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The progress panel's bar: a dark rounded body, a grey fill and the text or the busy text. */
class ProgressBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit ProgressBarLookAndFeel (juce::String textWhileBusy = {});

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    juce::String busyText;
};
