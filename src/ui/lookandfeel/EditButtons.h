#pragma once

#include "ui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The two square buttons of the edit control bar over a shared rounded background. */
class DefaultEditButton : public juce::Button
{
public:
    DefaultEditButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    static constexpr juce::uint32 markColour = Palette::greyE6;
};

class EditOkButton : public DefaultEditButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class EditClearButton : public DefaultEditButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
