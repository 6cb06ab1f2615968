// The track panel's mouse dispatch: the guard, the steps every mode shares, the lasso, the harmony
// timeline drags and the hit-testing of notes.

#include "TrackPanel.h"

#include "model/DocumentModel.h"
#include "session/HostTrackServices.h"
#include "ui/editor/MainComponent.h"

namespace
{
    constexpr int dragRepeatMs = 100;
    // How far a note reacts above and below its rectangle, in pixels. keepZoneBelow instead
    // extends the hover rectangle of the note that is already hovered.
    constexpr int zoneAbove = 34, zoneBelow = 68, keepZoneBelow = 30;

    bool isButtonHandle (int handle) { return handle == TrackPanel::previewSoundHandle || handle == TrackPanel::autoCycleHandle; }
}

bool TrackPanel::ignoresMouse() const
{
    // While a transfer records, the document under the mouse grows and must not be edited; while
    // the correction panel is open, its preview owns the notes.
    return (owner != nullptr && owner->getSession().transferFileOpen) || autoPitchCorrectPanelShowing();
}

void TrackPanel::mouseDown (const juce::MouseEvent& e)
{
    if (ignoresMouse())
        return;

    mouseButtonDown = true;
    const auto right = e.mods.isRightButtonDown();

    // A right press on a handle or on a drawing point belongs to that tool, so it must not move
    // the play position as well. Drawing points count in the drawing mode alone, where they can be
    // edited.
    if (right && hoveredHandle < 0 && ! (editMode == pitchDrawingMode && hoveredDrawingPoint >= 0))
    {
        // Converts the panel's x to seconds: x = 300 at 100 pixels per second asks for 3 s.
        playPositionRequest = static_cast<float> (e.x) / pxPerSecond;
        cycleChangeBroadcaster.sendChangeMessage();
    }

    // The drag and release steps measure from this state, so it has to be set before mouseDrag is
    // called below. ctrlAtDragStart blocks handle drags, and shiftAtDragStart decides whether the
    // amplitude handle edits sibilants.
    mouseDownPos = e.mouseDownPosition;
    ctrlAtDragStart = e.mods.isCtrlDown();
    shiftAtDragStart = e.mods.isShiftDown();

    switch (editMode)
    {
        case pitchAmplitudeMode:
            if (hoveredHandle < 0 && ! right)
                startLasso (e, true);
            break;
        case timingMode:
            timingMousePos = { e.x, e.y };
            // A marker grabbed in the upper half of the view gives kind 1. The halfway line is a
            // view position, so getY() is taken off to compare it with the event's panel position.
            timingDragKind = hoveredTimingMarker >= 0 && e.y < viewHeight() / 2 - getY() ? 1 : 0;
            if (! isButtonHandle (hoveredHandle) && hoveredTimingMarker < 0 && ! right)
                startLasso (e, false);
            break;
        case temporaryNoteMode:
            // A press on the temporary note's handles edits that note, whatever clip lies under them.
            if (model != nullptr && ! (temporaryNoteActive && hoveredHandle >= 0))
                currentClipId = model->clipAtTime (static_cast<float> (e.x) / pxPerSecond);
            validateCurrentClip();
            break;
        case notesPlusMinusMode:
            // The lasso starts on empty ground only: a boundary, a note body or a nearby curve
            // under the mouse keeps the press for its own tool.
            if (! isButtonHandle (hoveredHandle) && mergeBoundary < 0 && ! mouseInsideNote && ! mouseNearCurve)
                startLasso (e, true);
            break;
        default:
            break;
    }

    pressPreviews (e);

    // Every mode's drag step also sees the press.
    mouseDrag (e);
    repaint();
}

void TrackPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (ignoresMouse())
        return;

    // Drag events keep coming while the mouse rests, which drives the auto-scroll past the edges.
    juce::Desktop::getInstance().beginDragAutoRepeat (dragRepeatMs);
    // Remembered because the mode's step may take up a handle, which needs a repaint even when the
    // mouse has not moved.
    const auto handleBefore = draggedHandle;
    const auto right = e.mods.isRightButtonDown();

    switch (editMode)
    {
        case pitchAmplitudeMode:
            dragNoteHandle (e);
            break;
        case timingMode:
            // Until the mouse leaves the press a lasso would deselect what the click toggles.
            if (e.position.getDistanceFrom (mouseDownPos) <= 0.5f || right || isButtonHandle (hoveredHandle))
                break;
            if (lassoActive)
                dragLasso (e);
            else if (hoveredTimingMarker >= 0)
                dragTiming (false, (e.position.x - mouseDownPos.x) / pxPerSecond, e, false);
            // The offset is counted from the press in seconds, not from the previous event, so
            // repeated events at one position do not add up.
            break;
        case pitchDrawingMode:
            dragPitchDrawing (e);
            break;
        case temporaryNoteMode:
            dragTemporaryNote (e);
            break;
        case notesPlusMinusMode:
            if (lassoActive)
                dragLasso (e);
            break;
        case harmonyMode:
            if (! right)
                dragHarmonyRange (e);
            break;
        default:
            break;
    }

    // While the drawing's preview plays, its range follows the drawing.
    if (editMode == pitchDrawingMode && previewEditingSound && ! right)
        previewAtTime (true, static_cast<float> (e.x));

    const auto position = e.position;
    // The auto-repeat sends events from a resting mouse too, and those should not repaint each
    // time. A lasso changes no notes, so it repaints the panel without marking the overview as out
    // of date.
    if (position != lastDragPos || draggedHandle != handleBefore)
    {
        repaint();
        if (! lassoActive)
        {
            overviewDirty = true;
            viewChangedBroadcaster.sendChangeMessage();
        }
    }

    lastDragPos = position;
}

