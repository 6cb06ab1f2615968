/*
 * Paints the icons of the toggle buttons and runs the colour-mode menu of one of them. A typical
 * paintButton() draws the shared background, picks a colour and strokes the icon on top, with
 * coordinates measured from the button's edges or centre. Icons made from curves are built in
 * resized() and reused at each paint. The menu result goes through applyColourModeChoice(), which
 * updates the toggle and reports to a ColourModeTarget that may be null.
 */
#include "ui/lookandfeel/IconToggleButtons.h"

#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"

namespace
{
constexpr float iconStroke = 1.3f;

juce::PathStrokeType roundedStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

/** The small chevron that tells a hovered button has a menu. */
void drawMenuChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path chevron;
    chevron.startNewSubPath (a);
    chevron.lineTo (b);
    chevron.lineTo (c);
    g.strokePath (chevron, roundedStroke (1.25f));
}
} // namespace

juce::Colour hoverIconColour (bool highlighted)
{
    return juce::Colour (highlighted ? Palette::white : Palette::greyFA);
}

//==============================================================================
juce::Colour CycleButton::iconColour (bool enabled, bool on)
{
    // The toggle state matters just for a disabled button; an enabled one has the same icon colour
    // on or off.
    if (enabled)
        return juce::Colour (Palette::greyFA);
    return juce::Colour (on ? Palette::greyA0 : Palette::grey78);
}

void CycleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto pi = juce::MathConstants<float>::pi;
    const auto x = w - 9.0f;
    g.setColour (iconColour (isEnabled(), getToggleState()));

    juce::Path upper;
    upper.startNewSubPath (x, 13.0f);
    upper.lineTo (x, 9.75f);
    // A quarter turn from the right side to the top: it leaves the vertical line at (x, 9.75) and
    // meets the horizontal one at (x - 2.25, 7.5).
    upper.addCentredArc (x - 2.25f, 9.75f, 2.25f, 2.25f, 0.0f, pi / 2.0f, 0.0f);
    upper.lineTo (12.5f, 7.5f);
    g.strokePath (upper, juce::PathStrokeType (iconStroke));

    // The upper half turned by 180 degrees: each point (a, b) there becomes (w - a, h - b) here,
    // so a change to one half must be mirrored in the other.
    juce::Path lower;
    lower.startNewSubPath (9.0f, h - 13.0f);
    lower.lineTo (9.0f, h - 9.75f);
    lower.addCentredArc (11.25f, h - 9.75f, 2.25f, 2.25f, 0.0f, -pi / 2.0f, -pi);
    lower.lineTo (w - 12.5f, h - 7.5f);
    g.strokePath (lower, juce::PathStrokeType (iconStroke));

    // The numbers match the open line ends, x 12.5 above and w - 12.5 below, with the lines at the
    // middle of the heights 5 to 10.
    g.strokePath (LookDrawing::transportIcon (8.5f, 5.0f, 12.5f, 10.0f, 0.5f, true), juce::PathStrokeType (iconStroke));
    g.strokePath (LookDrawing::transportIcon (w - 12.5f, h - 10.0f, w - 8.5f, h - 5.0f, 0.5f, false),
                  juce::PathStrokeType (iconStroke));
}

//==============================================================================
LineModeButton::LineModeButton (ColourModeTarget* target) : colourModeTarget (target)
{
    onMenuRequest = [this] { showColourModeMenu(); };
}

void LineModeButton::resized()
{
    // The curve depends on nothing but the size, so it is rebuilt here and not at each paint. It
    // stays empty until the first resize.
    iconPath = LookGeometry::curvePath (LookGeometry::lineModeCurve(),
                                        LookGeometry::lineModeCurveLayout ((float) getWidth(), (float) getHeight()));
}

void LineModeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A right press does not count as down, so it leaves the box of a switched-off button undrawn;
    // a button that is on keeps its box.
    drawBackground (g, highlighted, down && ! isRightPressed());
    g.setColour (hoverIconColour (highlighted));
    g.strokePath (iconPath, juce::PathStrokeType (iconStroke));
    if (highlighted)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        // The chevron is a small V in the lower right corner: at 30 by 24 it runs through (23,
        // 16), (21, 18.5) and (19, 16).
        drawMenuChevron (g, { w - 7.0f, h - 8.0f }, { w - 9.0f, h - 5.5f }, { w - 11.0f, h - 8.0f });
    }
}

void LineModeButton::showColourModeMenu()
{
    // Declared before the menu, which holds a pointer to it, so that it is destroyed after the
    // menu.
    PopupMenuLookAndFeel look;
    // Without a target this is false, and the pitch entry gets the tick.
    const auto relative = colourModeTarget != nullptr && colourModeTarget->isColourRelativeToNote();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addItem (relativeToNote, "Color relative to Note", true, relative);
    menu.addItem (relativeToPitch, "Color relative to Pitch", true, ! relative);
   #if JUCE_MODAL_LOOPS_PERMITTED
    // showMenu() blocks until the menu closes, which keeps the local look alive while it is in
    // use, and returns 0 when nothing was chosen.
    applyColourModeChoice (menu.showMenu (juce::PopupMenu::Options().withTargetComponent (this)));
   #endif
}

// Takes the result as a plain number, apart from showing the menu. A 2 switches the toggle on and
// calls setViewStyle (true, false); a 0 leaves both the toggle and the view style alone.
void LineModeButton::applyColourModeChoice (int result)
{
    if (result == relativeToNote || result == relativeToPitch)
    {
        // Choosing a colour mode also switches this view on. No click notification is sent; the
        // target hears of the change through setViewStyle(), and getToggleState() is already true
        // there.
        setToggleState (true, juce::dontSendNotification);
        if (colourModeTarget != nullptr)
            colourModeTarget->setViewStyle (getToggleState(), result == relativeToNote);
    }
    // Sent after a dismissed menu as well, not just after a choice.
    if (colourModeTarget != nullptr)
        colourModeTarget->commandStatusChanged();
}

//==============================================================================
void NoteModeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    g.setColour (hoverIconColour (highlighted));
    // At 30 by 24 the outline measures 18 by 8.
    g.drawRoundedRectangle (6.0f, 8.0f, (float) getWidth() - 12.0f, (float) getHeight() - 16.0f, 5.0f, iconStroke);
}

//==============================================================================
void FreeDrawButton::resized()
{
    // Cached for paintButton(), as the curve changes with the size alone.
    iconPath = LookGeometry::curvePath (LookGeometry::freeDrawCurve(),
                                        LookGeometry::freeDrawCurveLayout ((float) getWidth(), (float) getHeight()));
}

void FreeDrawButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (hoverIconColour (highlighted));
    g.strokePath (iconPath, juce::PathStrokeType (iconStroke));
    // The two rings mirror each other through the button's centre, at (9, h - 8) and (w - 9, 8).
    g.drawEllipse (7.0f, h - 10.0f, 4.0f, 4.0f, 1.0f);
    g.drawEllipse (w - 11.0f, 6.0f, 4.0f, 4.0f, 1.0f);
}

//==============================================================================
void FreeSelectionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (hoverIconColour (highlighted));
    // The box keeps 2 px from the bars on both sides: its left edge is at 8.5 and the bar at 6.5.
    g.drawRoundedRectangle (8.5f, 9.5f, w - 17.0f, h - 19.0f, 2.5f, 1.0f);
    g.drawLine (6.5f, 5.0f, 6.5f, h - 5.0f, 1.0f);
    g.drawLine (w - 6.5f, 5.0f, w - 6.5f, h - 5.0f, 1.0f);
}

//==============================================================================
void PitchShiftButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto h = (float) getHeight(), cx = (float) getWidth() / 2.0f;
    g.setColour (hoverIconColour (highlighted));
    // Each entry is one line from its first point to its second: the shaft, then two strokes per
    // arrowhead. The head strokes start half a pixel beyond the centre line so that they cross at
    // the tip and leave no notch.
    LookDrawing::strokeSegments (g,
                                 { { cx, h - 5.0f, cx, 5.0f },
                                   { cx + 0.5f, h - 5.0f, cx - 4.0f, h - 9.0f },
                                   { cx - 0.5f, h - 5.0f, cx + 4.0f, h - 9.0f },
                                   { cx + 0.5f, 5.0f, cx - 4.0f, 9.0f },
                                   { cx - 0.5f, 5.0f, cx + 4.0f, 9.0f } },
                                 iconStroke);
}

