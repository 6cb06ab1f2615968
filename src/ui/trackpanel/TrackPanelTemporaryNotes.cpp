// The track panel's temporary note mode: a range marked over the current clip becomes its source's
// temporary note, which the ordinary note handles then edit (recorded as temporary edits).

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

namespace
{
    // The preview of a handle drag waits until the press has lasted longer than this; at exactly
    // 30 ms it is still held back.
    constexpr int handleDragDelayMs = 30;

    // These two handles act as buttons, so neither dragging nor releasing on them edits the
    // temporary note.
    bool isButtonHandle (int handle) { return handle == TrackPanel::previewSoundHandle || handle == TrackPanel::autoCycleHandle; }
}

//==============================================================================
void TrackPanel::hoverTemporaryNote (const juce::MouseEvent& e)
{
    hoveredItem = noteAt (e);

    if (temporaryNoteActive)
    {
        // An empty list means the handles have not been laid out yet; without rectangles the hover
        // test below would have nothing to hit.
        if (handleRects.empty())
        {
            updateHoverRect();
            layoutNoteHandles (false);
        }
        updateHandleHover (e);
    }
    else
    {
        // Without an active note there is no handle to press, and -1 is what makes the next drag
        // mark a new range.
        hoveredHandle = -1;
        setTooltip ("");
        // A negative start stands for "no cycle preview", and both ends are reset together.
        if (cyclePreviewStart >= 0.0f)
            cyclePreviewStart = cyclePreviewEnd = -1.0f;
    }

    // The index is tested before the cast, because -1 would turn into a huge unsigned index.
    mouseInsideNote = hoveredItem >= 0 && itemRects[static_cast<size_t> (hoveredItem)].contains (e.x, e.y);
    repaint();
}

// Chooses by the handle that was hovered: none marks a new range, a button handle does nothing,
// and the others preview an edit of the temporary note. The edit is recorded only by
// temporaryNoteMouseUp.
void TrackPanel::dragTemporaryNote (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    // The view follows the mouse while a range is marked or the body or formants handle is
    // dragged; with other handles it stays still.
    if (hoveredHandle < 0 || hoveredHandle == bodyHandle || hoveredHandle == formantsHandle)
        autoScrollTo (e, false);

    if (isButtonHandle (hoveredHandle))
        return;

    if (hoveredHandle < 0)
    {
        markTemporaryRange (e);
        return;
    }

    if (e.getLengthOfMousePress() <= handleDragDelayMs)
        return;

    // The temporary note has no item index, so { -1 } takes the place of a selection. The distance
    // is the whole way from the press, not the step since the last event.
    previewNoteHandleEdit ({ -1 }, e.position.y - mouseDownPos.y, e.mods.isShiftDown());
    updateTemporaryNoteRect();

    const auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    if (const auto* source = clip != nullptr ? clip->source() : nullptr)
    {
        const auto row = saturatingRound (source->temporaryNote.pitch);
        // Listeners hear only of a new row: a drag from pitch 60.1 to 60.4 stays on row 60 and
        // sends nothing, while 60.6 moves the highlight to 61.
        if (row != noteBarHighlight)
        {
            noteBarHighlight = row;
            noteBarChangeBroadcaster.sendChangeMessage();
        }
    }
}

