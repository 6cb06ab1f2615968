// Preview sound and auto-cycle ranges around the notes the user points at, the cycle preview the
// time bar takes over, the hover time line and the preview play cursor.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/BeatGrid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

namespace
{
    // Values compared with previewMode, previewEditingMode and autoCycleMode. The two extension
    // rows look up their own setting, and the last two widen the range to the grid.
    enum PreviewRow { notesRow = 0, firstExtensionRow = 1, secondExtensionRow = 2, beatsRow = 3, barsRow = 4 };

    constexpr float longestKeptPause = 0.3f;   // seconds: a longer pause next to the notes ends the preview
    // Frames quieter than this count as a pause, provided they are also unvoiced.
    constexpr float pauseLevel = 0.01f;
}

// Negative settings stand for time and the others for a number of notes, which give 0 here. -1 is
// a quarter second, -2 a half, and from -3 on whole seconds: -3 gives 1 and -4 gives 2.
float TrackPanel::extensionSeconds (int extension) noexcept
{
    if (extension >= 0)
        return 0.0f;
    if (extension == -1)
        return 0.25f;
    if (extension == -2)
        return 0.5f;
    return static_cast<float> (-extension - 2);
}

//==============================================================================
void TrackPanel::setCyclePreview (float start, float end)
{
    cyclePreviewStart = start;
    cyclePreviewEnd = end;
    repaint();
}

void TrackPanel::clearCyclePreview()
{
    // A negative start means no range is shown. Returning early spares a repaint on repeated
    // calls.
    if (cyclePreviewStart < 0.0f)
        return;

    // The end keeps its old value, so readers must test the start before using it.
    cyclePreviewStart = -1.0f;
    repaint();
}

//==============================================================================
std::vector<int> TrackPanel::clipItemsInTimeOrder (int clipId) const
{
    // Collects display item indices, not note data, so the result holds until the display lists
    // are rebuilt.
    std::vector<int> items;
    for (size_t i = 0; i < itemClipIds.size(); ++i)
        if (itemClipIds[i] == clipId)
            items.push_back (static_cast<int> (i));

    // Ordered by left edge. Items that start at the same pixel keep their index order because the
    // sort is stable.
    std::stable_sort (items.begin(), items.end(), [this] (int a, int b)
    {
        return itemRects[static_cast<size_t> (a)].getX() < itemRects[static_cast<size_t> (b)].getX();
    });
    return items;
}

// Extends a range of items by up to count notes on both sides, stopping at the end of the list or
// where the neighbour belongs to another clip.
std::pair<int, int> TrackPanel::widenByNotes (int first, int last, int count) const
{
    const auto items = static_cast<int> (itemRects.size());
    const auto clipOf = [this] (int i) { return itemClipIds[static_cast<size_t> (i)]; };

    // For items 5 to 6 with count 2 and a clip holding items 3 to 7, the lower side moves by 2,
    // the upper by 1, and the result is 3 to 7.
    auto below = 0;
    while (below < count && first - below - 1 >= 0 && clipOf (first - below - 1) == clipOf (first))
        ++below;

    auto above = 0;
    while (above < count && last + above + 1 < items && clipOf (last + above + 1) == clipOf (last))
        ++above;

    return { first - below, last + above };
}

std::pair<float, float> TrackPanel::gridRangeAround (float start, float end, bool bars) const
{
    // Outside the grid the range stays as it is.
    const auto snapped = snapRangeToGrid (start, end, bars);
    if (snapped == TimeRange {})
        return { start, end };

    return { snapped.start, snapped.end };
}

