/*
 * Paints the time or beat ruler and turns mouse gestures on it into a play marker, a cycle range
 * or moved region edges. Hovering decides what a press will grab, dragging changes only the shown
 * cycle, and the release copies it into the committed one. A committed cycle goes straight to the
 * render parameters, while the editor hears of changes through an asynchronous change message and
 * the panel is given previews to display. The panel can also send a cycle or play position back
 * through its broadcaster. In plugin run mode the drag and release gestures edit processing
 * regions instead of the cycle.
 */
#include "TimeBar.h"

#include "model/SaturatingInt.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/BeatGrid.h"
#include "ui/trackpanel/RulerLabelSteps.h"
#include "ui/trackpanel/TrackPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace
{
    // The ruler has two halves: labels and marker clicks above, the cycle and its edges below.
    constexpr float halfHeight = 18.0f;
    constexpr float edgeZone = 5.0f;           // pixels around a cycle or region edge
    constexpr float shortestEdit = 0.1f;       // seconds a dragged edge keeps from the other
    // Slightly below shortestEdit, so a cycle widened to exactly that length still passes after
    // float rounding.
    constexpr float shortestCommit = 0.09f;    // seconds a committed cycle spans at least
    // Text is drawn to the right of its tick, so a tick left of the repaint area can still have a
    // label reaching into it.
    constexpr float labelMargin = 30.0f;       // pixels outside the repaint area still labelled

    juce::Colour scaled (juce::uint32 argb)    { return BrightnessManager::scaledKeepingAlpha (juce::Colour (argb)); }

    const juce::uint32 frameColour = Palette::grey24;
}

TimeBar::TimeBar (RenderParameters& parametersToWrite) : parameters (parametersToWrite) {}

TimeBar::~TimeBar()
{
    // Removing a listener that was never added does nothing, so this also holds when attach got no
    // editor.
    removeChangeListener (&editorLink);

    if (panel != nullptr)
    {
        panel->getCycleBroadcaster().removeChangeListener (this);
        panel->removeComponentListener (this);
    }
}

void TimeBar::attach (MainComponent* editor, TrackPanel* trackPanel, juce::Viewport* trackViewport)
{
    owner = editor;
    // The editor is reached through a listener object of its own, which keeps this class's
    // callback free for messages from the panel.
    editorLink.editor = editor;
    if (editor != nullptr)
        addChangeListener (&editorLink);   // the listener list never holds one twice

    panel = trackPanel;
    panelViewport = trackViewport;

    if (trackPanel != nullptr)
    {
        trackPanel->getCycleBroadcaster().addChangeListener (this);   // the list never holds one twice
        trackPanel->addComponentListener (this);
    }
}

// The message carries no data, so what the editor needs, such as pendingMarkerTime, has to be in
// the fields by the time this runs.
void TimeBar::EditorLink::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (editor != nullptr)
        editor->timeBarChanged();
}

bool TimeBar::isCycleControlEnabled() const
{
    // Without a button the cycle counts as enabled.
    return cycleButton == nullptr || cycleButton->isEnabled();
}

bool TimeBar::isRegionMode() const
{
    // Without an owner the ruler behaves as a cycle ruler. A true result also guarantees an owner,
    // which hoverRegions relies on.
    return owner != nullptr && owner->getSession().getRunMode() == RunMode::plugin;
}

float TimeBar::pxPerSecond() const
{
    // The fallback of 1 keeps the many divisions by this value defined while no panel is attached.
    return panel != nullptr ? panel->getPxPerSecond() : 1.0f;
}

//==============================================================================
float TimeBar::snapTime (float seconds) const
{
    // Without a beat display the grid is whole seconds: 3.4 snaps to 3.
    if (panel == nullptr || ! panel->showsBeats())
        return std::round (seconds);

    return panel->getBeatGrid().snap (seconds);
}

void TimeBar::setCycle (float start, float end, bool on)
{
    // An unchanged cycle sends no message, so a value echoed back does not start another round of
    // notifications.
    if (start == cycleStart && end == cycleEnd && on == cycleOn)
        return;

    // A negative start does not clear the cycle; it only repaints. Clearing goes through
    // clearCycle or a right click.
    if (start >= 0.0f)
    {
        // The fields are set before publishCycle, which reads them, and the shown pair follows so
        // that the painted bar matches.
        cycleStart = shownCycleStart = start;
        cycleEnd = shownCycleEnd = end;
        cycleOn = on;
        publishCycle();
        sendChangeMessage();
    }

    repaint();
}

