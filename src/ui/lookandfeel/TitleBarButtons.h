#pragma once

#include "ui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone window's title-bar buttons, made by the window look-and-feel. */
class TitleBarButton : public juce::Button
{
public:
    TitleBarButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    static constexpr juce::uint32 hoverFill = Palette::grey6E, markColour = Palette::greyF0;
};

class CloseButton : public TitleBarButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class MinimizeButton : public TitleBarButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** Shows one window while the window is not full screen, two overlapping ones while it is. */
class MaximizeButton : public TitleBarButton
{
public:
    explicit MaximizeButton (juce::ResizableWindow* windowToShow) : window (windowToShow) {}
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    bool isWindowFullScreen() const;

    juce::ResizableWindow* window = nullptr;
};
