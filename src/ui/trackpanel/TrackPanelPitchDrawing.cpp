// The track panel's pitch drawing mode: control points over the current clip, the half-cosine
// curve through them previewed into the live pitch, its local history, the edit control bar that
// commits or discards it, and the panel's undo and redo that step that history first.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "ui/editor/EditControlBar.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/ColourRamp.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Pixels taken off the pen position before it is turned into a time and a row, so a point
    // lands slightly up and left of the pointer.
    constexpr float penOffset = 4.0f;
    // Length of the joining ramp for a given pitch distance: a point 2 semitones off the unedited
    // curve gets a ramp of 13 frames.
    constexpr float rampFramesPerSemitone = 6.5f;
    // Both tolerances are in pixels and are divided by pxPerSemitone before use. At 13 pixels per
    // semitone, 6.5 becomes half a semitone, so zooming in makes the snapping finer in pitch.
    constexpr float snapTolerance = 6.5f, pitchTrackSnapTolerance = 5.5f;

    // One node of the curve being computed, either a drawn point or the far end of a ramp. Rows
    // count semitones downwards from the top of the panel.
    struct Anchor
    {
        float time = 0.0f;
        float rows = 0.0f;
        int frame = 0;
    };
}

//==============================================================================
void TrackPanel::hoverDrawingPoints (const juce::MouseEvent& e)
{
    // Refreshes both the index and the flag in each point. The flag is what lets dragPitchDrawing
    // find the same point again once sorting has changed its index.
    hoveredDrawingPoint = -1;
    for (size_t i = 0; i < drawingPoints.size(); ++i)
    {
        auto& point = drawingPoints[i];
        point.hovered = point.handle.contains (e.x, e.y);
        if (point.hovered)
            hoveredDrawingPoint = static_cast<int> (i);
    }

    repaint();
}

// Turns a time into a frame that no other point uses. Pass the point's present frame as ownFrame
// when moving it, or -1 for a new point. A result of -1 tells the caller to place nothing.
int TrackPanel::drawingPointFrame (const Clip& clip, int ownFrame, float time) const
{
    // The point's own frame does not count as taken, otherwise a point dragged by less than a
    // frame would be pushed away from itself.
    const auto taken = [this, ownFrame] (int frame)
    {
        return frame != ownFrame
            && std::any_of (drawingPoints.begin(), drawingPoints.end(), [frame] (const PitchDrawingPoint& p) { return p.frame == frame; });
    };

    const auto f = clip.frameAtTime (time);
    if (! taken (f))
        return f;

    // These limits bound the outward search alone. A free frame straight under the pen has already
    // been returned without being checked against them.
    const auto lowest = std::max (0, clip.firstFrame);
    const auto highest = clip.effectiveLastFrame() - 1;

    // Outwards from f, the lower side first. When every frame is taken the point keeps its own
    // frame (a new point, -1, is not placed), so two points never share one.
    for (auto distance = 1;; ++distance)
    {
        // With frames 10 and 9 occupied and f at 10, distance 1 rejects 9 and returns 11.
        const auto lower = f - distance, upper = f + distance;
        if (lower >= lowest && ! taken (lower))
            return lower;
        if (upper < highest && ! taken (upper))
            return upper;
        // Both directions have run past their limits, so this is what ends the otherwise endless
        // loop.
        if (lower <= lowest && upper >= highest)
            return ownFrame;
    }
}

// Adjusts time in place when the pen has left the part of the clip that can be drawn on. The point
// must still hold its old frame here, because that decides which side of a hidden part it belongs
// to.
void TrackPanel::holdDraggedPointInClip (const Clip& clip, const PitchDrawingPoint& point, float& time) const
{
    const auto startTime = clip.timeAtFrame (clip.firstFrame);
    const auto endTime = clip.timeAtFrame (clip.effectiveLastFrame());

    if (time > endTime)
    {
        time = endTime;
        return;
    }

    if (time < startTime)
    {
        time = startTime;
        return;
    }

    // With frames 40 to 60 hidden, a point coming from frame 30 stops at 39 and one coming from
    // frame 70 stops at 61.
    const auto frame = clip.frameAtTime (time);
    for (const auto& [first, last] : clip.hiddenRanges)
        if (first <= frame && frame <= last)
        {
            // The point stays on its own side of the part that a clip in front hides.
            time = first < point.frame ? clip.timeAtFrame (last + 1) : clip.timeAtFrame (first - 1);
            return;
        }
}

