#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The cross on a document tab that closes its document. */
class FileCloseButton : public juce::Button
{
public:
    explicit FileCloseButton (MainComponent* documentToClose = nullptr);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    MainComponent* document = nullptr;
};

/** A document tab of the standalone program: selected while its toggle is on. */
class FileTabButton : public juce::ToggleButton
{
public:
    FileTabButton (MainComponent* documentShown, juce::String tabName);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;

    FileCloseButton closeButton;
    MainComponent* document = nullptr;
    juce::String name;
};
