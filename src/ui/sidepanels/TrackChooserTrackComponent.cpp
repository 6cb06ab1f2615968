/*
 * Shows one track as a row and turns mouse input into calls on the chooser. paint() draws the
 * background, grip and frame beneath the overview child, and paintOverChildren() puts the name and
 * key boxes over it. The row also listens to its overview, so the mouse handlers tell the two
 * apart by eventComponent. The chooser's custom toggle is read afresh each time and decides
 * layout, grip and dragging. A press on the grip starts a drag, mouseDrag() moves the row and
 * reports to the chooser, and mouseUp() ends the drag or switches track.
 */
#include "TrackChooserTrackComponent.h"

#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/sidepanels/TrackChooser.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    juce::Colour scaled (juce::uint32 argb) { return BrightnessManager::scaled (juce::Colour (argb)); }

    constexpr float rowCorner = 10.0f;
    constexpr juce::uint32 rowColour = Palette::grey24, rowOutline = Palette::grey22, keyBoxColour = Palette::grey50,
                           keyTextColour = Palette::greyF0, gripColour = Palette::greyDC;
}

// A null track is accepted and gives the overview null sources. The starting last-use value falls
// as the index grows, so index 0 counts as more recent than index 3, and rows with different
// indices never tie.
TrackChooserTrackComponent::TrackChooserTrackComponent (TrackChooser& owner, MainComponent* shownTrack, int32_t dawIndex)
    : chooser (owner),
      track (shownTrack),
      overview (shownTrack, shownTrack != nullptr ? shownTrack->getTrackPanel() : nullptr,
                shownTrack != nullptr ? &shownTrack->getTrackViewport() : nullptr, &owner),
      customIndex (dawIndex),
      lastUseMs (recentBase - dawIndex)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    overview.setWantsKeyboardFocus (false);
    overview.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (overview);
    // Mouse events on the overview reach this row's handlers with coordinates relative to the
    // overview, not the row. False leaves out the overview's own children.
    overview.addMouseListener (this, false);

    referenceToggle.setTooltip ("Enable Track as Reference");
    referenceToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (Palette::greyDC));
    referenceToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (Palette::greyDC));
    referenceToggle.setWantsKeyboardFocus (false);
    referenceToggle.setMouseClickGrabsKeyboardFocus (false);
    referenceToggle.onClick = [this] { referenceToggled(); };
    addAndMakeVisible (referenceToggle);
}

TrackChooserTrackComponent::~TrackChooserTrackComponent()
{
    // The overview is a member and outlives this body, so it must stop pointing at the row first.
    overview.removeMouseListener (this);
}

bool TrackChooserTrackComponent::customOn() const
{
    return chooser.customToggle.getToggleState();
}

// The flag changes what other tracks' panels show, so all of them are refreshed, not just this
// one.
void TrackChooserTrackComponent::referenceToggled()
{
    chooser.repaintAllTrackPanels();

    if (track != nullptr)
        track->getSession().notifyContentChanged (-1, false);
}

//==============================================================================
void TrackChooserTrackComponent::resized()
{
    // Custom order needs room for the grip on the left: at 300 px wide the overview spans 26 to
    // 273 instead of 4 to 274. A change of customToggle therefore needs a new layout even when the
    // size stays the same.
    const auto w = getWidth(), h = getHeight();

    if (customOn())
        overview.setBounds (26, 3, w - 53, h - 6);
    else
        overview.setBounds (4, 3, w - 30, h - 6);

    referenceToggle.setBounds (w - 25, h / 2 - 8, 20, 17);
}