void TimeBar::clearCycle()
{
    cycleStart = cycleEnd = shownCycleStart = shownCycleEnd = noCycle;
    cycleOn = false;
    publishCycle();
    sendChangeMessage();
    repaint();
}

// Passes on the range alone. Whether the cycle is switched on is not part of it, so toggling
// cycleOn needs only the change message.
void TimeBar::publishCycle()
{
    // The render-ahead knows only "no cycle" as a negative start: never a loop at -1000.
    if (hasCycle())
        parameters.setCycle (cycleStart, cycleEnd);
    else
        parameters.setCycle (-1.0f, 0.0f);
}

// Leaves the shown pair, cycleOn and the change message to the caller.
void TimeBar::commitCycle (float start, float end)
{
    cycleStart = start;
    cycleEnd = end;
    publishCycle();
}

// Moves the marker to the cycle's start unless playback is inside the cycle or about to run into
// it. It only stores the time; the caller sends the message.
void TimeBar::updateMarkerForCycle (float start, float end)
{
    if (isRegionMode() || owner == nullptr)
        return;

    // With no track renderers the position is -1, which lies before any real cycle, so the marker
    // is moved.
    const auto position = owner->getSession().isStandalone() ? (owner->getSession().trackRenderers.empty() ? -1.0f : owner->getSession().currentPlayTime.load())
                                                : playPosition;
    if (! (start > position || position > end))
        return;

    constexpr float lookAhead = 8.0f;   // seconds: a playing transport reaches a cycle that close by itself
    const auto ahead = start - position;
    const auto playing = owner->getSession().transportState.load() == 1;
    const auto digitalPerformer = juce::PluginHostType().isDigitalPerformer();

    // Playing at 10 s, a cycle from 15 to 20 is left to be reached, one from 30 to 40 moves the
    // marker to 30, and one from 2 to 4 moves it back to 2. One plugin host is excepted and gets
    // the marker even for a near cycle.
    if (playing && ahead >= 0.0f && ahead <= lookAhead && ! digitalPerformer)
        return;

    pendingMarkerTime = start;
}

void TimeBar::snapCycleToGrid()
{
    // The start test also covers the missing cycle, whose start is negative; a cycle starting
    // exactly at 0 is left as it is.
    if (! isCycleControlEnabled() || ! (cycleStart > 0.0f) || panel == nullptr)
        return;

    auto b = snapTime (cycleStart);
    auto e = snapTime (cycleEnd);

    // Both edges can land on the same grid point. The edge that snapping moved further is then
    // pushed one grid step outwards: in seconds, 3.6 to 4.1 becomes 4 to 4 and then 3 to 4, while
    // 4.1 to 4.4 becomes 4 to 5.
    if (e - b < shortestCommit)
    {
        const auto startMovedMore = std::abs (b - cycleStart) > std::abs (e - cycleEnd);

        if (panel->showsBeats())
        {
            const auto grid = panel->getBeatGrid();
            const auto& snaps = grid.snapTimes;
            if (snaps.empty())
                return;

            // The neighbouring snap point is clamped to the list, so at either end of the grid the
            // edge may not move at all.
            if (startMovedMore)
                b = snaps[static_cast<size_t> (std::max (0, grid.nearestSnapIndex (cycleStart) - 1))];
            else
                e = snaps[static_cast<size_t> (std::min (static_cast<int> (snaps.size()) - 1,
                                                         grid.nearestSnapIndex (cycleEnd) + 1))];
        }
        else if (startMovedMore && b > 0.0f)
            b -= 1.0f;
        else
            e += 1.0f;
    }

    // Catches the range that could not be widened; the old cycle then stays untouched.
    if (e - b < shortestCommit)
        return;

    commitCycle (b, e);
    shownCycleStart = b;
    shownCycleEnd = e;
    updateMarkerForCycle (b, e);
    sendChangeMessage();
    repaint();
}

//==============================================================================
void TimeBar::componentMovedOrResized (juce::Component& component, bool, bool)
{
    // Taking the panel's x and width makes both share one horizontal coordinate, so x divided by
    // pixels per second is a time here as well.
    setBounds (component.getX(), 0, component.getWidth(), rulerHeight);
    repaint();
}

void TimeBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (panel == nullptr)
        return;

    const auto [start, end] = panel->takeCyclePreview();

    // Only a real range from the panel becomes the cycle; a cleared preview changes nothing.
    if (start >= 0.0f && end > start)
    {
        // Set before setCycle, whose message then tells the editor of the marker and the cycle
        // together.
        updateMarkerForCycle (start, end);
        setCycle (start, end, true);
    }

    const auto request = panel->takePlayPositionRequest();
    // A negative value means that no play position was requested.
    if (request >= 0.0f)
    {
        pendingMarkerTime = request;
        sendChangeMessage();
    }
}

//==============================================================================
void TimeBar::setPanelPreview (float start, float end)
{
    if (panel == nullptr)
        return;

    panel->showTimeBarCycle (start, end);
    // The panel shows either a range or a hover time: this drops the hover time, and hoverCycle
    // drops the range when it sets one.
    panel->setHoverTime (-1.0f);
}

void TimeBar::clearPanelPreview()
{
    setPanelPreview (-1.0f, -1.0f);
}

void TimeBar::hoverRegions (const juce::MouseEvent& e)
{
    hoveredRegion = -1;
    const auto pps = pxPerSecond();
    const auto regions = owner->getSession().processingRegionValues();

    // The list is flat, start and end in turn, so region i sits at 2i and 2i + 1, and an unpaired
    // last value is ignored.
    for (size_t i = 0; i + 1 < regions.size(); i += 2)
    {
        const auto index = static_cast<int> (i / 2);
        // The start is tested first and the first hit wins. With edges at 100 and 104 px, a
        // pointer at 103 takes the start.
        if (std::abs (e.position.x - pps * regions[i]) < edgeZone)
        {
            hoveredRegion = index;
            hoveredRegionIsStart = true;
            break;
        }
        if (std::abs (e.position.x - pps * regions[i + 1]) < edgeZone)
        {
            hoveredRegion = index;
            hoveredRegionIsStart = false;
            break;
        }
    }

    setMouseCursor (hoveredRegion >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::ParentCursor);
}

void TimeBar::hoverCycle (const juce::MouseEvent& e)
{
    // Set even when the cycle is disabled, so that a press down here does not set the marker.
    mouseInCycleHalf = true;
    if (! isCycleControlEnabled())
        return;

    const auto pps = pxPerSecond();
    const auto x = e.position.x;
    const auto xs = pps * cycleStart, xe = pps * cycleEnd;

    // The zone found here decides what dragCycle will do. Without a cycle both edges lie far left
    // of the ruler, so the pointer counts as outside and a drag draws a new cycle.
    if (std::abs (x - xs) < edgeZone)
        cycleZone = startEdgeZone;
    else if (std::abs (x - xe) < edgeZone)
        cycleZone = endEdgeZone;
    else
        cycleZone = x > xe || x < xs ? outsideZone : insideZone;

    const auto onEdge = cycleZone == startEdgeZone || cycleZone == endEdgeZone;
    setMouseCursor (onEdge ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);

    // Outside the cycle the panel follows the pointer's time, as a drag would begin a new edge
    // there.
    if (cycleZone == outsideZone && panel != nullptr)
    {
        panel->showTimeBarCycle (-1.0f, -1.0f);
        panel->setHoverTime (x / pps);
    }

    setTooltip ("Cycle Area");
}

void TimeBar::mouseMove (const juce::MouseEvent& e)
{
    if (isRegionMode())
    {
        hoverRegions (e);
        return;
    }

    if (e.position.y < getHeight() * 0.5f)
    {
        mouseInCycleHalf = false;
        clearPanelPreview();
        setMouseCursor (juce::MouseCursor::NormalCursor);
        setTooltip ("Time Bar (Left-Click sets Marker)");
        return;
    }

    hoverCycle (e);
}

void TimeBar::mouseDown (const juce::MouseEvent& e)
{
    // Kept for the whole gesture, so a drag that wanders into the upper half still edits the
    // cycle.
    pressInCycleHalf = mouseInCycleHalf;   // the release of a right click clears in that half
    if (e.mods.isRightButtonDown())
        return;

    // The marker is set on the press, not on the release.
    if (! mouseInCycleHalf)
    {
        pendingMarkerTime = e.position.x / pxPerSecond();
        sendChangeMessage();
    }

    // The fixed end of a new cycle, and the reference point for moving an existing one.
    mouseDownX = e.position.x;
}

