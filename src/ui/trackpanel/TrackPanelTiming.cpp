// The track panel's timing mode: markers at every clip's content start and at its notes' ends,
// dragged to stretch (upper half of the view) or move (lower half) the notes' timing, snapped to
// the beat grid by a double click, and painted with their grid distance.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/RenderLocks.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Pixels to either side of a marker; exactly 5 px away no longer counts.
    constexpr float markerHoverDistance = 5.0f;
    // A release farther than half a pixel from the press is a drag, anything less a click.
    constexpr float clickDistance = 0.5f;
    // timingDragKind holds one of these during a drag and -1 otherwise.
    enum { moveKind = 0, stretchKind = 1 };

    /** The marker layer's brightness: the factor to the power 0.6, only when it brightens. */
    float markerBrightness()
    {
        const auto f = BrightnessManager::colourFactor();
        // A factor of 2 gives about 1.52, and a factor of 0.8 gives 1, so the markers are never
        // darkened.
        return f > 1.0f ? std::pow (f, 0.6f) : 1.0f;
    }

    juce::Colour brightened (juce::Colour colour, float k)
    {
        // The cap keeps the brightness in range: 0.8 times 1.5 would be 1.2 and becomes 1.
        return colour.withBrightness (std::min (1.0f, colour.getBrightness() * k));
    }
}

//==============================================================================
void TrackPanel::hoverTimingMarker (const juce::MouseEvent& e)
{
    // Kept for paintTimingMarkerHandle, which draws its icon at the mouse's height.
    timingMousePos = { e.x, e.y };
    updateHoveredItem (e, false);
    hoveredTimingMarker = -1;

    // A note handle under the mouse takes precedence over the markers.
    if (hoveredHandle < 0)
        for (size_t i = 0; i < timingMarkerTimes.size(); ++i)
        {
            const auto t = timingMarkerTimes[i];
            // At 100 px per second a marker at 2 s lies at x 200 and is hit between 195 and 205.
            // The first hit in list order wins.
            if (! timingMarkerInactive[i] && t >= 0.0f && std::abs (e.position.x - t * pxPerSecond) < markerHoverDistance)
            {
                hoveredTimingMarker = static_cast<int> (i);
                break;
            }
        }

    setMouseCursor (hoveredTimingMarker >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);

    if (hoveredTimingMarker >= 0)
    {
        // The marker takes over the whole hover state, so a press there cannot also grab a note or
        // one of its handles.
        hoveredHandle = -1;
        hoveredItem = -1;
        mouseInsideNote = false;
        handleRects.clear();
    }
    else if (hoveredItem < 0 && cyclePreviewStart >= 0.0f)
    {
        cyclePreviewStart = cyclePreviewEnd = -1.0f;
    }

    repaint();
}

// Finds the snap time nearest to the given one by binary search, which needs the snap times in
// ascending order. Times outside the grid go to its first or last entry; -1 means that there is no
// grid.
double TrackPanel::snapToGrid (double time) const
{
    const auto snaps = snapTimes();
    if (snaps.empty())
        return -1.0;

    const auto later = std::lower_bound (snaps.begin(), snaps.end(), time);
    if (later == snaps.begin())
        return snaps.front();
    if (later == snaps.end())
        return snaps.back();

    const auto earlier = *(later - 1);
    // A tie goes to the later line: between 1.0 and 2.0, a time of 1.4 gives 1.0 and 1.5 gives
    // 2.0.
    return time - earlier < *later - time ? earlier : *later;
}

//==============================================================================
int TrackPanel::nextTimingMarker (int clipId, int marker) const
{
    // Gives the marker after this one in the clip's list, skipping negative entries: after 4 in
    // the list 4, -1, 6 comes 6. An unknown clip, an unknown marker and the last marker all give
    // -1.
    const auto found = clipTimingMarkers.find (clipId);
    if (found == clipTimingMarkers.end())
        return -1;

    const auto& list = found->second;
    const auto at = std::find (list.begin(), list.end(), marker);
    // An unknown marker leaves the iterator at the end, which must not be advanced, so the loop
    // then does not run.
    for (auto it = at == list.end() ? at : std::next (at); it != list.end(); ++it)
        if (*it >= 0)
            return *it;

    return -1;
}