// Shortens start and end when a long pause lies between them and the notes. Shorter pauses are
// kept, so brief gaps between notes do not cut the preview.
void TrackPanel::trimAtPauses (const Clip& clip, int noteStart, int noteEnd, int& start, int& end) const
{
    const auto* source = clip.source();
    if (source == nullptr)
        return;

    // The two arrays may differ in length, and a frame needs a value in both to be judged.
    const auto frames = static_cast<int> (std::min (source->level.size(), source->voiced.size()));
    const auto pause = [source, frames] (int f)
    {
        return f >= 0 && f < frames && source->level[static_cast<size_t> (f)] < pauseLevel && ! source->voiced[static_cast<size_t> (f)];
    };

    // Holds the frame of the current pause that lies nearest the notes, or -1 outside a pause. A
    // sounding frame resets it, so separate short pauses are not added together.
    auto remembered = -1;
    // Walks outwards from the notes. At 10 ms per frame with frames 60 to 95 silent, 95 is
    // remembered, frame 64 is 0.31 s away, and start becomes 95.
    for (auto f = std::min (noteStart, frames - 1); f >= start; --f)
    {
        if (! pause (f))
            remembered = -1;
        else if (remembered < 0)
            remembered = f;
        else if (clip.timeAtFrame (remembered) - clip.timeAtFrame (f) > longestKeptPause)
        {
            start = remembered;
            break;
        }
    }

    remembered = -1;
    // The same walk to the right. The end moves back to the pause's first frame, so the silence
    // itself is not played.
    for (auto f = std::max (0, noteEnd); f < end && f < frames; ++f)
    {
        if (! pause (f))
            remembered = -1;
        else if (remembered < 0)
            remembered = f;
        else if (clip.timeAtFrame (f) - clip.timeAtFrame (remembered) > longestKeptPause)
        {
            end = remembered;
            break;
        }
    }
}

// Widens a range of notes by the chosen preview row. The items and the frames are passed
// separately because the grid and the pause search start from the given frames, which may be a
// single frame inside a note.
PreviewRange TrackPanel::computePreviewRange (int first, int last, int startFrame, int endFrame, int clipId,
                                              bool soundPreview) const
{
    const auto* clip = model != nullptr ? model->findClip (clipId) : nullptr;
    const auto items = static_cast<int> (itemRects.size());
    // Callers may pass -1 for an item they could not find, and that gives the empty range.
    if (clip == nullptr || first < 0 || last < first || last >= items)
        return {};

    // The preview button and the sounds made while editing have separate row settings.
    const auto row = soundPreview ? previewMode : previewEditingMode;
    const auto extension = row == firstExtensionRow ? previewAutoCycleAddFirst : row == secondExtensionRow ? previewAutoCycleAddSecond : 0;
    const auto frameOf = [this] (int item) { return itemFrameRanges[static_cast<size_t> (item)]; };

    // The starting range covers the notes in full, even when startFrame and endFrame name a
    // smaller part. The plain notes row returns it with no further widening.
    PreviewRange r { first, last, frameOf (first).first, frameOf (last).second, clipId };

    if (row == beatsRow || row == barsRow || extension < 0)
    {
        float s = 0.0f, e = 0.0f;
        if (extension < 0)
        {
            // For notes from 2.0 to 3.0 seconds, setting -1 gives 1.75 to 3.25. The start is held
            // at zero.
            const auto t = extensionSeconds (extension);
            s = std::max (0.0f, clip->timeAtFrame (frameOf (first).first) - t);
            e = clip->timeAtFrame (frameOf (last).second) + t;
        }
        else
            std::tie (s, e) = gridRangeAround (clip->timeAtFrame (startFrame), clip->timeAtFrame (endFrame), row == barsRow);

        // Times outside the clip are replaced by its first or last frame, which keeps the range
        // inside the clip.
        r.startFrame = clip->timeAtFrame (clip->firstFrame) > s ? clip->firstFrame : clip->frameAtTime (s);
        const auto lastFrame = clip->effectiveLastFrame();
        r.endFrame = e > clip->timeAtFrame (lastFrame) ? lastFrame : clip->frameAtTime (e);

        const auto x0 = saturatingRound (clip->timeAtFrame (r.startFrame) * pxPerSecond);
        const auto x1 = saturatingRound (clip->timeAtFrame (r.endFrame) * pxPerSecond);
        // The items are searched afresh, as the widened range may reach notes beyond the ones
        // passed in. They stay -1 when nothing matches.
        r.firstItem = r.lastItem = -1;
        for (const auto i : clipItemsInTimeOrder (clipId))
        {
            const auto& rect = itemRects[static_cast<size_t> (i)];
            // The first item in time order that contains the left edge wins, while the last item
            // is the latest one starting at or before the right edge. A range that begins in a gap
            // therefore has no first item.
            if (r.firstItem < 0 && rect.getX() <= x0 && x0 <= rect.getRight())
                r.firstItem = i;
            if (rect.getX() <= x1)
                r.lastItem = i;
        }
    }
    else if (extension > 0)
    {
        std::tie (r.firstItem, r.lastItem) = widenByNotes (first, last, extension);
        r.startFrame = frameOf (r.firstItem).first;
        r.endFrame = frameOf (r.lastItem).second;
    }

    // Applies to both extension rows, including a setting of 0. The grid rows skip it so that
    // their range keeps to beats or bars.
    if (row == firstExtensionRow || row == secondExtensionRow)
        trimAtPauses (*clip, startFrame, endFrame, r.startFrame, r.endFrame);

    r.startFrame = std::max (r.startFrame, clip->firstFrame);
    return r;
}