// Moves the hovered point or adds a new one, then previews the result. It adds no history step, so
// a long drag costs one undo step, recorded by pitchDrawingMouseUp.
void TrackPanel::dragPitchDrawing (const juce::MouseEvent& e)
{
    if (model == nullptr || model->getClips().empty() || e.mods.isRightButtonDown())
        return;

    autoScrollTo (e, false);
    auto t = (e.position.x - penOffset) / pxPerSecond;
    const auto rows = (e.position.y - penOffset) / pxPerSemitone;
    const auto latest = documentLength - documentEndMargin;
    const auto underPen = model->clipAtTime (t);
    // The bounds check matters because the hovered index can outlive the list it was taken from.
    const auto dragging = hoveredDrawingPoint >= 0 && static_cast<size_t> (hoveredDrawingPoint) < drawingPoints.size();

    if (dragging)
    {
        // A dragged point belongs to the clip the drawing started in, whatever clip is under the
        // pen now.
        const auto* clip = model->findClip (currentClipId);
        if (clip == nullptr)
            return;

        auto& point = drawingPoints[static_cast<size_t> (hoveredDrawingPoint)];
        if (underPen != currentClipId)
            holdDraggedPointInClip (*clip, point, t);

        // The time is derived back from the chosen frame, so points sit on frame times unless the
        // end of the document caps them.
        point.frame = drawingPointFrame (*clip, point.frame, t);
        point.time = std::min (clip->timeAtFrame (point.frame), latest);
        point.rows = rows;
    }
    else if (underPen >= 0)
    {
        // The first point picks the clip for the whole drawing. Later clicks over another clip
        // fail the comparison below and add nothing.
        if (drawingPoints.empty())
            currentClipId = underPen;

        const auto* clip = model->findClip (currentClipId);
        if (clip != nullptr && underPen == currentClipId && t >= static_cast<float> (clip->contentStart()))
        {
            const auto frame = drawingPointFrame (*clip, -1, t);
            if (frame != -1)
            {
                // One flag may remain set, because the search after the sort takes the first
                // flagged point as the hovered one.
                for (auto& p : drawingPoints)
                    p.hovered = false;

                drawingPoints.push_back ({ std::min (clip->timeAtFrame (frame), latest), rows, {}, frame, true });
                hoveredDrawingPoint = static_cast<int> (drawingPoints.size()) - 1;
            }
        }
    }

    // The curve is built from neighbouring points, so they must be in time order before
    // applyPitchDrawing runs. Dragging point 0 past point 1 swaps them here.
    std::stable_sort (drawingPoints.begin(), drawingPoints.end(),
                      [] (const PitchDrawingPoint& a, const PitchDrawingPoint& b) { return a.time < b.time; });

    if (hoveredDrawingPoint >= 0)
    {
        // The index is stale after the sort. Without this lookup the next drag event would move
        // whichever point now has the old index.
        const auto found = std::find_if (drawingPoints.begin(), drawingPoints.end(), [] (const PitchDrawingPoint& p) { return p.hovered; });
        hoveredDrawingPoint = found != drawingPoints.end() ? static_cast<int> (found - drawingPoints.begin()) : -1;
    }

    updateDrawingPointRects();
    applyPitchDrawing (false, false, t);
}

// Ends a gesture: a right click on a point removes it, and what remains becomes one history step.
void TrackPanel::pitchDrawingMouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && hoveredDrawingPoint >= 0 && static_cast<size_t> (hoveredDrawingPoint) < drawingPoints.size())
    {
        drawingPoints.erase (drawingPoints.begin() + hoveredDrawingPoint);
        hoveredDrawingPoint = -1;
    }

    updateDrawingPointRects();

    // Removing the last point drops the whole drawing with its history. This has to come before
    // the final layout call, since cancelPendingEdit acts on a drawing only while the edit bar is
    // still visible.
    if (drawingPoints.empty())
        cancelPendingEdit();
    else
        applyPitchDrawing (true, false, e.position.x / pxPerSecond);

    layoutEditControlBar();
}