//==============================================================================
void TimeStretchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto w = (float) getWidth(), cy = (float) getHeight() / 2.0f;
    g.setColour (hoverIconColour (highlighted));
    // The same double arrow laid on its side, with heads reaching 4 px inwards and the same
    // half-pixel overlap at the tips.
    LookDrawing::strokeSegments (g,
                                 { { 6.0f, cy, w - 6.0f, cy },
                                   { 6.0f, cy + 0.5f, 10.0f, cy - 4.0f },
                                   { 6.0f, cy - 0.5f, 10.0f, cy + 4.0f },
                                   { w - 6.0f, cy + 0.5f, w - 10.0f, cy - 4.0f },
                                   { w - 6.0f, cy - 0.5f, w - 10.0f, cy + 4.0f } },
                                 iconStroke);
}

//==============================================================================
void RecordButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    g.setColour (juce::Colour (Palette::greyE6));
    // Position and size are fixed: the disc is centred on (15, 12), the middle of a 30 by 24
    // button, and does not follow other sizes. Its colour ignores hover.
    g.fillEllipse (9.25f, 6.25f, 11.5f, 11.5f);
}

//==============================================================================
void NoteSeparationButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto h = (float) getHeight(), cx = (float) getWidth() / 2.0f;
    g.setColour (hoverIconColour (highlighted));
    // A plus above a minus. The arms run from cx - 3 to cx + 4, so their middle is cx + 0.5, where
    // the upright stands.
    LookDrawing::strokeSegments (g,
                                 { { cx - 3.0f, 8.5f, cx + 4.0f, 8.5f },
                                   { cx + 0.5f, 5.0f, cx + 0.5f, 12.0f },
                                   { cx - 3.0f, h - 7.5f, cx + 4.0f, h - 7.5f } },
                                 iconStroke);
}

//==============================================================================
void SideBarButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto onOrDown = getToggleState() || down;
    // Painted after the shared background and so on top of it; it gets the same on-or-pressed
    // state that picks the icon colour below.
    LookDrawing::raisedBackground (g, w, h, onOrDown);
    g.setColour (juce::Colour (onOrDown ? Palette::greyE6 : Palette::greyFA));
    g.drawRect (juce::Rectangle<float> (6.0f, 7.0f, w - 12.0f, h - 14.0f), 0.9f);
    // The divider stays 15.5 px from the left whatever the width, while the frame grows with the
    // button.
    g.drawLine (15.5f, 9.0f, 15.5f, h - 9.0f, 2.0f);
}

//==============================================================================
void ToggleLabelButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (getToggleState() || down)
    {
        // Just 1 px of inset, against 3 and 2 px in drawBackground(), leaves more room for the
        // text; the colours are the shared ones.
        const juce::Rectangle<float> box { 1.0f, 1.0f, w - 2.0f, h - 2.0f };
        g.setColour (juce::Colour (boxFill));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colour (boxOutline));
        g.drawRoundedRectangle (box, 3.0f, 0.7f);
    }
    // Centred in the full bounds and not in the box, so the label does not move when the toggle
    // changes.
    LookDrawing::centredText (g, getButtonText(), PelinorFonts::arial (12.0f), juce::Colour (Palette::greyFA),
                              getLocalBounds().toFloat());
}

//==============================================================================
void HarmonizerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (hoverIconColour (highlighted));
    // Both lines lie 9.5 px from their edge: at height 24 they are at 9.5 and 14.5, 5 px apart.
    g.drawLine (8.0f, 9.5f, w - 8.0f, 9.5f, iconStroke);
    g.drawLine (8.0f, h - 9.5f, w - 8.0f, h - 9.5f, iconStroke);
}