// Gives the notes that a press or a hover would preview, before any widening. Set fromKey when a
// key triggers it, so that a note can be found without the mouse.
PreviewRange TrackPanel::computeHoverPreviewRange (bool fromKey) const
{
    if (editMode == pitchDrawingMode)
        return drawingPreviewRange();
    if (editMode == temporaryNoteMode)
        return temporaryNoteRange();
    if (editMode != pitchAmplitudeMode && editMode != timingMode && editMode != notesPlusMinusMode)
        return {};

    const auto items = static_cast<int> (itemRects.size());
    const auto valid = [items] (int i) { return i >= 0 && i < items; };

    auto anchor = valid (hoveredItem) ? hoveredItem : -1;
    // For a key the order of choice is the hovered note, the first selected one, then the note
    // previewed last by key.
    if (anchor < 0 && fromKey)
    {
        if (selection.getNumSelected() > 0)
            anchor = selection.getSelectedItem (0);
        else if (valid (lastKeyPreviewItem))
            anchor = lastKeyPreviewItem;
    }
    if (! valid (anchor))
        return {};

    auto first = anchor, last = anchor;
    // A hovered note outside the selection is previewed alone. Otherwise the selection joins in,
    // limited to the anchor's source and clip since one range cannot span two.
    if (anchor != hoveredItem || selection.isSelected (hoveredItem))
        for (const auto i : selection)
            if (valid (i) && itemSourceIds[static_cast<size_t> (i)] == itemSourceIds[static_cast<size_t> (anchor)]
                && itemClipIds[static_cast<size_t> (i)] == itemClipIds[static_cast<size_t> (anchor)])
            {
                // The result runs from the lowest to the highest index, so unselected notes
                // between selected ones are heard too.
                first = std::min (first, i);
                last = std::max (last, i);
            }

    return { first, last, itemFrameRanges[static_cast<size_t> (first)].first,
             itemFrameRanges[static_cast<size_t> (last)].second, itemClipIds[static_cast<size_t> (anchor)] };
}

PreviewRange TrackPanel::noteRangeAtMouse() const
{
    // A negative position means the mouse is not over the panel.
    if (mousePos.x < 0 || model == nullptr)
        return {};

    const auto time = static_cast<float> (mousePos.x) / pxPerSecond;
    const auto clipId = model->clipAtTime (time);
    const auto* clip = model->findClip (clipId);
    if (clip == nullptr)
        return {};

    const auto frame = clip->frameAtTime (time);
    // Going through the frame's own time makes the item lookup use the pixel of that frame instead
    // of the raw mouse pixel.
    const auto item = displayItemAtX (saturatingRound (clip->timeAtFrame (frame) * pxPerSecond));
    if (item < 0 || frame < 0)
        return {};
    // Start and end are the same frame. In the grid rows this picks the beat or bar around the
    // mouse, while the notes row plays the whole note.
    return { item, item, frame, frame, clipId };
}

PreviewRange TrackPanel::temporaryNoteRange() const
{
    // Before a temporary note exists, the note under the mouse stands in for it.
    if (! temporaryNoteActive)
        return noteRangeAtMouse();

    const auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    if (clip == nullptr || clip->source() == nullptr)
        return {};

    const auto left = temporaryNoteRect.getX(), right = temporaryNoteRect.getRight();
    const PreviewRange r { displayItemAtX (left), displayItemAtX (right), clip->frameAtTime (static_cast<float> (left) / pxPerSecond),
                           clip->frameAtTime (static_cast<float> (right) / pxPerSecond), currentClipId };
    // An edge of the rectangle that misses the items or the frames makes the whole range empty.
    if (r.firstItem < 0 || r.lastItem < 0 || r.startFrame < 0 || r.endFrame < 0)
        return {};
    return r;
}