void TrackPanel::mouseUp (const juce::MouseEvent& e)
{
    // A guard stops the tool, never the end of the gesture: the reset always runs.
    if (! ignoresMouse())
    {
        switch (editMode)
        {
            case pitchAmplitudeMode:
                noteModeMouseUp (e);
                break;
            case timingMode:
                timingModeMouseUp (e);
                break;
            case pitchDrawingMode:
                pitchDrawingMouseUp (e);
                break;
            case temporaryNoteMode:
                temporaryNoteMouseUp (e);
                break;
            case notesPlusMinusMode:
                notesPlusMinusMouseUp (e);
                break;
            case harmonyMode:
                if (! e.mods.isRightButtonDown())
                    releaseHarmonyRange();
                break;
            default:
                break;
        }
    }

    // Comes after the mode's release step, which still reads draggedHandle, lassoActive and
    // shiftAtDragStart; this call clears all three. It leaves the hover state alone, which
    // handleDoubleClick needs below.
    resetGesture();
    if (! keyPreviewActive)
        previewFirstItem = previewLastItem = -1;

    // A key released while the mouse was captured is seen now.
    if (owner != nullptr)
        owner->checkReleasedKeys();

    if (! ignoresMouse())
        handleDoubleClick (e);

    repaint();
}

void TrackPanel::resetGesture()
{
    // Covers a lasso whose release step was skipped by the guard, or one whose flag is still set,
    // as noteModeMouseUp leaves it.
    if (lassoActive)
        endLasso();

    temporaryRangeStartX = temporaryRangeEndX = -1;
    lassoActive = false;
    draggedHandle = -1;
    draggedItem = -1;
    mouseButtonDown = false;
    shiftAtDragStart = false;
    // A preview the held preview key started plays on until the key goes up; any other ends
    // here, and a delayed start that has not run yet never will.
    if (! keyPreviewActive)
    {
        previewPending = false;
        if (owner != nullptr)
            owner->resetTransientState();
    }
}

void TrackPanel::handleDoubleClick (const juce::MouseEvent& e)
{
    // Acts on empty ground only. A double click inside a note has its own meaning in
    // noteModeMouseUp, where it corrects the pitch.
    if (e.getNumberOfClicks() <= 1 || mouseInsideNote || hoveredHandle >= 0 || hoveredTimingMarker >= 0
        || editMode == pitchDrawingMode)
        return;

    // In the plug-ins a double click on another track's note switches to that track instead.
    if (! isStandalone() && selectReferenceTrackAt (e.position))
        return;

    playPositionRequest = static_cast<float> (e.x) / pxPerSecond;
    cycleChangeBroadcaster.sendChangeMessage();

    // The standalone program plays from there, an ARA track asks its host to; a plain plug-in
    // only moves the position.
    if (owner == nullptr || owner->getSession().transportState.load() != 0)
        return;

    // Outside the standalone program the controller is looked up in ARA mode only, and stays null
    // without a track, so a plain plug-in falls through both branches.
    if (owner->getSession().isStandalone() && ! owner->getSession().trackRenderers.empty())
        owner->setScrubState (1);
    else if (auto* playback = owner->getSession().isAraMode() && owner->getAraTrack() != nullptr ? owner->getAraTrack()->hostPlaybackController() : nullptr)
        playback->requestStartPlayback();
}