// Applies an offset in document seconds, counted from the press, to the notes at the hovered
// marker. It serves both the live preview and the final edit; "final" is passed on to the source
// and decides whether the view is settled afterwards. abortWhenLimited gives up a move that the
// limits would cut short.
void TrackPanel::dragTiming (bool final, float deltaSeconds, const juce::MouseEvent& e, bool abortWhenLimited)
{
    timingMousePos = { e.x, e.y };
    if (e.x > getWidth())
        updateSize();

    if (model == nullptr || hoveredTimingMarker < 0 || static_cast<size_t> (hoveredTimingMarker) >= timingMarkerTimes.size())
        return;

    // The timingMarker lists run in parallel, so one marker index reads its source, clip, note and
    // item.
    const auto m = static_cast<size_t> (hoveredTimingMarker);
    const auto sourceId = timingMarkerSourceIds[m];
    const auto clipId = timingMarkerClipIds[m];
    auto* clip = model->findClip (clipId);
    auto* source = model->findSource (sourceId);
    if (clip == nullptr || source == nullptr)
        return;

    // A negative note index marks the clip's content start; other markers belong to the end of a
    // note.
    const auto clipStart = timingMarkerNoteIndices[m] < 0;
    const auto next = nextTimingMarker (clipId, hoveredTimingMarker);
    const auto itemCount = static_cast<int> (itemRects.size());

    // The selected notes of the marker's clip take part; the boundary note and, when moving, the
    // note after the marker too.
    NoteIndexSet affected;
    // Two sets with different indices: "refreshed" holds panel items to lay out again, "affected"
    // holds note indices inside the source.
    std::set<int> refreshed;
    // Several clips can share a source, so the clip id is compared too; otherwise the same notes
    // selected in another clip would join in.
    for (const auto item : selection)
        if (item >= 0 && item < itemCount && itemSourceIds[static_cast<size_t> (item)] == sourceId
            && itemClipIds[static_cast<size_t> (item)] == clipId)
        {
            refreshed.insert (item);
            affected.insert (itemNoteIndices[static_cast<size_t> (item)]);
        }

    refreshed.insert (timingMarkerItems[m]);

    auto boundary = timingMarkerNoteIndices[m];
    // A content start has no note of its own, so the note of the next marker serves as the
    // boundary. Without a next marker it stays negative and no note is added for it.
    if (clipStart && next >= 0)
        boundary = timingMarkerNoteIndices[static_cast<size_t> (next)];
    if (boundary >= 0)
        affected.insert (boundary);

    // Moving a marker changes the timing on both of its sides, so the note after it is edited as
    // well.
    if (timingDragKind == moveKind && next >= 0)
    {
        refreshed.insert (timingMarkerItems[static_cast<size_t> (next)]);
        affected.insert (timingMarkerNoteIndices[static_cast<size_t> (next)]);
    }

    // The limits depend on the notes taking part, so they are asked for only once the set is
    // complete.
    const auto limits = source->computeTimingStretchLimits (affected, boundary, clipStart, clip->firstFrame);
    // Converts document time into the source's own time: 0.5 s dragged on a clip with a stretch of
    // 2 is 0.25 s.
    auto delta = static_cast<float> (deltaSeconds / clip->usableStretch());

    if (timingDragKind == stretchKind)
    {
        // The limits are magnitudes, so the leftward one is negated: with leftShrink 0.2 and
        // leftStretch 0.5, an offset of -0.3 becomes -0.2.
        delta = juce::jlimit (-limits.leftShrink, limits.leftStretch, delta);
        source->stretchTiming (affected, boundary, clipStart, clip->firstFrame, delta, final, clipId);
    }
    else
    {
        // In a move one side gives way by what the other gains, so the tighter limit of the two
        // counts: leftShrink 0.3 and rightStretch 0.1 allow only 0.1 to the left.
        const auto lowest = -std::min (limits.leftShrink, limits.rightStretch);
        const auto highest = std::min (limits.leftStretch, limits.rightShrink);
        // The double click asks for this, because a shortened move would leave the marker beside
        // the grid line instead of on it.
        if (abortWhenLimited && (delta < lowest || delta > highest))
            return;

        delta = juce::jlimit (lowest, highest, delta);
        source->moveTiming (affected, boundary, clipStart, clip->firstFrame, delta, final, clipId);
    }

    // timingModeMouseUp reads this to tell whether a live preview has to be taken back.
    timingPreviewApplied = ! final;
    followTimingEdit (clipId, clipStart, refreshed, final);
}