bool TimeBar::snapApplies (const juce::MouseEvent& e) const
{
    // Shift inverts the panel's setting: it snaps when snapping is off and drags freely when it is
    // on.
    return panel != nullptr && panel->snapsCycle() != e.mods.isShiftDown();
}

// Works from the committed cycle and the press position at each event, so rounding and snapping do
// not add up over a long drag. Only the shown pair changes; releaseCycle decides whether it is
// kept.
void TimeBar::dragCycle (const juce::MouseEvent& e)
{
    const auto pps = pxPerSecond();
    const auto x = e.position.x;
    const auto snapping = snapApplies (e);
    const auto snap = [this, snapping] (float v) { return snapping ? snapTime (v) : v; };
    auto t = x / pps;

    switch (cycleZone)
    {
        case outsideZone:
            // The direction decides which end is the start. At 100 px per second, a press at 250
            // px dragged to 120 px shows 1.2 to 2.5 s.
            if (x > mouseDownX)
            {
                shownCycleStart = snap (mouseDownX / pps);
                shownCycleEnd = snap (t);
            }
            else
            {
                if (x <= 0.0f)
                    t = 0.0f;
                shownCycleStart = snap (t);
                shownCycleEnd = snap (mouseDownX / pps);
            }
            break;
        case startEdgeZone:
            t = snap (x < 0.0f ? 0.0f : t);
            // An edge that would come too close to the other, or cross it, stays at its last
            // accepted place.
            if (t < cycleEnd - shortestEdit)
                shownCycleStart = t;
            break;
        case endEdgeZone:
            // The limit follows the snap, since the nearest grid point may lie beyond the ruler's
            // end.
            t = std::min (snap (t), static_cast<float> (getWidth()) / pps);
            if (t > cycleStart + shortestEdit)
                shownCycleEnd = t;
            break;
        case insideZone:
        {
            // Positive when dragging left. A move that would take either edge off the ruler is
            // ignored, leaving the last valid position.
            const auto moved = mouseDownX - x;
            if (pps * cycleStart - moved >= 0.0f && pps * cycleEnd - moved < static_cast<float> (getWidth()))
            {
                // Each edge snaps by itself, so on an uneven grid the length can change while
                // moving.
                shownCycleStart = snap (cycleStart - moved / pps);
                shownCycleEnd = snap (cycleEnd - moved / pps);
            }
            break;
        }
        default:
            // No zone has been set since the last release, which happens when the mouse has not
            // moved in between; the drag does nothing.
            return;
    }

    setPanelPreview (shownCycleStart, shownCycleEnd);
}

void TimeBar::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    constexpr int repeatMs = 100, activeBorder = 0, maximumSpeed = 20;
    // Repeats the drag event while the button is held, so scrolling continues with the mouse at
    // rest beyond the edge.
    juce::Desktop::getInstance().beginDragAutoRepeat (repeatMs);

    // The x is shifted by the ruler's own position, which follows the panel as it scrolls. The y
    // is fixed at the middle of the viewport, so that only sideways scrolling can result, and a
    // border of 0 starts it once the pointer leaves the view.
    if (panelViewport != nullptr)
        panelViewport->autoScroll (getX() + e.x, panelViewport->getHeight() / 2,
                                   activeBorder, maximumSpeed);

    if (isRegionMode())
    {
        // The last argument is false during the drag and true for the release in releaseRegions.
        if (hoveredRegion >= 0 && owner != nullptr)
            owner->moveProcessingRegionEdge (hoveredRegion, hoveredRegionIsStart, e.position.x / pxPerSecond(), false);
    }
    else if (pressInCycleHalf && isCycleControlEnabled())
        dragCycle (e);

    repaint();
}

void TimeBar::releaseRegions (const juce::MouseEvent& e)
{
    if (owner == nullptr)
        return;

    constexpr float cutHalfWidth = 0.05f;
    const auto t = e.position.x / pxPerSecond();

    // JUCE still reports the released button in the modifiers of a mouse-up, which is how a right
    // click is recognised here and in releaseCycle.
    if (e.mods.isRightButtonDown())
    {
        // A click at 3 s covers 2.95 to 3.05. Near the beginning the span is shifted instead of
        // cut: 0.02 s gives 0 to 0.1.
        const auto start = std::max (0.0f, t - cutHalfWidth);
        owner->getSession().removeProcessingRegion (start, start + 2.0f * cutHalfWidth, true);
    }
    else if (hoveredRegion >= 0)
        owner->moveProcessingRegionEdge (hoveredRegion, hoveredRegionIsStart, t, true);
}