// Here x is in pixels. Nothing happens unless it lies over the clip being drawn on.
void TrackPanel::previewAtTime (bool updateRangeOnly, float x)
{
    if (model == nullptr || model->findClip (currentClipId) == nullptr || model->clipAtTime (x / pxPerSecond) != currentClipId)
        return;

    const auto r = drawingPreviewRange();
    if (r.firstItem < 0 || r.lastItem < 0)
        return;

    // Moving the range makes sense while a preview is already sounding. Otherwise the request
    // becomes a normal start.
    const auto playing = owner != nullptr && owner->getSession().previewActive.load();
    schedulePreview (r.firstItem, r.lastItem, r.startFrame, r.endFrame, r.clipId, updateRangeOnly && playing, false);
}

void TrackPanel::previewAroundTimingMarker()
{
    const auto markers = static_cast<int> (timingMarkerItems.size());
    if (hoveredTimingMarker < 0 || hoveredTimingMarker >= markers)
        return;

    const auto m = static_cast<size_t> (hoveredTimingMarker);
    const auto sourceId = timingMarkerSourceIds[m];
    const auto clipId = timingMarkerClipIds[m];
    const auto items = static_cast<int> (itemRects.size());
    const auto valid = [items] (int i) { return i >= 0 && i < items; };

    // A set, because the marker's own note is often selected as well and the run search below
    // needs quick lookups by index.
    std::set<int> heard;
    for (const auto i : selection)
        if (valid (i) && itemSourceIds[static_cast<size_t> (i)] == sourceId && itemClipIds[static_cast<size_t> (i)] == clipId)
            heard.insert (i);

    const auto markerItem = timingMarkerItems[m];
    heard.insert (markerItem);

    constexpr int stretchKind = 1;
    // The next marker's note is heard too, except when the drag is a stretch.
    if (const auto next = nextTimingMarker (clipId, hoveredTimingMarker); timingDragKind != stretchKind && next >= 0)
        heard.insert (timingMarkerItems[static_cast<size_t> (next)]);

    // The unbroken runs of heard notes that meet at the marker's note.
    auto first = markerItem;
    while (heard.count (first - 1) > 0)
        --first;
    // Starts one below the marker's note, which is in the set, so the loop takes at least that
    // note. With notes 4, 5 and 7 heard and the marker on 5, the range is 4 to 5 and 7 is left
    // out.
    auto last = markerItem - 1;
    while (heard.count (last + 1) > 0)
        ++last;

    if (last < first || ! valid (first) || ! valid (last))
        return;

    schedulePreview (first, last, itemFrameRanges[static_cast<size_t> (first)].first,
                     itemFrameRanges[static_cast<size_t> (last)].second, clipId, false, false);
}

// Computes the range and then either moves a running preview or queues a new one. immediate also
// selects the preview button's row setting instead of the one for editing sounds.
void TrackPanel::schedulePreview (int first, int last, int startFrame, int endFrame, int clipId, bool updateRangeOnly,
                                  bool immediate)
{
    const auto r = computePreviewRange (first, last, startFrame, endFrame, clipId, immediate);
    // Stored even when no sound follows, because setPreviewPosition and paintPreviewCursor use
    // these items to find the cursor.
    previewFirstItem = r.firstItem;
    previewLastItem = r.lastItem;

    if (updateRangeOnly)
    {
        if (movePreviewRange && ! r.isEmpty())
            movePreviewRange (r.startFrame, r.endFrame);
        return;
    }

    previewPosition = -1.0f;
    // One start may wait at a time. Further requests are dropped until it has run or been
    // cancelled through previewPending.
    if (previewPending || r.isEmpty())
        return;

    previewPending = true;
    constexpr int editingSoundDelayMs = 300;
    // The start is posted and may run after the panel has gone. The pointer then reads as null
    // instead of dangling.
    juce::Component::SafePointer<TrackPanel> self (this);
    const auto start = [self, r]
    {
        if (self == nullptr || ! self->previewPending)
            return;   // a release or the editor's reset cancelled it

        self->previewPending = false;
        // Transport state is read when the delay is over, so playback begun in the meantime
        // suppresses the preview.
        const auto playing = self->owner != nullptr && self->owner->getSession().transportState.load() == 1;
        if (! playing && self->startPreviewSound)
            self->startPreviewSound (r.clipId, r.startFrame, r.endFrame);
    };

    // The preview button sounds at once. Editing sounds wait 300 ms, which lets a quick click end
    // and cancel them.
    postPreviewStart (immediate ? 0 : editingSoundDelayMs, start);
}