// Brings the panel, the clip ends and the renderers in line with an edit just made. The clip must
// exist; dragTiming has checked that.
void TrackPanel::followTimingEdit (int clipId, bool clipStart, const std::set<int>& refreshed, bool final)
{
    auto* clip = model->findClip (clipId);
    const auto sourceId = clip->sourceId;

    for (const auto item : refreshed)
        updateItemRect (item);

    // A stretch moves everything behind the marker, so every note of the source follows.
    if (timingDragKind == stretchKind)
        for (size_t i = 0; i < itemRects.size(); ++i)
            if (itemSourceIds[i] == sourceId)
                updateItemRect (static_cast<int> (i));

    // A changed content start belongs to the source, so the start marker of every clip using it
    // moves, not only that of the dragged clip.
    if (clipStart)
        for (const auto& [id, other] : model->getClips())
            if (other->sourceId == sourceId)
            {
                const auto& markers = clipTimingMarkers[id];
                // The lookup adds an empty list for a clip without markers, hence the test before
                // front().
                if (! markers.empty() && markers.front() >= 0)
                    timingMarkerTimes[static_cast<size_t> (markers.front())] = static_cast<float> (other->contentStart());
            }

    // The clip's end has to be current before the renderers are updated and, for a final edit, the
    // overlaps rebuilt.
    clip->updateEnd();

    if (clipStart && owner != nullptr)
        for (const auto& [id, other] : model->getClips())
            if (other->sourceId == sourceId)
                owner->getSession().updateRendererForClip (id);

    // Clip order, overlaps and document length wait for the final edit; a preview leaves them
    // alone.
    if (final)
        settleCommittedTiming (clipId);

    if (owner != nullptr)
        owner->notifyOtherInstances();
}

void TrackPanel::settleCommittedTiming (int clipId)
{
    // The view keeps the time at its left edge while the document length changes.
    const auto leftEdge = -static_cast<double> (getX()) / pxPerSecond;

    if (owner != nullptr)
        owner->setClipRange (clipId);

    {
        const ScopedRenderLocks locks (&owner->getSession());
        model->rebuildClipOverlaps();
        model->bringClipToFront (clipId, true);
    }

    // The button is offered only while clips overlap.
    viewOrderButton.setVisible (! model->getOverlapClipSets().empty());
    if (owner != nullptr)
        owner->refreshOtherInstances();

    // updateSize multiplies the document length by the zoom, so the length has to be worked out
    // first.
    updateDocumentLength();
    updateSize();
    // updateSize may raise the zoom, so the old x would no longer show the same time: 4 s at the
    // left edge is x -400 at 100 px per second, but -480 at 120.
    setTopLeftPosition (saturatingRound (-leftEdge * pxPerSecond), getY());
    rebuildDisplayLists();
}