void TimeBar::releaseCycle (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        cycleStart = cycleEnd = shownCycleStart = shownCycleEnd = noCycle;
        cycleOn = false;
        publishCycle();
    }
    else
    {
        // A tiny free drag is widened about its centre: 5.00 to 5.02 becomes 4.96 to 5.06. With
        // snapping on it is not, as that would take the edges off the grid.
        if (shownCycleStart != noCycle && shownCycleEnd - shownCycleStart < shortestEdit && ! snapApplies (e))
        {
            // A widened cycle never starts before the timeline does: it keeps its length from 0.
            const auto centre = std::max (shortestEdit * 0.5f, (shownCycleStart + shownCycleEnd) * 0.5f);
            shownCycleStart = centre - shortestEdit * 0.5f;
            shownCycleEnd = centre + shortestEdit * 0.5f;
        }

        // A range that is still too short is not committed, so the earlier cycle remains in force.
        if (shownCycleStart != noCycle && shownCycleEnd - shownCycleStart >= shortestCommit)
        {
            commitCycle (shownCycleStart, shownCycleEnd);
            // A release that began outside the cycle switches it on and moves the marker to its
            // start regardless of playback. Moving or resizing keeps the on state and lets
            // updateMarkerForCycle decide.
            if (cycleZone == outsideZone)
            {
                pendingMarkerTime = cycleStart;
                cycleOn = true;
            }
            else
                updateMarkerForCycle (cycleStart, cycleEnd);
        }
    }

    sendChangeMessage();
    // Forgets the zone, so the next drag needs a new hover first.
    cycleZone = noZone;
    clearPanelPreview();
}

void TimeBar::mouseUp (const juce::MouseEvent& e)
{
    if (isRegionMode())
        releaseRegions (e);
    else if (pressInCycleHalf && isCycleControlEnabled())
        releaseCycle (e);

    repaint();
}

void TimeBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! isCycleControlEnabled() || isRegionMode())
        return;

    const auto pps = pxPerSecond();
    // Without a cycle both edges are negative and no position matches. Releases inside the cycle
    // leave cycleOn alone, so they do not undo this toggle.
    if (e.position.y > getHeight() * 0.5f && pps * cycleStart < e.position.x && e.position.x < pps * cycleEnd)
    {
        cycleOn = ! cycleOn;
        sendChangeMessage();
        repaint();
    }
}

void TimeBar::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    clearPanelPreview();
}

void TimeBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (panelViewport == nullptr)
        return;

    auto sideways = wheel;
    // Both wheel axes are added into the horizontal one, so an ordinary vertical wheel scrolls
    // along the time axis.
    sideways.deltaX = wheel.deltaX + wheel.deltaY;
    sideways.deltaY = 0.0f;
    panelViewport->mouseWheelMove (e.getEventRelativeTo (panelViewport), sideways);
}

//==============================================================================
void TimeBar::paint (juce::Graphics& g)
{
    // The strip is a little wider than the repaint area, so lines straddling its border are not
    // left half drawn.
    const auto clip = g.getClipBounds();
    const auto left = static_cast<float> (std::max (0, clip.getX() - 4));
    const auto right = static_cast<float> (std::min (getWidth(), clip.getRight() + 8));

    // The backgrounds cover the old content and must come first; the cycle and the region shading
    // lie over the labels.
    paintBackgrounds (g, left, right);

    if (panel != nullptr && panel->showsBeats())
        paintBeatLabels (g, left, right);
    else
        paintTimeLabels (g, left, right);

    paintCycle (g);

    if (isRegionMode())
        paintRegions (g);
}