void TrackPanel::pressPreviews (const juce::MouseEvent& e)
{
    const auto right = e.mods.isRightButtonDown();
    // Placed before the checks below, so it also works with the right button, with Ctrl held or
    // during a running preview.
    if (editMode == pitchAmplitudeMode && hoveredHandle == autoCycleHandle)
        setAutoCycleAroundNotes();

    if (right || e.mods.isCtrlDown() || (owner != nullptr && owner->getSession().previewActive.load()))
        return;

    // The preview button does not depend on previewEditingSound, which governs the remaining
    // branches.
    if (hoveredHandle == previewSoundHandle)
    {
        const auto r = computeHoverPreviewRange (false);
        if (r.firstItem >= 0)
            schedulePreview (r.firstItem, r.lastItem, r.startFrame, r.endFrame, r.clipId, false, true);
        // The shaded range shown while hovering has served its purpose once the button is pressed.
        clearCyclePreview();
        return;
    }

    if (! previewEditingSound)
        return;

    if (editMode == timingMode)
    {
        if (hoveredTimingMarker >= 0)
            previewAroundTimingMarker();
        return;
    }

    if (editMode == pitchDrawingMode)
    {
        previewAtTime (false, static_cast<float> (e.x));
        return;
    }

    if (editMode == temporaryNoteMode)
    {
        // The cycle handle sets a range and makes no editing sound, so it gives an empty range
        // here.
        const auto r = hoveredHandle >= 0 && hoveredHandle != autoCycleHandle ? temporaryNoteRange() : PreviewRange {};
        if (r.firstItem >= 0 && r.lastItem >= 0)
            schedulePreview (r.firstItem, r.lastItem, r.startFrame, r.endFrame, r.clipId, false, false);
        return;
    }

    if (editMode != pitchAmplitudeMode || hoveredHandle == autoCycleHandle || hoveredItem < 0
        || static_cast<size_t> (hoveredItem) >= itemRects.size())
        return;

    auto r = computeHoverPreviewRange (false);
    if (! selection.isSelected (hoveredItem))
        r = { hoveredItem, hoveredItem, itemFrameRanges[static_cast<size_t> (hoveredItem)].first,
              itemFrameRanges[static_cast<size_t> (hoveredItem)].second, itemClipIds[static_cast<size_t> (hoveredItem)] };
    if (r.firstItem >= 0)
        schedulePreview (r.firstItem, r.lastItem, r.startFrame, r.endFrame, r.clipId, false, false);
}