// Keeps the range in panel pixels with the press as its fixed end; temporaryNoteMouseUp turns it
// into frames. If no case below applies, the range of the previous event stays.
void TrackPanel::markTemporaryRange (const juce::MouseEvent& e)
{
    // paintPressedNote shows the range only while no temporary note is active, so the flag has to
    // fall first.
    temporaryNoteActive = false;
    const auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    if (clip == nullptr)
        return;

    const auto p = mouseDownPos.x, m = e.position.x;
    const auto xOfFrame = [this, clip] (int frame) { return saturatingRound (xOfTime (clip->timeAtFrame (frame))); };
    const auto pressX = saturatingRound (p);

    // Over the visible part of the current clip the mouse position is used as it is. Sorting the
    // two ends lets the drag run leftwards: press at 300 and mouse at 120 give 120 to 300.
    if (model->clipAtTime (m / pxPerSecond) == currentClipId)
    {
        temporaryRangeStartX = saturatingRound (std::min (m, p));
        temporaryRangeEndX = saturatingRound (std::max (m, p));
        return;
    }

    // The moving end stays on the part of the clip that shows: at its ends, or at the edge of the
    // first part that a clip in front hides.
    const auto pressFrame = clip->frameAtTime (p / pxPerSecond);
    const auto mouseFrame = clip->frameAtTime (m / pxPerSecond);
    const auto endX = xOfFrame (clip->effectiveLastFrame());
    const auto startX = xOfFrame (clip->firstFrame);

    // The mouse is beyond the clip's right end. The range ends there, or at a hidden part lying
    // wholly between press and mouse: with the press at frame 100, the mouse at 900 and frames 400
    // to 500 hidden, it ends at frame 400.
    if (m > p && m > static_cast<float> (endX))
    {
        temporaryRangeStartX = pressX;
        temporaryRangeEndX = endX;
        for (const auto& [first, last] : clip->hiddenRanges)
            if (first >= pressFrame && last <= mouseFrame)
            {
                temporaryRangeEndX = xOfFrame (first);
                break;
            }
    }
    else if (m < p && m < static_cast<float> (startX))
    {
        temporaryRangeStartX = startX;
        temporaryRangeEndX = pressX;
        for (const auto& [first, last] : clip->hiddenRanges)
            if (last <= pressFrame && first >= mouseFrame)
            {
                // Hidden ranges include their last frame, so the clip shows again from the frame
                // after it.
                temporaryRangeStartX = xOfFrame (last + 1);
                break;
            }
    }
    else
    {
        // The mouse is within the clip's span but not on its visible part. With frames 400 to 500
        // hidden and the mouse at 450, a drag from the left ends at 400 and one from the right
        // starts at 501.
        for (const auto& [first, last] : clip->hiddenRanges)
            if (first <= mouseFrame && mouseFrame <= last)
            {
                temporaryRangeStartX = m > p ? pressX : xOfFrame (last + 1);
                temporaryRangeEndX = m > p ? xOfFrame (first) : pressX;
                break;
            }
    }
}

void TrackPanel::temporaryNoteMouseUp (const juce::MouseEvent& e)
{
    auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    auto* source = clip != nullptr ? model->findSource (clip->sourceId) : nullptr;
    const auto right = e.mods.isRightButtonDown();

    if (source == nullptr || (right && hoveredHandle < 0) || isButtonHandle (hoveredHandle))
        return;

    if (right)
    {
        // A right click on the amplitude handle mutes the temporary note; on any other handle it
        // has no effect.
        if (hoveredHandle == amplitudeHandle)
        {
            model->muteSelectedNotes (groupSelectionByTrack ({ -1 }), currentClipId);
            rebuildDisplayLists();
            if (owner != nullptr)
                owner->refreshOtherInstances();
        }
        return;
    }

    if (hoveredHandle >= 0)
    {
        // Takes the same distance and shift state as the preview in dragTemporaryNote, so the
        // recorded edit matches what the drag showed.
        commitNoteHandleEdit ({ -1 }, e.position.y - mouseDownPos.y, e.mods.isShiftDown());
        updateTemporaryNoteRect();
        return;
    }

    const auto first = temporaryRangeStartX >= 0 ? clip->frameAtTime (temporaryRangeStartX / pxPerSecond) : -1;
    const auto end = temporaryRangeStartX >= 0 ? clip->frameAtTime (temporaryRangeEndX / pxPerSecond) : -1;

    // The range must hold at least one frame as well as one pixel. At a high zoom two pixels can
    // fall into the same frame, and then the release counts as a click.
    if (temporaryRangeStartX >= 0 && temporaryRangeEndX > temporaryRangeStartX && first >= 0 && end > first)
    {
        // The flag and both frames are set before the updates: the source computes the note from
        // the frames, and the handles are laid out only for an active note.
        temporaryNoteActive = true;
        source->temporaryNote.firstFrame = first;
        source->temporaryNote.endFrame = end;
        source->updateTemporaryNote();
        updateTemporaryNoteRect();
        return;
    }

    // A click without a range removes the temporary note.
    handleRects.clear();
    const auto& clips = model->getClips();
    // Clip 0 is preferred; if it is gone, the first clip in the model takes over, so that the id
    // names an existing clip whenever there is one.
    currentClipId = clips.count (0) > 0 || clips.empty() ? 0 : clips.begin()->first;
    temporaryNoteActive = false;
}