//==============================================================================
void TrackPanel::timingModeMouseUp (const juce::MouseEvent& e)
{
    const auto buttonHovered = hoveredHandle == previewSoundHandle || hoveredHandle == autoCycleHandle;

    if (! buttonHovered && ! e.mods.isRightButtonDown())
    {
        if (lassoActive)
        {
            endLasso();
            // Releasing inside a note toggles that note in the selection.
            if (mouseInsideNote && hoveredItem >= 0)
            {
                if (selection.isSelected (hoveredItem))
                    selection.deselect (hoveredItem);
                else
                    selection.addToSelection (hoveredItem);
            }
        }
        else if (e.getNumberOfClicks() < 2)
        {
            // The whole distance from the press is committed: 50 px at 100 px per second is 0.5 s.
            if (e.position.getDistanceFrom (mouseDownPos) > clickDistance)
                dragTiming (true, (e.position.x - mouseDownPos.x) / pxPerSecond, e, false);
            else if (timingPreviewApplied)
                takeBackTimingPreview (e);
        }
        else if (hoveredTimingMarker >= 0)
        {
            // Without snap times there is nowhere to snap to.
            const auto t = timingMarkerTimes[static_cast<size_t> (hoveredTimingMarker)];
            // Only the difference is passed on: a marker at 1.93 s with a line at 2.0 s moves by
            // 0.07 s.
            const auto snapped = snapToGrid (t);
            if (snapped >= 0.0)
                dragTiming (true, static_cast<float> (snapped - t), e, true);
        }
    }

    // Reset for every release, including right clicks and buttons, so that the marker icon follows
    // the mouse height again.
    timingDragKind = -1;
    timingPreviewApplied = false;
    repaint();
}

// Previews an offset of 0 first, then restores the source's backup, and rebuilds the display lists
// last so that they show the restored timing.
void TrackPanel::takeBackTimingPreview (const juce::MouseEvent& e)
{
    // The drag came back to the press: no step is recorded, so the preview must not stay live.
    dragTiming (false, 0.0f, e, false);

    if (hoveredTimingMarker >= 0 && model != nullptr)
        if (auto* source = model->findSource (timingMarkerSourceIds[static_cast<size_t> (hoveredTimingMarker)]))
            source->restoreTimingBackup();

    rebuildDisplayLists();
}

//==============================================================================
void TrackPanel::paintTimingGrid (juce::Graphics& g)
{
    tellPainted (PaintLayer::timingGrid);
    const auto k = markerBrightness();
    // The middle of the visible area in panel coordinates: a view 600 px high, scrolled down by
    // 200, gives 300 + 200 = 500.
    const auto middle = static_cast<float> (viewHeight() / 2 - getY());
    const auto h = static_cast<float> (getHeight());
    const auto snaps = gridSettings.showBeats ? snapTimes() : std::vector<double> {};
    // Distances need an interval, so fewer than two snap times count as no grid.
    const auto useGrid = snaps.size() >= 2;

    for (const auto& [clipId, markers] : clipTimingMarkers)
    {
        size_t interval = 0;   // markers are in time order, so the search goes on from the last one

        for (const auto marker : markers)
        {
            if (marker < 0 || timingMarkerInactive[static_cast<size_t> (marker)])
                continue;

            const auto t = timingMarkerTimes[static_cast<size_t> (marker)];
            if (t < 0.0f)
                continue;

            // The distance to the nearest line, from 0 on a line to 0.5 halfway between two. It
            // only chooses the marker's colour.
            float d;
            if (useGrid)
            {
                // Stops at the last interval, so that interval + 1 stays a valid index for markers
                // behind the grid.
                while (interval + 2 < snaps.size() && snaps[interval + 1] <= t)
                    ++interval;
                const auto a = snaps[interval], b = snaps[interval + 1];
                // The test avoids dividing by zero when two snap times coincide, and the limit
                // keeps markers outside the grid at a distance of 0.
                const auto fraction = b > a ? juce::jlimit (0.0, 1.0, (t - a) / (b - a)) : 0.0;
                // With lines at 1.0 and 1.5 s, a marker at 1.4 s has the fraction 0.8 and so the
                // distance 0.2.
                d = static_cast<float> (fraction > 0.5 ? 1.0 - fraction : fraction);
            }
            else
            {
                // Without a grid whole seconds serve as lines: 3.3 s gives 0.3.
                d = std::abs (t - std::round (t));
            }

            const auto hovered = marker == hoveredTimingMarker;
            // The lower bound keeps a marker at time 0 inside the panel.
            const auto x = std::max (1.0f, t * pxPerSecond - 1.5f);

            // Drawn first and wider than the coloured line, so that it remains visible as a dark
            // rim.
            g.setColour (brightened (juce::Colour (Palette::grey14), k).withAlpha (static_cast<juce::uint8> (0x40)));
            g.drawLine (x, 0.0f, x, h, hovered ? 7.0f : 5.0f);

            // Blends from blue on a line to red between lines: a distance of 0 gives red near 56
            // and blue near 222, a distance of 0.5 gives red near 166 and blue near 43.
            const auto red = static_cast<juce::uint8> (juce::jlimit (0, 255, saturatingInt ((2.0f * d * 0.43f + 0.22f) * 255.0f)));
            const auto blue = static_cast<juce::uint8> (juce::jlimit (0, 255, saturatingInt (((1.0f - 2.0f * d) * 0.7f + 0.17f) * 255.0f)));
            g.setColour (brightened (juce::Colour (red, static_cast<juce::uint8> (0), blue), k));
            g.drawLine (x, 0.0f, x, h, hovered ? 4.0f : 3.0f);

            g.setColour (juce::Colour (Palette::greyC8).withAlpha (static_cast<juce::uint8> (0xe6)));
            // The short crossbar shows where the stretch half of the view ends and the move half
            // begins.
            g.drawLine (x - 7.0f, middle, x + 7.0f, middle, 1.5f);
        }
    }
}

