/*
 * Paints small panel buttons that differ in little more than their glyph, size and shade.
 * PanelGlyphPainter holds the shared work: a button picks a shade, usually with glyphColour, and
 * hands it to paint, which lays the panel background and centres the text on it. The on-or-held
 * state goes into both steps, so background and glyph change together. The hover flag is ignored
 * throughout, and the constructors turn off keyboard focus through makeUnfocusable.
 */
#include "ui/lookandfeel/VoiceButtons.h"

#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

namespace
{
constexpr float largeGlyph = 15.5f, smallGlyph = 12.0f;
using GlyphSet = PanelGlyphPainter::GlyphSet;

// Toggled on and held down count as the same state, so pressing a button that is already on
// changes nothing visible.
bool onOrDown (const juce::Button& button, bool down)
{
    return button.getToggleState() || down;
}
} // namespace

// The two glyph sets differ in their shades alone; within a set, on or held selects the first of
// the pair.
juce::Colour PanelGlyphPainter::glyphColour (GlyphSet glyphs, bool isOnOrDown)
{
    if (glyphs == GlyphSet::voice)
        return juce::Colour (isOnOrDown ? Palette::greyC8 : Palette::greyFA);
    return juce::Colour (isOnOrDown ? Palette::greyB4 : Palette::greyDC);
}

void PanelGlyphPainter::paint (juce::Graphics& g, juce::Button& button, const juce::String& glyph, float fontHeight,
                               juce::Colour colour, bool down)
{
    // The background goes first, since it would cover the glyph. This step works out the
    // on-or-held state itself, while the colour comes ready from the caller, which must use the
    // same down flag to stay in step.
    LookDrawing::panelBackground (g, (float) button.getWidth(), (float) button.getHeight(), onOrDown (button, down));
    LookDrawing::centredText (g, glyph, PelinorFonts::arial (fontHeight), colour, button.getLocalBounds().toFloat());
}

void PanelGlyphPainter::makeUnfocusable (juce::Button& button)
{
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
}

VoicePlusButton::VoicePlusButton() : juce::Button ({}) { PanelGlyphPainter::makeUnfocusable (*this); }

void VoicePlusButton::paintButton (juce::Graphics& g, bool, bool down)
{
    PanelGlyphPainter::paint (g, *this, "+", largeGlyph,
                              PanelGlyphPainter::glyphColour (GlyphSet::voice, onOrDown (*this, down)), down);
}

VoiceMinusButton::VoiceMinusButton (int voiceIndexToDelete) : juce::Button ({}), voiceIndex (voiceIndexToDelete)
{
    PanelGlyphPainter::makeUnfocusable (*this);
}

void VoiceMinusButton::paintButton (juce::Graphics& g, bool, bool down)
{
    PanelGlyphPainter::paint (g, *this, "-", largeGlyph,
                              PanelGlyphPainter::glyphColour (GlyphSet::voice, onOrDown (*this, down)), down);
}

VoicePitchSelectButton::VoicePitchSelectButton() : juce::Button ({}) { PanelGlyphPainter::makeUnfocusable (*this); }

void VoicePitchSelectButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // Being disabled overrides the glyph's shade, but the background still follows the toggle and
    // held state.
    const auto colour = isEnabled() ? PanelGlyphPainter::glyphColour (GlyphSet::voice, onOrDown (*this, down))
                                    : juce::Colour (Palette::grey8C);
    PanelGlyphPainter::paint (g, *this, "<", smallGlyph, colour, down);
}

VoiceMuteSoloButton::VoiceMuteSoloButton (bool solo)
{
    // The letter is stored as the button text and read back on paint, so changing the text later
    // changes the glyph.
    setButtonText (solo ? "S" : "M");
    PanelGlyphPainter::makeUnfocusable (*this);
}

void VoiceMuteSoloButton::paintButton (juce::Graphics& g, bool, bool down)
{
    PanelGlyphPainter::paint (g, *this, getButtonText(), smallGlyph,
                              PanelGlyphPainter::glyphColour (GlyphSet::voice, onOrDown (*this, down)), down);
}

HarmonizerPlusButton::HarmonizerPlusButton() { PanelGlyphPainter::makeUnfocusable (*this); }

void HarmonizerPlusButton::paintButton (juce::Graphics& g, bool, bool down)
{
    PanelGlyphPainter::paint (g, *this, "+", largeGlyph,
                              PanelGlyphPainter::glyphColour (GlyphSet::harmonizer, onOrDown (*this, down)), down);
}

HarmonizerMinusButton::HarmonizerMinusButton() { PanelGlyphPainter::makeUnfocusable (*this); }

void HarmonizerMinusButton::paintButton (juce::Graphics& g, bool, bool down)
{
    PanelGlyphPainter::paint (g, *this, "-", largeGlyph,
                              PanelGlyphPainter::glyphColour (GlyphSet::harmonizer, onOrDown (*this, down)), down);
}

HarmonizerClearButton::HarmonizerClearButton() : juce::Button ({}) { PanelGlyphPainter::makeUnfocusable (*this); }

void HarmonizerClearButton::paintButton (juce::Graphics& g, bool, bool down)
{
    PanelGlyphPainter::paint (g, *this, "x", largeGlyph,
                              PanelGlyphPainter::glyphColour (GlyphSet::harmonizer, onOrDown (*this, down)), down);
}

HarmonizerExpandButton::HarmonizerExpandButton() : juce::Button ({}) { PanelGlyphPainter::makeUnfocusable (*this); }

void HarmonizerExpandButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth(), cy = (float) getHeight() / 2.0f;
    // The transparent colour makes the text step invisible, leaving just the panel background to
    // draw the arrow on.
    PanelGlyphPainter::paint (g, *this, {}, largeGlyph, juce::Colours::transparentBlack, down);
    g.setColour (PanelGlyphPainter::glyphColour (GlyphSet::harmonizer, onOrDown (*this, down)));
    // A double-headed arrow whose heads are 2-pixel diagonals: at width 24 the shaft runs from 4
    // to 20 and the heads reach back to 6 and 18.
    LookDrawing::strokeSegments (g,
                                 { { 4.0f, cy, w - 4.0f, cy },
                                   { 4.0f, cy, 6.0f, cy - 2.0f },
                                   { 4.0f, cy, 6.0f, cy + 2.0f },
                                   { w - 4.0f, cy, w - 6.0f, cy - 2.0f },
                                   { w - 4.0f, cy, w - 6.0f, cy + 2.0f } },
                                 1.3f);
}
