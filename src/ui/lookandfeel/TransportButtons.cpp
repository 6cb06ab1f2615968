/*
 * Draws the control bar's icons as vector paths, at fixed pixel offsets or relative to the
 * button's size where a shape follows it. The transport buttons get their colour from
 * transportIconColour, while undo, redo and the history toggle ask hoverIconColour directly. The
 * small helpers stroke or fill with the colour already set on the Graphics, so setColour has to
 * come before them.
 */
#include "ui/lookandfeel/TransportButtons.h"

#include "ui/lookandfeel/IconToggleButtons.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/Palette.h"

namespace
{
constexpr float iconStroke = 1.3f;

void strokeTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float d, bool pointsLeft)
{
    g.strokePath (LookDrawing::transportIcon (x1, y1, x2, y2, d, pointsLeft), juce::PathStrokeType (iconStroke));
}

void drawUndoArc (juce::Graphics& g, float w, float h, float fromAngle)
{
    static constexpr float toAngle = 3.14f;
    juce::Path arc;
    // Angles run clockwise from twelve o'clock. Undo starts at -1.57, nine o'clock, and goes
    // clockwise over the top to six; redo starts at 7.85, a full turn past three o'clock, so
    // reaching 3.14 means going anticlockwise over the top. The radii leave 8 pixels at the left
    // and right, where the arrowheads are centred.
    arc.addCentredArc (w / 2.0f, h / 2.0f, (w - 16.0f) / 2.0f, (h - 12.0f) / 2.0f, 0.0f, fromAngle, toAngle, true);
    g.strokePath (arc, juce::PathStrokeType (iconStroke));
}

void fillTriangle (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path triangle;
    triangle.addTriangle (a, b, c);
    g.fillPath (triangle);
}
} // namespace

juce::Colour transportIconColour (const juce::Component& button, bool highlighted)
{
    // Tested first so that hovering a disabled button does not light it up.
    if (! button.isEnabled())
        return juce::Colour (Palette::grey78);
    return hoverIconColour (highlighted);
}

PlayButton::PlayButton()
{
    // PlayButton derives from ToggleButton, not IconButton, so it has to switch off focus itself.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void PlayButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (transportIconColour (*this, highlighted));
    if (getToggleState())
    {
        g.drawRoundedRectangle (12.0f, 10.0f, 4.0f, 14.0f, 1.5f, iconStroke);
        g.drawRoundedRectangle (19.0f, 10.0f, 4.0f, 14.0f, 1.5f, iconStroke);
    }
    else
    {
        strokeTriangle (g, 14.0f, 10.5f, 25.0f, 24.5f, 2.5f, false);
    }
}

IconButton::IconButton() : juce::Button ({})
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void StopButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (transportIconColour (*this, highlighted));
    g.drawRoundedRectangle (9.5f, 6.5f, 11.0f, 11.0f, 2.0f, iconStroke);
}

void RewindButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto h = (float) getHeight();
    g.setColour (transportIconColour (*this, highlighted));
    strokeTriangle (g, 7.0f, 7.0f, 14.0f, h - 7.0f, 2.0f, true);
    strokeTriangle (g, 15.0f, 7.0f, 22.0f, h - 7.0f, 2.0f, true);
}

void ForwardButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto h = (float) getHeight();
    g.setColour (transportIconColour (*this, highlighted));
    strokeTriangle (g, 10.0f, 7.0f, 17.0f, h - 7.0f, 2.0f, false);
    strokeTriangle (g, 18.0f, 7.0f, 25.0f, h - 7.0f, 2.0f, false);
}

void UndoButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (hoverIconColour (highlighted));
    drawUndoArc (g, w, h, -1.57f);
    fillTriangle (g, { 5.0f, h / 2.0f }, { 8.0f, h / 2.0f + 4.0f }, { 11.0f, h / 2.0f });
}

void RedoButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (hoverIconColour (highlighted));
    drawUndoArc (g, w, h, 7.85f);
    fillTriangle (g, { w - 5.0f, h / 2.0f }, { w - 8.0f, h / 2.0f + 4.0f }, { w - 11.0f, h / 2.0f });
}

void UndoRedoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The background must go down before the icon, or it would cover it.
    drawBackground (g, highlighted, down);
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto x = w - 8.5f, y = h - 6.5f;
    g.setColour (hoverIconColour (highlighted));

    // Two open brackets form a loop, each ending in an arrowhead. The lines stop one pixel inside
    // their heads so that no gap shows: at a height of 30, y is 23.5, the left line ends at 17.5
    // and its head spans 16.5 to 20.5.
    juce::Path strokes;
    strokes.startNewSubPath (x, 7.5f);
    strokes.lineTo (8.5f, 7.5f);
    strokes.lineTo (8.5f, y - 6.0f);
    strokes.startNewSubPath (8.5f, y);
    strokes.lineTo (x, y);
    strokes.lineTo (x, 13.5f);
    g.strokePath (strokes, juce::PathStrokeType (1.0f));

    fillTriangle (g, { 8.5f, y - 3.0f }, { 5.5f, y - 7.0f }, { 11.5f, y - 7.0f });
    fillTriangle (g, { x, 10.5f }, { x - 3.0f, 14.5f }, { x + 3.0f, 14.5f });
}

void BurgerButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    LookDrawing::raisedBackground (g, w, h, getToggleState() || down);
    g.setColour (juce::Colour (Palette::greyFA));
    for (const auto y : { 7.5f, 12.5f, 17.5f })
        g.drawLine (6.0f, y, w - 6.0f, y, iconStroke);
}