void TimeBar::paintBackgrounds (juce::Graphics& g, float left, float right)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    constexpr float gradientEnd = 9.0f;

    g.setGradientFill ({ scaled (Palette::grey35), 0.0f, 0.0f, scaled (Palette::grey32), 0.0f, gradientEnd, false });
    g.fillRect (left, 0.0f, right - left, halfHeight);
    g.setGradientFill ({ scaled (Palette::grey32), 0.0f, 0.0f, scaled (lowerBackgroundColour), 0.0f, gradientEnd, false });
    g.fillRect (left, halfHeight, right - left, halfHeight);

    constexpr float frameThickness = 1.8f, dividerThickness = 1.4f, dividerY = 17.5f;
    g.setColour (scaled (frameColour));
    g.drawLine (0.0f, 0.0f, w, 0.0f, frameThickness);
    g.drawLine (0.0f, h, w, h, frameThickness);
    g.drawLine (0.0f, 0.0f, 0.0f, h, frameThickness);
    g.drawLine (w, 0.0f, w, h, frameThickness);

    // The ruler is as wide as the whole panel, so the visible part gets side lines of its own that
    // follow the scroll position.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const auto viewLeft = static_cast<float> (viewport->getViewPositionX());
        const auto viewRight = viewLeft + static_cast<float> (viewport->getViewWidth());
        g.drawLine (viewLeft, 0.0f, viewLeft, h, frameThickness);
        g.drawLine (viewRight, 0.0f, viewRight, h, frameThickness);
    }

    g.drawLine (0.0f, dividerY, w, dividerY, dividerThickness);
}

void TimeBar::paintBeatLabels (juce::Graphics& g, float left, float right)
{
    const auto grid = panel->getBeatGrid();
    const auto pps = pxPerSecond();
    const auto h = static_cast<float> (getHeight());
    const auto visible = [left, right] (float x) { return x >= left - labelMargin && x <= right + labelMargin; };
    constexpr float tickBottomGap = 5.0f, labelWidth = 40.0f, narrowestLabelledBeat = 34.0f;
    const juce::Colour labelColour (Palette::greyDC);

    g.setFont (beatFont);
    auto bar = 0, beatInBar = 1;
    auto beatWidth = 0.0f;

    // Runs over the beats from the first one, not just the visible ones, because the bar and beat
    // numbers come from counting.
    for (size_t k = 0; k < grid.beatTimes.size(); ++k)
    {
        const auto x = pps * grid.beatTimes[k];
        // The last beat has no successor and keeps the width of the one before.
        if (k + 1 < grid.beatTimes.size())
            beatWidth = pps * (grid.beatTimes[k + 1] - grid.beatTimes[k]);

        if (visible (x))
        {
            g.setColour (scaled (frameColour));
            g.drawLine (x - 0.5f, halfHeight, x - 0.5f, h - tickBottomGap, 1.0f);
        }

        // A bar's first beat gets no text here, as the loop below draws its number. The beat after
        // it reads 1.2, and beats before the first bar start are counted in bar 0.
        if (k < grid.barStarts.size() && grid.barStarts[k])
        {
            ++bar;
            beatInBar = 1;
        }
        else if (visible (x) && beatWidth > narrowestLabelledBeat)
        {
            g.setColour (labelColour);
            g.drawText (juce::String (bar) + "." + juce::String (beatInBar),
                        juce::Rectangle<float> (std::round (x) + 3.0f, 1.0f, labelWidth, halfHeight),
                        juce::Justification::centredLeft, true);
        }

        ++beatInBar;
    }

    const auto bars = grid.barTimes.size();
    if (bars == 0)
        return;

    const auto step = barLabelStep (bars, bars >= 2 ? pps * (grid.barTimes[1] - grid.barTimes[0]) : 0.0f);

    constexpr float barLineThickness = 2.0f;
    g.setFont (barFont);

    // Counting from the first bar keeps the same bars labelled while scrolling. Bars 15 px wide
    // give a step of 4, so 1.1, 5.1 and 9.1 are drawn.
    for (size_t i = 0; i < bars; i += step)
    {
        const auto x = pps * grid.barTimes[i];
        if (! visible (x))
            continue;

        g.setColour (scaled (frameColour));
        g.drawLine (x - 1.0f, 2.0f, x - 1.0f, h - 2.0f, barLineThickness);
        g.setColour (labelColour);
        g.drawText (juce::String (static_cast<int> (i) + 1) + ".1",
                    juce::Rectangle<float> (std::round (x) + 4.0f, 1.0f, labelWidth, halfHeight),
                    juce::Justification::centredLeft, true);
    }
}