//==============================================================================
std::pair<float, float> TrackPanel::computeAutoCycleRange() const
{
    // An end below the start marks no range, so the callers' test e > s rejects it without a
    // separate flag.
    const std::pair<float, float> none { FLT_MAX, 0.0f };
    if (owner == nullptr || ! owner->getTimeBar().isCycleControlEnabled() || model == nullptr)
        return none;

    const auto items = static_cast<int> (itemRects.size());
    const auto valid = [items] (int i) { return i >= 0 && i < items; };
    const auto row = autoCycleMode;
    const auto gridRow = row == beatsRow || row == barsRow;

    auto e = -1, f = -1;
    if (editMode == temporaryNoteMode || editMode == pitchDrawingMode)
    {
        if (editMode == temporaryNoteMode && temporaryNoteActive)
        {
            if (gridRow)
                return gridRangeAround (temporaryNoteRect.getX() / pxPerSecond, temporaryNoteRect.getRight() / pxPerSecond,
                                        row == barsRow);
            e = displayItemAtX (temporaryNoteRect.getX());
            f = displayItemAtX (temporaryNoteRect.getRight());
        }
        else if (mousePos.x >= 0)
        {
            // Start and end are the same instant, which the grid widens to the beat or bar around
            // the mouse.
            if (gridRow)
                return gridRangeAround (mousePos.x / pxPerSecond, mousePos.x / pxPerSecond, row == barsRow);
            e = f = displayItemAtX (mousePos.x);
        }
    }
    else if ((valid (hoveredItem) && selection.isSelected (hoveredItem)) || (! valid (hoveredItem) && selection.getNumSelected() > 0))
    {
        // The outer notes are chosen by position and not by index, since the selection can span
        // clips whose items are not in time order. A note may supply both ends.
        for (const auto i : selection)
        {
            if (! valid (i))
                continue;
            if (e < 0 || itemRects[static_cast<size_t> (i)].getX() < itemRects[static_cast<size_t> (e)].getX())
                e = i;
            if (f < 0 || itemRects[static_cast<size_t> (i)].getRight() > itemRects[static_cast<size_t> (f)].getRight())
                f = i;
        }
    }
    else
        e = f = hoveredItem;

    if (! valid (e) || ! valid (f))
        return none;

    const auto extension = row == firstExtensionRow ? previewAutoCycleAddFirst : row == secondExtensionRow ? previewAutoCycleAddSecond : 0;
    if (extension > 0)
    {
        // The two ends are widened separately because they can lie in different clips, and
        // widenByNotes stops at a clip's edge.
        e = widenByNotes (e, e, extension).first;
        f = widenByNotes (f, f, extension).second;
    }

    const auto* clipE = model->findClip (itemClipIds[static_cast<size_t> (e)]);
    const auto* clipF = model->findClip (itemClipIds[static_cast<size_t> (f)]);
    if (clipE == nullptr || clipF == nullptr)
        return none;

    // Each end is converted with its own clip, as frames of different clips do not share one time
    // scale.
    auto start = clipE->timeAtFrame (itemFrameRanges[static_cast<size_t> (e)].first);
    auto end = clipF->timeAtFrame (itemFrameRanges[static_cast<size_t> (f)].second);

    if (extension < 0)
    {
        const auto t = extensionSeconds (extension);
        start = std::max (0.0f, start - t);
        end += t;
    }

    // The grid rows have an extension of 0, so the times snapped here are exactly those of the
    // notes.
    if (gridRow)
        return gridRangeAround (start, end, row == barsRow);
    return { start, end };
}

void TrackPanel::setAutoCycleAroundNotes()
{
    const auto [s, e] = computeAutoCycleRange();
    // Without a valid range the old one is left in place, yet the change message is sent either
    // way.
    if (e > s)
    {
        cyclePreviewStart = s;
        cyclePreviewEnd = e;
    }
    cycleChangeBroadcaster.sendChangeMessage();
}

void TrackPanel::showHoverCycle (int timerId)
{
    // The timer fires repeatedly until it is stopped, and one hover needs a single display.
    stopTimer (timerId);

    // The handle is checked again because the pointer may have moved on while the timer ran.
    if (timerId == autoCycleHoverTimer && hoveredHandle == autoCycleHandle)
    {
        const auto [s, e] = computeAutoCycleRange();
        if (e > s)
            setCyclePreview (s, e);
        return;
    }

    if (timerId != previewHoverTimer || hoveredHandle != previewSoundHandle || model == nullptr)
        return;
    if (owner != nullptr && owner->getSession().previewActive.load())
        return;

    const auto hover = computeHoverPreviewRange (false);
    if (hover.isEmpty())
        return;

    // Passing true uses the same row setting as a press on the preview button, so the shaded range
    // matches what would be heard.
    const auto r = computePreviewRange (hover.firstItem, hover.lastItem, hover.startFrame, hover.endFrame, hover.clipId, true);
    if (const auto* clip = model->findClip (r.clipId); clip != nullptr && ! r.isEmpty())
        setCyclePreview (clip->timeAtFrame (r.startFrame), clip->timeAtFrame (r.endFrame));
}