void TrackPanel::updateDrawingPointRects()
{
    // Both sizes stay centred on the point: a 12 pixel handle starts 1 - 7 = 6 pixels before it, a
    // 14 pixel one starts 7 before.
    const auto inset = pitchTrackView ? 0 : 1;
    const auto size = pitchTrackView ? 14 : 12;
    constexpr int halfHandle = 7;

    for (auto& point : drawingPoints)
        point.handle = { saturatingRound (point.time * pxPerSecond) + inset - halfHandle,
                         saturatingRound (point.rows * pxPerSemitone) + inset - halfHandle, size, size };
}

//==============================================================================
std::vector<float> TrackPanel::drawingCurveValues (const SourceData& source, int& firstFrame)
{
    // Cleared before the checks, so a failed attempt leaves no old curve for drawingPreviewRange
    // to report.
    drawingCurve.clear();
    const auto* clip = model->findClip (currentClipId);
    // The shorter of the two lengths bounds the lookups. It becomes -1 when either is empty, which
    // ends the method below.
    const auto lastFrame = std::min (source.frameCount(), static_cast<int32_t> (source.pitchBackup.size())) - 1;
    if (clip == nullptr || lastFrame < 0 || drawingPoints.empty())
        return {};

    const auto unedited = [&] (int frame) { return source.pitchBackup[static_cast<size_t> (juce::jlimit (0, lastFrame, frame))]; };
    // The half row puts a pitch in the middle of its row: with highNote 72, row 0.5 is pitch 71.
    // The next function is the exact inverse, and the two must change together.
    const auto pitchOfRows = [this] (float rows) { return static_cast<float> (highNote) - rows - 0.5f; };
    const auto rowsOfPitch = [this] (float pitch) { return static_cast<float> (highNote) - pitch - 0.5f; };
    const auto tolerance = (pitchTrackView ? pitchTrackSnapTolerance : snapTolerance) / pxPerSemitone;

    // A ramp joins the unedited curve before the first and after the last point; its length grows
    // with the point's distance from that curve, and a point close to it counts as on it.
    const auto rampLength = [&] (const PitchDrawingPoint& point, int frame)
    {
        // The unedited pitch comes from the backup and not from the live pitch, which already
        // holds the previous preview and would make ramps depend on earlier mouse moves.
        const auto c = unedited (frame);
        auto p = pitchOfRows (point.rows);
        if (std::abs (p - c) < tolerance)
            p = c;
        // At least one frame, so a point lying on the curve still gets a joining anchor beside it
        // where the source has room.
        return std::max (1, saturatingRound (std::abs (c - p) * rampFramesPerSemitone));
    };

    std::vector<Anchor> anchors;
    // Clamped because a point's frame can lie beyond the source's pitch data.
    const auto f0 = juce::jlimit (0, lastFrame, drawingPoints.front().frame);
    const auto a = std::max (0, f0 - rampLength (drawingPoints.front(), f0));
    anchors.push_back ({ clip->timeAtFrame (a), rowsOfPitch (unedited (a)), a });

    for (const auto& point : drawingPoints)
        anchors.push_back ({ point.time, point.rows, point.frame });

    const auto fn = std::min (drawingPoints.back().frame, lastFrame);
    const auto e = std::min (lastFrame, fn + rampLength (drawingPoints.back(), fn));
    anchors.push_back ({ clip->timeAtFrame (e), rowsOfPitch (unedited (e)), e });

    // Each pair of neighbouring anchors fills the frames from its first anchor up to, but not
    // including, its second. The second anchor's frame is written by the next pair, and the
    // closing ramp's end keeps its unedited pitch.
    for (size_t i = 0; i + 1 < anchors.size(); ++i)
    {
        const auto& from = anchors[i];
        const auto& to = anchors[i + 1];
        const auto span = to.time - from.time;

        for (auto k = std::max (0, from.frame); k < to.frame && k <= lastFrame; ++k)
        {
            // Two anchors at one time (a frame table that ends, a ramp cut at frame 0) have no
            // time between them to divide: the frames then share the way out evenly.
            const auto g = span > 0.0f ? (1.0f - std::cos (juce::MathConstants<float>::pi * (clip->timeAtFrame (k) - from.time) / span)) / 2.0f
                                       : static_cast<float> (k - from.frame) / static_cast<float> (to.frame - from.frame);
            const auto w = juce::jlimit (0.0f, 1.0f, g);
            // Rows 2 and 6 a quarter of the way across give a weight of about 0.146 and so row
            // 2.59. The slope is flat at both anchors, which avoids corners where spans meet.
            const auto rows = (1.0f - w) * from.rows + w * to.rows;

            // Frames must strictly increase, as the filling of gaps below counts on one entry per
            // frame. Values that are not finite are dropped and later filled from the unedited
            // pitch.
            if (std::isfinite (rows) && (drawingCurve.empty() || k > drawingCurve.back().first))
                drawingCurve.emplace_back (k, rows);
        }
    }

    if (drawingCurve.empty())
        return {};

    // Frames the curve skipped keep their unedited pitch, so the values stay one per frame.
    firstFrame = drawingCurve.front().first;
    std::vector<float> values;
    // For curve frames 10, 11 and 13, two values exist when 13 is reached, so frame 12 is filled
    // from the backup first.
    for (const auto& [frame, rows] : drawingCurve)
    {
        while (firstFrame + static_cast<int> (values.size()) < frame)
            values.push_back (unedited (firstFrame + static_cast<int> (values.size())));
        values.push_back (pitchOfRows (rows));
    }

    return values;
}