void TimeBar::paintTimeLabels (juce::Graphics& g, float left, float right)
{
    const auto pps = pxPerSecond();
    // Written as a negation so that a NaN zoom is turned away along with zero and negative ones.
    if (! (pps > 0.0f))
        return;

    const auto h = static_cast<float> (getHeight());
    const auto stepSeconds = timeLabelStepSeconds (pps);
    const auto leftSecond = saturatingInt (std::floor (left / pps));
    // Rounds down to a multiple of the step, so labels stay on the same seconds while scrolling:
    // second 73 with a step of 10 starts at 70.
    const auto first = leftSecond - leftSecond % stepSeconds;
    // A generous upper bound, since right is already measured from time 0; the break in the loop
    // ends the drawing at the repaint area.
    const auto last = first + saturatingInt (std::ceil (right / pps));
    constexpr float labelWidth = 40.0f, tickThickness = 1.8f;

    g.setFont (timeFont);
    for (auto t = first; t <= last; t += stepSeconds)
    {
        const auto x = static_cast<float> (t) * pps + 0.5f;
        if (x > right + labelMargin)
            break;

        g.setColour (juce::Colour (Palette::greyEB));
        g.drawText (juce::String::formatted ("%02i:%02i", t / 60, t % 60),
                    juce::Rectangle<float> (std::round (x) + 4.0f, 1.0f, labelWidth, halfHeight),
                    juce::Justification::centredLeft, true);
        g.setColour (scaled (frameColour));
        g.drawLine (x - 0.9f, 2.0f, x - 0.9f, h - 2.0f, tickThickness);
    }
}

void TimeBar::paintCycle (juce::Graphics& g)
{
    // Paints the shown pair, so a drag is visible before it is committed. A cycle that is switched
    // off stays as a thin strip.
    if (! (shownCycleStart > -0.5f))
        return;

    const auto pps = pxPerSecond();
    constexpr float top = 20.0f, onHeight = 12.0f, offHeight = 3.0f, corner = 1.0f;
    g.setGradientFill ({ juce::Colour (Palette::greyFAAlpha59), 0.0f, 0.0f, juce::Colour (Palette::greyE6Alpha59), 0.0f, 9.0f, false });
    g.fillRoundedRectangle (shownCycleStart * pps - 1.0f, top, (shownCycleEnd - shownCycleStart) * pps,
                            cycleOn ? onHeight : offHeight, corner);
}

void TimeBar::paintRegions (juce::Graphics& g)
{
    if (owner == nullptr || panel == nullptr)
        return;

    const auto flat = owner->getSession().processingRegionValues();
    // Without a region nothing is shaded, rather than the whole length.
    if (flat.size() < 2)
        return;

    const auto pps = pxPerSecond();
    const auto h = static_cast<float> (getHeight());
    const auto length = panel->getDocumentLength();

    // Empty entries at 0 and at the document's end turn the stretches before the first and after
    // the last region into ordinary gaps. With a length of 60 and regions 10 to 20 and 30 to 40,
    // the shaded parts are 0 to 10, 20 to 30 and 40 to 60.
    std::vector<std::pair<float, float>> list { { 0.0f, 0.0f }, { length, length } };
    for (size_t i = 0; i + 1 < flat.size(); i += 2)
        list.emplace_back (flat[i], flat[i + 1]);
    std::sort (list.begin(), list.end());

    g.setColour (scaled (Palette::grey19Alpha4C));
    // Neighbours in sorted order enclose a gap only if the next one starts at or after the end of
    // this one; overlapping regions are skipped.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i + 1].first >= list[i].second)
            g.fillRect (pps * list[i].second, 1.0f, pps * list[i + 1].first - pps * list[i].second, h - 2.0f);

    g.setColour (juce::Colour (Palette::greyE6AlphaCC));
    for (size_t i = 0; i + 1 < flat.size(); i += 2)
    {
        // Half-pixel positions put a one-pixel line on a single column, and the minimum keeps an
        // edge at time 0 inside the ruler.
        const auto xs = std::max (0.5f, std::round (pps * flat[i]) - 0.5f);
        const auto xe = std::round (pps * flat[i + 1]) - 0.5f;
        g.drawLine (xs, 1.0f, xs, h - 2.0f, 1.0f);
        g.drawLine (xe, 1.0f, xe, h - 2.0f, 1.0f);
    }
}