// Must run after each change to the temporary note's frames or pitch, since painting and hovering
// work with the rectangles stored here.
void TrackPanel::updateTemporaryNoteRect()
{
    const auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    const auto* source = clip != nullptr ? clip->source() : nullptr;

    const auto& note = source != nullptr ? source->temporaryNote : Note {};
    // Equal frames, as resetTemporaryNote leaves them, give an empty rectangle.
    temporaryNoteRect = note.endFrame > note.firstFrame ? noteRect (currentClipId, note, model, { note.firstFrame, note.endFrame })
                                                        : juce::Rectangle<int> {};

    updateHoverRect();
    // The old handles go in any case; only an active note gets new ones.
    handleRects.clear();
    if (temporaryNoteActive)
        layoutNoteHandles (false);
    repaint();
}

// Lets the source compute the note again from its unchanged frame range, then places the
// rectangles anew.
void TrackPanel::recomputeTemporaryNote()
{
    const auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    if (auto* source = clip != nullptr ? model->findSource (clip->sourceId) : nullptr)
        source->updateTemporaryNote();

    updateTemporaryNoteRect();
}

void TrackPanel::resetTemporaryNote()
{
    temporaryNoteActive = false;

    const auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr;
    if (auto* source = clip != nullptr ? model->findSource (clip->sourceId) : nullptr)
    {
        // Frames 0 to 0 are the empty range, which makes the note's rectangle empty as well.
        source->temporaryNote.firstFrame = 0;
        source->temporaryNote.endFrame = 0;
        source->updateTemporaryNote();
    }

    updateTemporaryNoteRect();
}

//==============================================================================
void TrackPanel::paintPressedNote (juce::Graphics& g)
{
    tellPainted (PaintLayer::pressedNote);
    const auto height = static_cast<float> (getHeight());

    if (temporaryNoteActive)
    {
        // The hover background is left out while a handle is dragged.
        if (draggedHandle < 0)
        {
            constexpr float hoverCorner = 16.0f;
            g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey28Alpha66)));
            g.fillRoundedRectangle (hoverRect.toFloat(), hoverCorner);
        }

        constexpr float noteCorner = 10.0f;
        g.setColour (juce::Colour (Palette::greyC8Alpha33));
        g.fillRoundedRectangle (temporaryNoteRect.toFloat(), noteCorner);
        g.setColour (juce::Colour (Palette::greyF5AlphaF2));
        g.drawRoundedRectangle (temporaryNoteRect.toFloat(), noteCorner, 1.4f);
    }
    else if (temporaryRangeStartX >= 0)
    {
        g.setColour (juce::Colour (Palette::greyA0Alpha1A));
        g.fillRect (juce::Rectangle<float> (static_cast<float> (temporaryRangeStartX), 0.0f,
                                            static_cast<float> (temporaryRangeEndX - temporaryRangeStartX), height));
        return;
    }

    // Where a new note would start, unless the mouse is at the temporary note and its handles.
    constexpr int around = 15;
    // The zone reaches 15 px beyond the note, but 30 px below it, as the negative trim adds
    // another 15: a note from y 100 to 140 gives 85 to 170.
    const auto nearNote = temporaryNoteRect.expanded (around).withTrimmedBottom (-around).contains (mousePos);
    if (mousePos.x >= 0 && (! temporaryNoteActive || (! nearNote && hoveredHandle < 0)))
    {
        const auto x = static_cast<float> (mousePos.x) - 0.5f;
        g.setColour (juce::Colour (Palette::greyB4));
        g.drawLine (x, 0.0f, x, height, 1.0f);
    }
}
