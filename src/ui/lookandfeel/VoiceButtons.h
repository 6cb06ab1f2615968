#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The harmony voice list's and the harmony control bar's small text and icon buttons, all over
    the panel background. None takes keyboard focus. */

/** Paints the panel background and a centred glyph; the voice list's colours or the bar's. */
class PanelGlyphPainter
{
public:
    enum class GlyphSet { voice, harmonizer };
    static juce::Colour glyphColour (GlyphSet, bool onOrDown);
    static void paint (juce::Graphics&, juce::Button&, const juce::String& glyph, float fontHeight, juce::Colour colour,
                       bool down);
    static void makeUnfocusable (juce::Button&);
};

class VoicePlusButton : public juce::Button
{
public:
    VoicePlusButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class VoiceMinusButton : public juce::Button
{
public:
    explicit VoiceMinusButton (int voiceIndexToDelete);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    int voiceIndex = 0;
};

/** Grey while disabled; the owner opens its menu on click. */
class VoicePitchSelectButton : public juce::Button
{
public:
    VoicePitchSelectButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class VoiceMuteSoloButton : public juce::ToggleButton
{
public:
    explicit VoiceMuteSoloButton (bool solo);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class HarmonizerPlusButton : public juce::ToggleButton
{
public:
    HarmonizerPlusButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class HarmonizerMinusButton : public juce::ToggleButton
{
public:
    HarmonizerMinusButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class HarmonizerClearButton : public juce::Button
{
public:
    HarmonizerClearButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class HarmonizerExpandButton : public juce::Button
{
public:
    HarmonizerExpandButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