// Rebuilds the live pitch from the points. addStep records them in the local history, final is
// handed on to the source, and time is merely stored with the step.
void TrackPanel::applyPitchDrawing (bool addStep, bool final, float time)
{
    if (model == nullptr || model->getClips().empty())
        return;

    const auto* clip = model->findClip (currentClipId);
    auto* source = clip != nullptr ? model->findSource (clip->sourceId) : nullptr;

    if (! drawingPoints.empty())
    {
        auto firstFrame = 0;
        const auto values = source != nullptr ? drawingCurveValues (*source, firstFrame) : std::vector<float> {};
        // Points whose curve covers no frame leave the unedited curve, not an older preview.
        if (! values.empty())
            source->drawPitch (firstFrame, values, final, currentClipId);
        else if (source != nullptr)
            source->restoreBackup();

        if (addStep)
        {
            // Steps that were undone are cut off before a new one is added. With four steps and
            // index 1, two are kept and the new one becomes index 2; index -1 empties the list.
            drawingHistory.resize (static_cast<size_t> (drawingHistoryIndex + 1));
            drawingHistory.push_back ({ drawingPoints, time });
            drawingHistoryIndex = static_cast<int> (drawingHistory.size()) - 1;
            if (owner != nullptr)
                owner->commandStatusChanged();
        }

        // While drawing, the document has nothing to redo: its steps would land on a changed curve.
        model->dropRedoSteps();
    }
    else if (source != nullptr)
    {
        // No points means the state before the first step, so the preview is taken back.
        source->restoreBackup();
    }

    // The lists are rebuilt after the source has changed, otherwise they would show the previous
    // curve.
    rebuildDisplayLists();
    if (owner != nullptr)
        owner->notifyOtherInstances();
}

//==============================================================================
void TrackPanel::layoutEditControlBar()
{
    // Besides placing the bar, this decides its visibility, which applyPendingEdit and
    // cancelPendingEdit read as the sign that an edit is pending. Call it after changing the
    // points or the mode.
    if (editControlBar == nullptr)
        return;

    if (editMode == pitchDrawingMode && ! drawingPoints.empty())
    {
        // The panel's own offset is subtracted, so the bar holds its place in the parent while the
        // panel scrolls. With a parent 800 wide and the panel at -300, x is 400 + 300 - 25 = 675.
        const auto parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : viewWidth();
        editControlBar->setBounds (parentWidth / 2 - getX() - 25, 10 - getY(), 48, 26);
        editControlBar->setVisible (true);
        editControlBar->toFront (false);
    }
    else if (editMode == overtoneMode && ! drawingPoints.empty())
    {
        // Over the middle of the edited stretch.
        const auto mid = 0.5f * (drawingPoints.front().time + drawingPoints.back().time);
        // Horizontally the bar follows the edited times: points at 2 and 4 seconds at 100 pixels
        // per second put it at 300 - 23 = 277. Vertically it stays 10 pixels below the parent's
        // top.
        editControlBar->setBounds (saturatingRound (mid * pxPerSecond) - 23, 10 - getY(), 46, 24);
        editControlBar->setVisible (true);
        editControlBar->toFront (false);
    }
    else
    {
        editControlBar->setVisible (false);
    }
}