void TrackPanel::paintTimingMarkerHandle (juce::Graphics& g)
{
    tellPainted (PaintLayer::timingMarkerHandle);
    if (hoveredTimingMarker < 0 || static_cast<size_t> (hoveredTimingMarker) >= timingMarkerTimes.size())
        return;

    const auto middle = viewHeight() / 2 - getY();
    // During a drag the icon keeps the kind in use even if the mouse crosses the middle; before
    // it, the mouse height decides.
    const auto kind = timingDragKind >= 0 ? timingDragKind : (timingMousePos.y < middle ? stretchKind : moveKind);
    // The disc stands 12 px to the right of the marker, and half its 25 px height is subtracted to
    // centre it on the mouse.
    const auto x0 = std::floor (timingMarkerTimes[static_cast<size_t> (hoveredTimingMarker)] * pxPerSecond) + 12.0f;
    const auto y0 = static_cast<float> (timingMousePos.y) - 12.5f;

    g.setColour (juce::Colour (Palette::grey14).withAlpha (static_cast<juce::uint8> (0x66)));
    g.fillEllipse (x0, y0, 25.0f, 25.0f);

    juce::Path icon;
    // A stretch shows a single arrowhead, a move a smaller arrowhead in front of a vertical bar.
    if (kind == stretchKind)
    {
        icon.startNewSubPath (x0 + 8.0f, y0 + 6.0f);
        icon.lineTo (x0 + 19.0f, y0 + 12.5f);
        icon.lineTo (x0 + 8.0f, y0 + 19.0f);
    }
    else
    {
        icon.startNewSubPath (x0 + 7.0f, y0 + 7.8f);
        icon.lineTo (x0 + 13.0f, y0 + 12.5f);
        icon.lineTo (x0 + 7.0f, y0 + 17.2f);
        icon.startNewSubPath (x0 + 17.2f, y0 + 7.8f);
        icon.lineTo (x0 + 17.2f, y0 + 17.2f);
    }

    g.setColour (juce::Colour (Palette::greyF0).withAlpha (static_cast<juce::uint8> (0x8c)));
    g.strokePath (icon, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