//==============================================================================
void TrackPanel::setPreviewPosition (float seconds)
{
    if (seconds == previewPosition)
        return;

    // The old column has to be repainted as well as the new one, or the cursor would leave a
    // trail.
    const auto x0 = saturatingRound (previewPosition * pxPerSecond);
    const auto x1 = saturatingRound (seconds * pxPerSecond);
    previewPosition = seconds;

    constexpr juce::int64 settleMs = 100;
    constexpr int grow = 8;
    const auto items = static_cast<int> (itemRects.size());
    // Within 100 ms of a mouse move the whole panel is repainted instead of the cursor's items.
    const auto settled = juce::Time::currentTimeMillis() - lastMoveTimeMs > settleMs;
    // The stored items can be out of date after a rebuild, so their bounds are checked before they
    // index the rectangles.
    if (settled && previewFirstItem >= 0 && previewLastItem < items && previewFirstItem <= previewLastItem)
    {
        juce::Rectangle<int> area;
        for (auto i = previewFirstItem; i <= previewLastItem; ++i)
        {
            const auto& r = itemRects[static_cast<size_t> (i)];
            const auto holds = [&r] (int x) { return r.getX() <= x && x <= r.getRight(); };
            if (holds (x0) || holds (x1))
                area = area.isEmpty() ? r : area.getUnion (r);
        }
        // The margin covers drawing that reaches past an item's rectangle. When neither column
        // touches an item no repaint is needed, because the cursor is drawn over items alone.
        if (! area.isEmpty())
            repaint (area.expanded (grow));
        return;
    }

    repaint();
}

void TrackPanel::paintHoverTime (juce::Graphics& g)
{
    tellPainted (PaintLayer::hoverTime);
    const auto h = static_cast<float> (getHeight());
    if (hoverTime >= 0.0f)
    {
        // At 100 pixels per second a time of 1.505 s falls at 150.5 and draws at column 149. Near
        // zero the line stays at the left edge.
        const auto x = std::max (0.0f, std::floor (hoverTime * pxPerSecond) - 1.0f);
        g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey1E)));
        g.fillRect (x, 0.0f, 1.0f, h);
        return;
    }

    // The hover line takes precedence, so the shading appears only when no hover time is set.
    if (cyclePreviewStart < 0.0f)
        return;

    g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey19Alpha5C)));
    const auto startX = std::max (0.0f, std::floor (cyclePreviewStart * pxPerSecond) - 1.0f);
    // The shading covers what lies outside the range, to the left here and to the right below, and
    // leaves the range itself uncovered.
    g.fillRect (0.0f, 0.0f, startX, h);

    const auto endX = std::max (0.0f, std::floor (cyclePreviewEnd * pxPerSecond) - 1.0f);
    if (endX < static_cast<float> (getWidth()))
        g.fillRect (endX, 0.0f, static_cast<float> (getWidth()) - endX, h);
}

void TrackPanel::paintPreviewCursor (juce::Graphics& g)
{
    tellPainted (PaintLayer::previewCursor);
    const auto items = static_cast<int> (itemRects.size());
    if (previewPosition < 0.0f || previewFirstItem < 0 || previewLastItem >= items || model == nullptr)
        return;

    const auto x = previewPosition * pxPerSecond;
    const auto column = saturatingInt (std::floor (x));
    constexpr int rightMargin = 4;

    // Goes from the last item to the first, so where items overlap the later one gets the cursor.
    // The first match ends the search.
    for (auto i = previewLastItem; i >= previewFirstItem; --i)
    {
        const auto& r = itemRects[static_cast<size_t> (i)];
        // An item from 100 to 160 shows the cursor up to column 155, which keeps it clear of the
        // right edge.
        if (! (r.getX() <= column && column < r.getRight() - rightMargin))
            continue;

        const auto* clip = model->findClip (itemClipIds[static_cast<size_t> (i)]);
        const auto* source = clip != nullptr ? clip->source() : nullptr;
        if (source == nullptr)
            return;

        const auto k = clip->frameAtTime (previewPosition);
        // A position outside the source's level data has no height to draw.
        if (k < 0 || static_cast<size_t> (k) >= source->level.size())
            return;

        // The cursor is as tall as the sound is loud at that frame: a level of 0.5 with a scale of
        // 80 reaches 40 pixels above and below the item's centre.
        const auto half = source->level[static_cast<size_t> (k)] * amplitudeScale;
        const auto top = r.toFloat().getCentreY() - half;
        if (top < 0.0f)
            return;

        const juce::Colour colour (Palette::greyC8);
        // Both ends are transparent and the middle 40 percent has the full colour, so the line
        // fades out upwards and downwards.
        juce::ColourGradient gradient (colour.withAlpha (0.0f), x, top, colour.withAlpha (0.0f), x, top + 2.0f * half, false);
        gradient.addColour (0.3, colour);
        gradient.addColour (0.7, colour);
        g.setGradientFill (gradient);
        constexpr float width = 1.5f;
        g.drawLine (x, top, x, top + 2.0f * half, width);
        return;
    }
}