bool TrackPanel::hasLocalEditSteps() const noexcept
{
    return editMode == pitchDrawingMode || editMode == overtoneMode;
}

void TrackPanel::restoreOvertoneMagnitudes()
{
    auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    auto* source = clip != nullptr ? model->findSource (clip->sourceId) : nullptr;
    if (source == nullptr)
        return;

    // The shorter list sets the count, so a missing backup leaves the magnitudes beyond it
    // unchanged.
    const auto count = std::min (source->overtoneMagnitudes.size(), source->overtoneMagnitudesBackup.size());
    for (size_t k = 0; k < count; ++k)
        source->overtoneMagnitudes[k].setAll (source->overtoneMagnitudesBackup[k]);
}

void TrackPanel::applyLocalStep()
{
    // The point list has just been replaced by another step, so an old index could refer to a
    // different point.
    hoveredDrawingPoint = -1;
    // No step is added, because this runs while moving through the history and a new step would
    // cut off the ones left to redo.
    if (editMode == pitchDrawingMode)
        applyPitchDrawing (false, false, 0.0f);
    updateDrawingPointRects();
}

void TrackPanel::applyPendingEdit()
{
    // A hidden bar means nothing is pending, so the call has no effect.
    if (editControlBar == nullptr || ! editControlBar->isVisible())
        return;

    if (editMode == pitchDrawingMode)
    {
        // The final pass must come before clearing, since the curve is computed from the points
        // that clearPitchDrawing removes.
        applyPitchDrawing (true, true, 0.0f);
        clearPitchDrawing();
        rebuildDisplayLists();
    }

    repaint();
    if (owner != nullptr)
        owner->commandStatusChanged();
}

void TrackPanel::cancelPendingEdit()
{
    if (editControlBar != nullptr && editControlBar->isVisible())
    {
        if (editMode == pitchDrawingMode)
        {
            // Clearing already rebuilds the display lists, but from the previewed pitch. They are
            // rebuilt again below once the sources have their unedited pitch back.
            clearPitchDrawing();
            if (model != nullptr)
                for (const auto& [id, source] : model->getSources())
                    source->restoreBackup();
            rebuildDisplayLists();
        }
        else if (editMode == overtoneMode)
        {
            restoreOvertoneMagnitudes();
            clearPitchDrawing();
        }

        repaint();
        if (owner != nullptr)
            owner->commandStatusChanged();
    }

    // Kept outside the visibility test, because the edit bar is not shown in temporary note mode.
    if (editMode == temporaryNoteMode)
        resetTemporaryNote();
}

void TrackPanel::clearPitchDrawing()
{
    // Forgets the drawing without touching the source's pitch. Callers commit or restore that
    // themselves. The empty point list also makes the layout call below hide the edit bar.
    drawingPoints.clear();
    drawingHistory.clear();
    drawingCurve.clear();
    hoveredDrawingPoint = -1;
    drawingHistoryIndex = -1;
    layoutEditControlBar();
    rebuildDisplayLists();
    if (owner != nullptr)
        owner->notifyOtherInstances();
}

void TrackPanel::addOvertoneEditStep (int clipId, std::vector<PitchDrawingPoint> points)
{
    currentClipId = clipId;
    // Stored before the step is recorded, so the current points and the newest history entry are
    // equal, as undo and redo assume.
    drawingPoints = std::move (points);
    drawingHistory.resize (static_cast<size_t> (drawingHistoryIndex + 1));
    drawingHistory.push_back ({ drawingPoints, drawingPoints.empty() ? 0.0f : drawingPoints.back().time });
    drawingHistoryIndex = static_cast<int> (drawingHistory.size()) - 1;
    layoutEditControlBar();
    if (owner != nullptr)
        owner->commandStatusChanged();
}

void TrackPanel::clearHistory()
{
    // The local edit is discarded first, so a preview does not survive the loss of the document's
    // steps.
    cancelPendingEdit();
    if (model != nullptr)
        model->clearHistory();
}

