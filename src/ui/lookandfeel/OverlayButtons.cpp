/*
 * Paints a set of small icon buttons, each as a gradient box with line art on top. The boxes go
 * through LookDrawing::gradientBox and so follow the brightness rule, while the icons use raw
 * palette colours. All constructors call makeUnfocusable. MagSwitchButton is the one that prepares
 * its icon in resized and only strokes it when painting; the others work out their shapes from the
 * current size on each paint.
 */
#include "ui/lookandfeel/OverlayButtons.h"

#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"

namespace
{
juce::Colour overlayIconColour (bool onOrDown)
{
    return juce::Colour (onOrDown ? Palette::greyC8 : Palette::greyE6);
}

// Both calls are needed: the first stops the button from taking focus itself, the second stops a
// click from passing focus on to a parent.
void makeUnfocusable (juce::Button& button)
{
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
}

// Builds a Hann bump whose zero value lies at y = bottom and whose peak is height pixels above it.
// It starts at x = 5, and for w = 30 the step is 1, so the last of the 20 points is at x = 24.
juce::Path hannLine (float w, float bottom, float height)
{
    const auto v = LookGeometry::hannCurve();
    const auto step = (w - 10.0f) / 20.0f;
    juce::Path line;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const juce::Point<float> p { 5.0f + (float) i * step, bottom - height * v[i] };
        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }
    return line;
}
} // namespace

AutoPitchCorrectButton::AutoPitchCorrectButton() : juce::Button ({}) { makeUnfocusable (*this); }

void AutoPitchCorrectButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto active = getToggleState() || down;
    const auto gradient = active
        ? juce::ColourGradient (juce::Colour (Palette::grey2D), 0.0f, 0.0f, juce::Colour (Palette::grey28), 4.0f, 20.0f, false)
        : juce::ColourGradient (juce::Colour (Palette::grey32), 0.0f, 0.0f, juce::Colour (Palette::grey28), 0.0f, h, false);
    LookDrawing::gradientBox (g, w, h, gradient, 1.0f, juce::Colour (Palette::grey28), 3.0f, 1.6f);

    g.setColour (overlayIconColour (active));
    // Coordinates ending in .5 centre a 1-pixel line on a pixel row: 4.5 covers exactly 4 to 5.
    g.drawLine (4.5f, 4.5f, w - 4.5f, 4.5f, 1.0f);
    g.drawLine (4.5f, h - 4.5f, w - 4.5f, h - 4.5f, 1.0f);
    g.drawRoundedRectangle (6.0f, 8.5f, w - 12.0f, h - 17.0f, 5.0f, 1.3f);
}

MagSwitchButton::MagSwitchButton() { makeUnfocusable (*this); }

// The paths depend only on the size, so they are rebuilt here and paintButton just picks one.
void MagSwitchButton::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // For h = 40 the single off curve runs from y = 33 up to 7. The on state has two curves of
    // height 24, running from 36 to 12 and from 30 to 6, so they lie 6 pixels apart.
    offPath = hannLine (w, h - 7.0f, h - 14.0f);
    onPath = hannLine (w, h - 4.0f, h - 16.0f);
    // The second curve is appended as its own sub-path, so one stroke draws both without a line
    // joining them.
    onPath.addPath (hannLine (w, h - 10.0f, h - 16.0f));
}

void MagSwitchButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    LookDrawing::gradientBox (g, w, h, { juce::Colour (Palette::grey2D), 0.0f, 0.0f, juce::Colour (Palette::grey23), 0.0f, h, false },
                              1.0f, juce::Colour (Palette::grey28), 3.0f, 1.6f);
    g.setColour (juce::Colour (Palette::greyE6));
    g.strokePath (getToggleState() ? onPath : offPath, juce::PathStrokeType (1.0f));
}

ViewOrderButton::ViewOrderButton() : juce::Button ({}) { makeUnfocusable (*this); }

void ViewOrderButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // A held press looks the same as the toggled state, in the box as well as the icon.
    const auto active = getToggleState() || down;
    const auto gradient = active
        ? juce::ColourGradient (juce::Colour (Palette::grey28), 0.0f, 0.0f, juce::Colour (Palette::grey23), 4.0f, 20.0f, false)
        : juce::ColourGradient (juce::Colour (Palette::grey2B), 0.0f, 0.0f, juce::Colour (Palette::grey28), 0.0f, h, false);
    LookDrawing::gradientBox (g, w, h, gradient, 5.0f, juce::Colour (Palette::grey24), 5.0f, 1.0f);

    // The icon is placed from the horizontal centre and keeps its width in wider buttons: for w =
    // 40 the back sheet spans 10.5 to 22.5 and the front rectangle 15 to 28.
    const auto left = w / 2.0f - 9.5f;
    g.setColour (overlayIconColour (active));
    g.drawLine (left, 4.5f, left + 12.0f, 4.5f, 1.0f);
    g.drawLine (left, 4.5f, left, 10.5f, 1.0f);
    // The back sheet's lower edge stops at the x where the front rectangle begins, and its right
    // edge ends at the rectangle's top, so the front one appears to cover it.
    g.drawLine (left, 10.5f, w / 2.0f - 5.0f, 10.5f, 1.0f);
    g.drawLine (left + 12.0f, 4.5f, left + 12.0f, h - 9.5f, 1.0f);
    g.drawRect (juce::Rectangle<float> (w / 2.0f - 5.0f, h - 10.0f, 13.0f, 7.0f), 1.0f);
}

TrackChooserButton::TrackChooserButton() : juce::Button ({}) { makeUnfocusable (*this); }

void TrackChooserButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    LookDrawing::gradientBox (g, w, h, { juce::Colour (Palette::grey32), 0.0f, 0.0f, juce::Colour (Palette::grey28), 0.0f, h, false },
                              1.0f, juce::Colour (Palette::grey28), 3.0f, 1.6f);
    // Only a held press changes the icon colour; the toggle state has no effect on this button.
    g.setColour (overlayIconColour (down));
    // The rows start at 5.5, 9.5 and 13.5 and are 3 high, which places them 1 pixel apart whatever
    // the button's height.
    for (int row = 0; row < 3; ++row)
        g.drawRoundedRectangle (5.5f, 5.5f + 4.0f * (float) row, w - 11.0f, 3.0f, 1.0f, 1.0f);
}

OverviewButton::OverviewButton() { makeUnfocusable (*this); }

void OverviewButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Has to come first, since the gradient box and the icon are painted over it.
    drawBackground (g, highlighted, down);

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto active = getToggleState() || down;
    const auto gradient = active ? juce::ColourGradient (juce::Colour (Palette::grey2D), 0.0f, 0.0f, juce::Colour (Palette::grey28), 4.0f, 20.0f, false)
                                 : juce::ColourGradient (juce::Colour (Palette::grey32), 0.0f, 0.0f, juce::Colour (Palette::grey28), 0.0f, h, false);
    LookDrawing::gradientBox (g, w, h, gradient, 1.0f, juce::Colour (Palette::grey23), 3.0f, 1.6f);   // brightness rule inside

    // The icon keeps its colour whatever the brightness.
    g.setColour (juce::Colour (active ? Palette::greyE6 : Palette::greyFA));
    g.drawRect (juce::Rectangle<float> (5.0f, 5.0f, w - 10.0f, h - 10.0f), 0.9f);
    // This line stays at y = 13 whatever the height, while the frame around it grows with the
    // button.
    g.drawLine (7.0f, 13.0f, w - 7.0f, 13.0f, 1.5f);
}