void TrackPanel::mouseMove (const juce::MouseEvent& e)
{
    if (ignoresMouse())
        return;

    mousePos = { e.x, e.y };

    switch (editMode)
    {
        case pitchAmplitudeMode:
            hoverNote (e);
            break;
        case timingMode:
            hoverTimingMarker (e);
            break;
        case pitchDrawingMode:
            hoverDrawingPoints (e);
            break;
        case temporaryNoteMode:
            hoverTemporaryNote (e);
            break;
        case notesPlusMinusMode:
            hoverNoteBoundary (e);
            break;
        case harmonyMode:
        {
            constexpr int tooltipStrip = 15;
            // The strip is the top 15 pixels of the view. Taking off getY() moves that limit into
            // panel coordinates, so it holds at whatever height the panel is scrolled to.
            setTooltip (e.y < tooltipStrip - getY() ? "Harmony Timeline" : "");
            hoverTime = static_cast<float> (e.x) / pxPerSecond;
            repaint();
            break;
        }
        default:
            repaint();
            break;
    }
}

void TrackPanel::mouseExit (const juce::MouseEvent&)
{
    // Not held back by ignoresMouse, so the hover is dropped even while clicks are being ignored.
    // The value -1 means nothing is hovered, and a negative time means no range.
    mousePos = { -1, -1 };
    hoveredTimingMarker = hoveredItem = itemAtMouseX = mergeBoundary = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    cyclePreviewStart = cyclePreviewEnd = -1.0f;
    hoverTime = -1.0f;
    repaint();
}

//==============================================================================
void TrackPanel::startLasso (const juce::MouseEvent& e, bool clearHover)
{
    lassoActive = true;
    // The lasso is a child of the panel only while a gesture uses it; endLasso takes it out again.
    addAndMakeVisible (lasso);

    // A hovered note left in place would keep its handles while the lasso is drawn over it, so
    // callers that do not need the note ask for it to be cleared.
    if (clearHover)
    {
        hoveredItem = -1;
        itemAtMouseX = -1;
    }

    lasso.beginLasso (e, this);
}

void TrackPanel::dragLasso (const juce::MouseEvent& e)
{
    autoScrollTo (e, false);
    lasso.dragLasso (e);
}

void TrackPanel::endLasso()
{
    lasso.endLasso();
    removeChildComponent (&lasso);
    lassoActive = false;
}

void TrackPanel::autoScrollTo (const juce::MouseEvent& e, bool fixVertical)
{
    // Adding the panel's own position turns the event's position into the coordinates of its
    // parent. With fixVertical set, -1 is passed in place of a y.
    autoScrollViewport (getX() + e.x, fixVertical ? -1 : getY() + e.y);
}

void TrackPanel::dragHarmonyRange (const juce::MouseEvent& e)
{
    autoScrollTo (e, true);
    // The range may be dragged either way. A press at x = 500 dragged back to 300, at 100 pixels
    // per second, gives 3 s to 5 s.
    const auto start = std::min (mouseDownPos.x, e.position.x) / pxPerSecond;
    const auto end = std::max (mouseDownPos.x, e.position.x) / pxPerSecond;

    if (model != nullptr)
    {
        // The last argument is false for each drag event and true once in releaseHarmonyRange, so
        // a whole drag ends up as one step.
        if (harmonyAddsRanges)
            model->addHarmonyRange (harmonyTimelineRow, start, end, false);
        else
            model->removeHarmonyRange (harmonyTimelineRow, start, end, false);
    }

    // Besides being drawn, this pair is what releaseHarmonyRange commits, so it must survive until
    // the release. Since mouseDown also calls the drag step, a plain click leaves both ends equal.
    cyclePreviewStart = start;
    cyclePreviewEnd = end;
    hoverTime = -1.0f;
    repaint();
}

void TrackPanel::releaseHarmonyRange()
{
    // A click that did not move edits no range, so it records no step.
    if (model != nullptr && cyclePreviewEnd > cyclePreviewStart)
    {
        if (harmonyAddsRanges)
            model->addHarmonyRange (harmonyTimelineRow, cyclePreviewStart, cyclePreviewEnd, true);
        else
            model->removeHarmonyRange (harmonyTimelineRow, cyclePreviewStart, cyclePreviewEnd, true);
    }

    cyclePreviewStart = cyclePreviewEnd = -1.0f;
    hoverTime = -1.0f;
    repaint();
    overviewDirty = true;
    viewChangedBroadcaster.sendChangeMessage();
}

//==============================================================================
int TrackPanel::itemWithHotZoneAt (juce::Point<int> p) const
{
    // The first item in list order wins where the zones of two notes overlap.
    for (size_t i = 0; i < itemRects.size(); ++i)
    {
        const auto& r = itemRects[i];
        // The zone is as wide as the note but taller. A note from y = 200 to 220 reacts from 166
        // up to and including 287. Inactive items are passed over, and a negative width counts as
        // 0, which leaves no zone.
        if (! itemInactive[i] && r.getX() <= p.x && p.x < r.getX() + std::max (0, r.getWidth())
            && r.getY() - zoneAbove <= p.y && p.y < r.getBottom() + zoneBelow)
            return static_cast<int> (i);
    }

    return -1;
}