//==============================================================================
TrackPanelServices::HistoryStep TrackPanel::undo (bool last)
{
    cancelVisibleAutoPitchCorrection();

    if (model == nullptr)
        return {};

    // The index names the step now shown, and -1 stands for the state before the first one.
    if (hasLocalEditSteps() && drawingHistoryIndex >= 0)
    {
        // Undoing from step 2 shows step 1 again, while undoing step 0 leaves no points. The
        // entries stay in the list so that redo can return to them.
        if (drawingHistoryIndex == 0)
            drawingPoints.clear();
        else
            drawingPoints = drawingHistory[static_cast<size_t> (drawingHistoryIndex - 1)].points;

        --drawingHistoryIndex;
        applyLocalStep();
        layoutEditControlBar();
        // True marks a local step, which has no document position to focus on.
        return { true, {} };
    }

    const auto focus = model->undoStep (last);
    // The temporary note was computed from the document before this step, so it is worked out
    // again.
    if (editMode == temporaryNoteMode && temporaryNoteActive)
        recomputeTemporaryNote();
    return { false, focus };
}

TrackPanelServices::HistoryStep TrackPanel::redo (bool last)
{
    cancelVisibleAutoPitchCorrection();

    if (model == nullptr)
        return {};

    // Document steps go first here, the reverse of undo. Applying drawn points drops the
    // document's redo steps, so a fresh drawing leaves the local branch below reachable.
    if (model->getHistoryIndex() + 1 < static_cast<int32_t> (model->getHistory().size()))
    {
        const auto focus = model->redoStep (last);
        if (editMode == temporaryNoteMode && temporaryNoteActive)
            recomputeTemporaryNote();
        return { false, focus };
    }

    auto stepped = false;
    if (hasLocalEditSteps() && drawingHistoryIndex + 1 < static_cast<int> (drawingHistory.size()))
    {
        // The index moves forward before the lookup, since it names the step shown so far: from -1
        // this brings back step 0.
        drawingPoints = drawingHistory[static_cast<size_t> (++drawingHistoryIndex)].points;
        applyLocalStep();
        stepped = true;
    }

    layoutEditControlBar();
    return { stepped, {} };
}

PreviewRange TrackPanel::drawingPreviewRange() const
{
    const auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    // Without a usable curve the range falls back to the single frame under the mouse.
    if (clip == nullptr || clip->source() == nullptr || drawingCurve.empty())
        return noteRangeAtMouse();

    // The curve includes the joining ramps, so the preview covers more than the stretch between
    // the outer points.
    const auto firstFrame = drawingCurve.front().first, lastFrame = drawingCurve.back().first;
    const auto itemAt = [this, clip] (int frame) { return displayItemAtX (saturatingRound (clip->timeAtFrame (frame) * pxPerSecond)); };
    return { itemAt (firstFrame), itemAt (lastFrame), firstFrame, lastFrame, currentClipId };
}

//==============================================================================
void TrackPanel::paintDrawingPoints (juce::Graphics& g)
{
    // Reported before the early return, so the layer counts as painted even when it draws nothing.
    tellPainted (PaintLayer::drawingPoints);
    const auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    if (! showDrawingPoints || clip == nullptr)
        return;

    const auto radius = pitchTrackView ? 6.5f : 5.5f;
    const auto thickness = pitchTrackView ? 2.0f : 1.6f;
    const juce::Colour plain (Palette::greyF5);
    const auto* source = clip->source();
    const auto firstTime = clip->timeAtFrame (clip->firstFrame), lastTime = clip->timeAtFrame (clip->effectiveLastFrame());

    for (size_t i = 0; i < drawingPoints.size(); ++i)
    {
        const auto& point = drawingPoints[i];

        // In the Pitch Track View a point takes the colour the curve has at its frame.
        const auto onCurve = pitchTrackView && source != nullptr && point.time >= firstTime && point.time <= lastTime;
        g.setColour (onCurve ? colourRamp (curveColourValue (*source, point.frame)) : plain);

        const juce::Rectangle<float> circle (point.time * pxPerSecond - radius, point.rows * pxPerSemitone - radius,
                                             2.0f * radius, 2.0f * radius);
        // The hovered point is filled and the others are outlined, which shows which one a drag or
        // right click will take.
        if (static_cast<int> (i) == hoveredDrawingPoint)
            g.fillEllipse (circle);
        else
            g.drawEllipse (circle, thickness);
    }
}