void TrackChooserTrackComponent::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    if (! overviewHover || dragging)
    {
        g.setColour (scaled (rowColour));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, rowCorner);
        g.setColour (scaled (rowOutline));
        g.drawRoundedRectangle (0.0f, 0.0f, w, h, rowCorner, 1.0f);
    }
    else
    {
        // The light fill stays visible only as a 2 px border around the inner one. A dragged row
        // never gets this highlight.
        g.setColour (juce::Colour (Palette::greyB9AlphaE6));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, rowCorner);
        g.setColour (scaled (rowColour));
        g.fillRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, rowCorner);
    }

    if (customOn())
    {
        if (handleHover)
        {
            juce::Path area;
            area.startNewSubPath (0.5f, 10.5f);
            area.cubicTo (0.5f, 5.0f, 5.0f, 0.5f, 10.5f, 0.5f);
            area.lineTo (22.5f, 0.5f);
            area.lineTo (22.5f, h - 0.5f);
            area.lineTo (10.5f, h - 0.5f);
            area.cubicTo (5.0f, h - 0.5f, 0.5f, h - 5.0f, 0.5f, h - 10.5f);
            area.closeSubPath();
            g.setColour (juce::Colour (Palette::greyC8Alpha1A));
            g.fillPath (area);
        }

        constexpr int gripSpacing = 14;
        // A height of 60 gives 4 dot pairs with a step of 12, so the dots are centred at 12, 24,
        // 36 and 48. Below 14 px there are none, and the + 1 keeps the division valid.
        const auto dots = getHeight() / gripSpacing;
        const auto step = h / static_cast<float> (dots + 1);
        // The cast picks the 0 to 255 overload of withAlpha() rather than the float one.
        g.setColour (juce::Colour (gripColour).withAlpha (juce::uint8 (handleHover ? 230 : 166)));
        for (int i = 0; i < dots; ++i)
        {
            const auto y = step - 2.0f + static_cast<float> (i) * step;
            g.fillEllipse (6.5f, y, 4.0f, 4.0f);
            g.fillEllipse (15.0f, y, 4.0f, 4.0f);
        }
    }

    const auto bounds = overview.getBounds().toFloat();
    juce::Path frame;
    if (customOn())
        frame.addRoundedRectangle (bounds, 4.0f);
    else
    {
        // Both edges shift 1 px left, so the width is kept. The left corners have a radius of 8
        // and the right ones 4.
        const auto L = bounds.getX() - 1.0f, R = bounds.getX() - 1.0f + bounds.getWidth();
        const auto y = bounds.getY(), B = bounds.getBottom();
        frame.startNewSubPath (L, y + 8.0f);
        frame.cubicTo (L, y + 3.6f, L + 3.6f, y, L + 8.0f, y);
        frame.lineTo (R - 4.0f, y);
        frame.cubicTo (R - 1.8f, y, R, y + 1.8f, R, y + 4.0f);
        frame.lineTo (R, B - 4.0f);
        frame.cubicTo (R, B - 1.8f, R - 1.8f, B, R - 4.0f, B);
        frame.lineTo (L + 8.0f, B);
        frame.cubicTo (L + 3.6f, B, L, B - 3.6f, L, B - 8.0f);
        frame.closeSubPath();
    }
    g.setColour (scaled (Palette::grey1C));
    g.fillPath (frame);
    g.setColour (scaled (Palette::grey18));
    g.strokePath (frame, juce::PathStrokeType (1.0f));

    if (dragging)
    {
        g.setColour (scaled (rowColour));
        g.drawRoundedRectangle (0.0f, 0.0f, w, h, rowCorner, 1.5f);
    }
}

// Expects the measured width of the name. The tab starts on the left edge of the frame drawn by
// paint(), hence the 1 px shift outside custom order, and ends 6 or 7 px after the text.
void TrackChooserTrackComponent::paintNameTab (juce::Graphics& g, float nameWidth) const
{
    const auto x = static_cast<float> (overview.getX() - (customOn() ? 0 : 1));
    const auto y = static_cast<float> (overview.getY());
    const auto G = x + nameWidth + 12.0f, E = y + 21.0f;
    // Control points at 0.45 of the radius approximate a quarter circle: 8 gives 3.6, the same
    // corner as the frame.
    const auto m = customOn() ? 4.0f : 8.0f, c = 0.45f * m;

    juce::Path tab;
    tab.startNewSubPath (x, y + m);
    tab.cubicTo (x, y + c, x + c, y, x + m, y);
    tab.lineTo (G, y);
    tab.lineTo (G, E - 5.0f);
    tab.cubicTo (G, E - 2.25f, G - 2.25f, E, G - 5.0f, E);
    tab.lineTo (x, E);
    tab.closeSubPath();
    g.setGradientFill ({ trackColour.withAlpha (juce::uint8 (217)), -10.0f, -90.0f, juce::Colour (Palette::grey1EAlphaD9),
                         nameWidth + 20.0f, 90.0f, true });
    g.fillPath (tab);

    // Only the right and bottom sides are stroked, as the other two lie on the overview's frame.
    juce::Path edge;
    edge.startNewSubPath (G, y);
    edge.lineTo (G, E - 5.0f);
    edge.cubicTo (G, E - 2.25f, G - 2.25f, E, G - 5.0f, E);
    edge.lineTo (x, E);
    const auto dark = [] (juce::uint8 channel) { return juce::uint8 (channel / 4); };
    g.setColour (juce::Colour (dark (trackColour.getRed()), dark (trackColour.getGreen()), dark (trackColour.getBlue()),
                               juce::uint8 (89)));
    g.strokePath (edge, juce::PathStrokeType (0.8f));
}