int TrackPanel::noteAt (const juce::MouseEvent& e) const
{
    const juce::Point<int> p { e.x, e.y };

    // The hovered note keeps the mouse over its handles, even where a neighbour's zone begins. The
    // extra 30 pixels take in the preview buttons, which buttonRects lets reach 28 pixels below
    // this rectangle; without them the hover could be lost on the way to a button.
    if (hoveredItem >= 0 && hoverRect.withHeight (std::max (0, hoverRect.getHeight() + keepZoneBelow)).contains (p))
        return hoveredItem;

    return itemWithHotZoneAt (p);
}

void TrackPanel::updateHoverRect()
{
    juce::Rectangle<int> base;

    if (editMode == temporaryNoteMode && temporaryNoteActive)
        base = temporaryNoteRect;
    else if (hoveredItem >= 0 && static_cast<size_t> (hoveredItem) < itemRects.size())
        base = itemRects[static_cast<size_t> (hoveredItem)];
    else
    {
        // An empty rectangle makes paintNoteHandles draw nothing.
        hoverRect = {};
        return;
    }

    const auto s = static_cast<int> (handleSize);
    const auto x = base.getX();
    // Leaves 8 pixels of room above and below the note before the handles are added.
    const auto y = base.getY() - 8;
    const auto h = std::max (0, base.getHeight() + 16);
    const auto w = std::max (0, base.getWidth());

    int left, right, top, bottom;
    // A narrow note gets a fixed width around its centre, so that its handles stay large enough to
    // hit. With s = 20, a note under 62 pixels wide gets 84, while one of 100 grows by 10 on each
    // side to 120.
    if (w < 3 * s + 2)
    {
        const auto cx = (2 * x + w) / 2;
        left = cx - (2 * s + 2);
        right = cx + 2 * s + 2;
    }
    else
    {
        left = x - s / 2;
        right = x + w + s / 2;
    }

    // The same rule for the height, with room for two rows of handles: with s = 20, an h under 42
    // becomes 44 around the centre, and a larger one grows by 20.
    if (h < 2 * s + 2)
    {
        const auto cy = (2 * y + h) / 2;
        top = cy - (s + 2);
        bottom = cy + s + 2;
    }
    else
    {
        top = y - s / 2;
        bottom = y + h + s / 2;
    }

    hoverRect = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}

// layoutNoteHandles reads hoverRect, so callers set the item first and lay out afterwards. For -1
// the old rectangle stays, which noteAt does not use because it asks for a hovered item first.
void TrackPanel::setHoveredItem (int item)
{
    if (item == hoveredItem)
        return;

    hoveredItem = item;
    if (item >= 0)
        updateHoverRect();
    repaint();
}

void TrackPanel::hoverNote (const juce::MouseEvent& e)
{
    const auto item = noteAt (e);
    // The handles are laid out again only when the note changes, and before updateHandleHover
    // looks the mouse up in them.
    if (item != hoveredItem)
    {
        setHoveredItem (item);
        handleRects.clear();
        if (item >= 0)
            layoutNoteHandles (false);
    }

    if (hoveredItem < 0)
    {
        handleRects.clear();
        hoveredHandle = -1;
        mouseInsideNote = false;
        setTooltip ("");
        // Drops the cycle range shown for the note that was just left, and repaints only if there
        // was one.
        if (cyclePreviewStart >= 0.0f)
        {
            cyclePreviewStart = cyclePreviewEnd = -1.0f;
            repaint();
        }
        return;
    }

    updateHandleHover (e);
    // Tests the note's own rectangle, which is smaller than the hover zone: a mouse over a handle
    // outside the note hovers it without being inside. clickSelect relies on the difference.
    mouseInsideNote = itemRects[static_cast<size_t> (hoveredItem)].contains (e.x, e.y);
}

void TrackPanel::updateHoveredItem (const juce::MouseEvent& e, bool ignoreKeepZone)
{
    // Without the keep zone the hovered note has no advantage, so the hover passes to whichever
    // note's zone comes first at this point.
    const auto item = ignoreKeepZone ? itemWithHotZoneAt ({ e.x, e.y }) : noteAt (e);
    if (item != hoveredItem)
    {
        setHoveredItem (item);
        handleRects.clear();
        // Compact layout: just the round of buttons under the note, without the strips that edit
        // it.
        if (item >= 0)
            layoutNoteHandles (true);
    }

    mouseInsideNote = false;
    if (hoveredItem >= 0)
    {
        updateHandleHover (e);
        mouseInsideNote = itemRects[static_cast<size_t> (hoveredItem)].contains (e.x, e.y);
    }
}