// Needs a shortcutIndex other than -1, which the caller checks. Also records the place of the key
// box, but not of the modifier box, in keyBoxX and keyBoxWidth.
void TrackChooserTrackComponent::paintShortcutBoxes (juce::Graphics& g)
{
    const auto& type = chooser.shortcutType();
    const auto keyText = juce::KeyPress (type.firstKeyCode + shortcutIndex).getTextDescription();
    auto b = keyText.length() < 2 ? 27 : 30;
    auto x = getWidth() - toggleColumn - b - 8;
    constexpr int boxY = 8, boxHeight = 18;
    constexpr float boxCorner = 3.5f;
    keyBoxX = x;
    keyBoxWidth = b;

    g.setFont (PelinorFonts::arial (14.5f));
    g.setColour (juce::Colour (keyBoxColour));
    g.fillRoundedRectangle (juce::Rectangle<int> (x, boxY, b, boxHeight).toFloat(), boxCorner);
    g.setColour (juce::Colour (keyTextColour));
    g.drawText (keyText, x, boxY, b, boxHeight, juce::Justification::centred, true);

    if (type.modifiers == 0)
        return;

    x -= b + 4;
    // The wider Shift box grows to the left, so the 4 px gap stays: with b at 27 it starts 37 px
    // before the key box and is 33 wide.
    if (type.modifiers == juce::ModifierKeys::shiftModifier)
    {
        x -= 6;
        b += 6;
    }
    g.setColour (juce::Colour (keyBoxColour));
    g.fillRoundedRectangle (juce::Rectangle<int> (x, boxY, b, boxHeight).toFloat(), boxCorner);
    g.setColour (juce::Colour (keyTextColour));
    g.drawText (type.modifierLabel, x, boxY, b, boxHeight, juce::Justification::centred, true);
}

void TrackChooserTrackComponent::paintOverChildren (juce::Graphics& g)
{
    const auto font = PelinorFonts::arial (14.0f);
    juce::AttributedString name;
    name.append (trackName, font, juce::Colour (Palette::greyFA));
    name.setJustification (juce::Justification::centredLeft);
    juce::TextLayout layout;
    // This layout only measures the name for the tab; the second one, limited to the overview's
    // width, is drawn.
    layout.createLayout (name, static_cast<float> (getWidth()));
    const auto nameWidth = layout.getWidth();

    if (trackColour.getAlpha() > 0)
        paintNameTab (g, nameWidth);

    juce::TextLayout placed;
    placed.createLayout (name, static_cast<float> (overview.getWidth()), 20.0f);
    placed.draw (g, juce::Rectangle<float> (static_cast<float> (overview.getX() + 5), 3.0f,
                                            static_cast<float> (overview.getWidth()), 20.0f));

    if (shortcutIndex != -1)
        paintShortcutBoxes (g);
}

//==============================================================================
void TrackChooserTrackComponent::mouseMove (const juce::MouseEvent& e)
{
    if (e.eventComponent == &overview)
    {
        // hoverTrack() comes first in the condition, so it is called on every move, and a hover
        // refused on entry can still begin later.
        if (chooser.hoverTrack (track) && ! overviewHover)
        {
            overviewHover = true;
            repaint();
        }
        return;
    }

    if (e.eventComponent != this)
        return;

    const auto over = customOn() && e.x < handleWidth;
    if (over != handleHover)
    {
        handleHover = over;
        repaint();
    }
}

void TrackChooserTrackComponent::mouseEnter (const juce::MouseEvent& e)
{
    overviewHover = e.eventComponent == &overview && chooser.hoverTrack (track);

    // Entering can only keep or clear the grip highlight; mouseMove() is what turns it on.
    if (e.eventComponent != &overview)
        handleHover = handleHover && customOn() && e.x < handleWidth;

    repaint();
}

void TrackChooserTrackComponent::mouseExit (const juce::MouseEvent&)
{
    overviewHover = false;
    handleHover = false;
    repaint();
}

void TrackChooserTrackComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;

    mouseDownPosition = e.getPosition();

    // Even a press without movement counts as a drag, so clicking the grip never switches track.
    // The row is raised above its siblings without taking focus.
    if (customOn() && e.x < handleWidth)
    {
        toFront (false);
        dragging = true;
        repaint();
    }
}

void TrackChooserTrackComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != this || ! dragging)
        return;

    constexpr int repeatMs = 100;
    // Repeats the drag callback while the mouse rests, so the chooser keeps being told the
    // position.
    beginDragAutoRepeat (repeatMs);

    const auto parentHeight = getParentHeight();
    // e.y is relative to the row, so adding its offset from the press keeps the grabbed point
    // under the mouse. A 60 px row in a 200 px parent stays within -1 and 141; the inner max keeps
    // the range valid when the row is taller than its parent.
    const auto newY = juce::jlimit (-1, std::max (-1, parentHeight - getHeight() + 1), getY() + e.y - mouseDownPosition.y);
    setTopLeftPosition (getX(), newY);
    chooser.moveRowCustom (newY + e.y);
}

void TrackChooserTrackComponent::mouseUp (const juce::MouseEvent& e)
{
    const auto wasDragging = dragging;
    // Cleared before updateRows() runs, so the row no longer counts as dragged by then.
    dragging = false;

    if (wasDragging && e.eventComponent == this)
        chooser.updateRows();
    else if (e.eventComponent == &overview || (e.eventComponent == this && e.x < getWidth() - toggleColumn))
    {
        chooser.switchToTrack (chooser.shownInEditor, track, true, false);

        // A chooser opened by the button closes once a track is picked.
        if (chooser.shownViaButton)
            chooser.hide (nullptr);
    }

    // Carries out a hide left waiting until the mouse was released; clearing the flag first makes
    // it run once.
    if (chooser.hidePending)
    {
        chooser.hidePending = false;
        chooser.hide (nullptr);
    }

    repaint();
}
