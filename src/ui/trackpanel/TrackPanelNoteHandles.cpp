// The hovered note's tool handles: layout, hover, the drags that preview and commit note edits,
// the mode-0 release with click selection and mute, note deletion, and the handles' painting.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/DrawingHelpers.h"

#include <cmath>

namespace
{
    // A press of up to this long does not start a handle drag, so the small movement of a quick
    // click edits nothing.
    constexpr int handleDragDelayMs = 30;
    // In order: how long a click on a selected note waits for a second one, the press length from
    // which a click no longer selects, and how long the mouse rests on a button before its preview
    // starts.
    constexpr int delayedClickMs = 500, longestSelectingPressMs = 800, hoverPreviewMs = 200;
    constexpr float clickDistance = 0.5f;

    const char* handleTooltip (int handle, bool sibilants)
    {
        switch (handle)
        {
            case TrackPanel::finePitchHandle:    return "Fine Pitch";
            case TrackPanel::leftSlopeHandle:    return "Left Slope";
            case TrackPanel::rightSlopeHandle:   return "Right Slope";
            case TrackPanel::amplitudeHandle:
                return sibilants ? "Sibilants \n(shift key changes amplitude,\nright click mutes/unmutes note)"
                                 : "Amplitude \n(shift key changes sibilants only,\nright click mutes/unmutes note)";
            case TrackPanel::vibratoHandle:      return "Vibrato";
            case TrackPanel::formantsHandle:     return "Formants";
            case TrackPanel::previewSoundHandle: return "Preview Sound (Shortcut: S)";
            case TrackPanel::autoCycleHandle:    return "Auto Cycle (Shortcut: A)";
            default:                             return "";
        }
    }
}

//==============================================================================
bool TrackPanel::isPreviewBlockedHost() const
{
    // A limitation name that is not empty marks a host where the sound preview is left out.
    // Without an owner nothing counts as blocked.
    return owner != nullptr && owner->hostLimitationName().isNotEmpty();
}

bool TrackPanel::hasAutoCycleButton() const
{
    return owner != nullptr && (owner->getSession().isStandalone() || owner->getSession().isAraMode());
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> TrackPanel::buttonRects (juce::Rectangle<float> hover, bool compact) const
{
    // A lone button is centred and a pair sits on either side of the centre with 4 pixels between.
    // With s = 20 and the centre at 100, the pair covers 78 to 98 and 102 to 122. A button that is
    // left out stays an empty rectangle, which both the hit test and the painting pass over.
    const auto s = handleSize;
    const auto cx = hover.getX() + hover.getWidth() / 2.0f;
    const auto by = hover.getBottom() - s + (compact ? 14.0f : 28.0f);
    const auto blocked = isPreviewBlockedHost();
    const auto both = hasAutoCycleButton();

    juce::Rectangle<float> preview, cycle;
    if (! blocked)
        preview = { both ? cx - s - 2.0f : cx - s / 2.0f, by, s, s };
    if (both)
        cycle = { blocked ? cx - s / 2.0f : cx + 2.0f, by, s, s };
    return { preview, cycle };
}

void TrackPanel::layoutNoteHandles (bool compact)
{
    const auto r = hoverRect.toFloat();
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto e = handleHeight, g = handleGap, u = w / 3.0f;

    // A handle's rectangle sits at its number plus 1. updateHandleHover takes the 1 off again, so
    // -1 stays free to mean no handle. Slots that are not filled stay empty and cannot be hit.
    handleRects.assign (10, {});

    if (! compact)
    {
        // The strips divide the width into thirds, with the gap taken from the outer ones. With x
        // = 0, width 90 and gap 2 they cover 0 to 28, 30 to 60 and 62 to 90. paintNoteHandles
        // repeats this geometry, so a change here has to be made there too.
        handleRects[1 + finePitchHandle] = { x + u, y, u, e };
        handleRects[1 + leftSlopeHandle] = { x, y, u - g, e };
        handleRects[1 + rightSlopeHandle] = { x + 2.0f * u + g, y, u - g, e };
        handleRects[1 + amplitudeHandle] = { x + u, y + h - e, u, e };
        handleRects[1 + vibratoHandle] = { x + 2.0f * u + g, y + h - e, u - g, e };
        handleRects[1 + formantsHandle] = { x, y + h - e, u - g, e };
        // The body covers the whole rectangle, strips included. updateHandleHover stops at the
        // first rectangle under the mouse, so a strip is reached only if its number is lower than
        // the body's.
        handleRects[1 + bodyHandle] = r;
    }

    const auto [preview, cycle] = buttonRects (r, compact);
    handleRects[1 + previewSoundHandle] = preview;
    handleRects[1 + autoCycleHandle] = cycle;
}

bool TrackPanel::editsSibilants() const
{
    // Shift swaps whatever the setting chose. This reads the key as it is now, for the tooltip and
    // the icon; a running drag uses the state at the press instead.
    return sibilantsByDefault != shiftDown;
}

void TrackPanel::updateHandleHover (const juce::MouseEvent& e)
{
    auto handle = -1;
    for (size_t i = 0; i < handleRects.size(); ++i)
        if (handleRects[i].contains (e.position))
        {
            handle = static_cast<int> (i) - 1;
            break;
        }

    // Leaving early while the handle stays the same keeps the hover timers running; otherwise each
    // mouse move would start them over and the preview would wait for a mouse at rest.
    if (handle == hoveredHandle)
        return;

    hoveredHandle = handle;
    // Needs the new hoveredHandle, stored just above, since it asks envelopeHighlight whether the
    // amplitude handle is in use.
    clearSelectionForSibilantHandle();

    if (handle == autoCycleHandle)
        startTimer (autoCycleHoverTimer, hoverPreviewMs);
    else if (handle == previewSoundHandle)
    {
        // Does not line up another preview while one is already active.
        if (owner == nullptr || ! owner->getSession().previewActive.load())
            startTimer (previewHoverTimer, hoverPreviewMs);
    }
    else
        cyclePreviewStart = cyclePreviewEnd = -1.0f;

    setTooltip (handleTooltip (handle, editsSibilants()));

    // Shows the note's present deviation as soon as the handle is hovered, before a drag has
    // changed anything.
    if (handle == finePitchHandle && model != nullptr && hoveredItem >= 0)
        if (const auto* source = model->findSource (itemSourceIds[static_cast<size_t> (hoveredItem)]))
            setCentReadout (source->notes[static_cast<size_t> (itemNoteIndices[static_cast<size_t> (hoveredItem)])]);

    repaint();
}

void TrackPanel::setCentReadout (const Note& note)
{
    // The distance to the nearest semitone, between -50 and 50 cents. A pitch of 60.27 reads "+27
    // cent" and 59.8 reads "-20 cent". Zero has its own text because the format would write "+0".
    const auto cents = saturatingRound ((note.pitch - std::round (note.pitch)) * 100.0f);
    readoutText = cents == 0 ? juce::String ("0 cent") : juce::String::formatted ("%+i cent", cents);
}

//==============================================================================
std::set<int> TrackPanel::handleEditItems (bool clearUnselected)
{
    // A handle on a selected note edits the whole selection.
    if (hoveredItem >= 0 && selection.isSelected (hoveredItem))
        return { selection.begin(), selection.end() };

    if (hoveredItem < 0)
        return {};

    // With the selection gone, noteModeMouseUp commits to the hovered note alone, the same one the
    // drag previewed. If the old selection stayed, the release would commit the edit to those
    // notes instead.
    if (clearUnselected)
        selection.deselectAll();
    return { hoveredItem };
}

void TrackPanel::dragNoteHandle (const juce::MouseEvent& e)
{
    // Scrolls for a lasso and for the body and formants handles; with the others the view stays
    // still during the drag.
    if (hoveredHandle < 0 || hoveredHandle == bodyHandle || hoveredHandle == formantsHandle)
        autoScrollViewport (getX() + e.x, getY() + e.y);

    if (hoveredHandle < 0)
    {
        if (lassoActive)
            lasso.dragLasso (e);
        return;
    }

    // The buttons act by hovering and pressing, the right button mutes, and Ctrl is kept for
    // toggling the selection, so none of these may turn into an edit.
    if (hoveredHandle == previewSoundHandle || hoveredHandle == autoCycleHandle || e.mods.isRightButtonDown()
        || ctrlAtDragStart || e.getLengthOfMousePress() <= handleDragDelayMs)
        return;

    // Measured from the press and not from the last event, so each preview carries the whole edit
    // so far. Upward movement is negative.
    const auto dy = e.position.y - mouseDownPos.y;
    previewNoteHandleEdit (handleEditItems (true), dy, e.mods.isShiftDown());

    // previewNoteHandleEdit has just set draggedHandle, so this sees the current drag. These four
    // handles can move the pitch, and the bar is told only when the note's nearest semitone row
    // changes.
    if ((draggedHandle == bodyHandle || draggedHandle == finePitchHandle || draggedHandle == leftSlopeHandle
         || draggedHandle == rightSlopeHandle) && hoveredItem >= 0 && model != nullptr)
    {
        if (const auto* source = model->findSource (itemSourceIds[static_cast<size_t> (hoveredItem)]))
        {
            const auto row = saturatingRound (source->notes[static_cast<size_t> (itemNoteIndices[static_cast<size_t> (hoveredItem)])].pitch);
            if (row != noteBarHighlight)
            {
                noteBarHighlight = row;
                noteBarChangeBroadcaster.sendChangeMessage();
            }
        }
    }
}

// Turns the drag distance into the handle's own unit, with upward as more. At 20 pixels per
// semitone and a height of 600, dragging up 20 pixels gives 0.1 semitone for fine pitch, 1 for a
// slope or the formants, about 0.67 dB for the amplitude and a factor of 1.5 for the vibrato.
float TrackPanel::handleValue (int handle, float dy, bool shift) const
{
    const auto p = pxPerSemitone;

    switch (handle)
    {
        case finePitchHandle:  return -dy / 10.0f / p;
        case leftSlopeHandle:
        case rightSlopeHandle:
        case formantsHandle:   return -dy / p;
        case amplitudeHandle:  return -dy / 30.0f;
        // A factor below 0 would turn the vibrato over; 0 already removes it.
        case vibratoHandle:    return std::max (0.0f, 1.0f - 15.0f * dy / static_cast<float> (getHeight()));
        case bodyHandle:
        {
            const auto v = -dy / p;
            // Shift reverses the snap setting. At 20 pixels per semitone, 9 pixels up is 0.45 and
            // gives 0, while 30 pixels is 1.5 and gives 2.
            if (snapToSemitones != shift)
                return std::abs (v) >= 0.5f ? std::round (v) : 0.0f;
            return v;
        }
        default:               return 0.0f;
    }
}

void TrackPanel::applyHandleEdit (const std::set<int>& items, float dy, bool shift, bool record)
{
    if (model == nullptr || items.empty())
        return;

    // Works from draggedHandle and not from the hover, so previewNoteHandleEdit has to set it
    // before calling. Preview and commit both come through here with record as the one difference,
    // which keeps their values the same.
    const auto handle = draggedHandle;
    const auto v = handleValue (handle, dy, shift);
    // The temporary note belongs to the current clip; otherwise the edit goes to the clip of the
    // hovered note, even if the selection reaches into others.
    const auto clipId = items.count (-1) > 0 || hoveredItem < 0 ? currentClipId : itemClipIds[static_cast<size_t> (hoveredItem)];
    const auto notes = groupSelectionByTrack (items);
    const auto snapped = snapToSemitones != shift;

    // Looked up again after the model's edit, so that the readout shows the pitch the edit
    // produced.
    const auto hoveredNote = [&]() -> const Note*
    {
        if (hoveredItem < 0)
            return nullptr;
        const auto* source = model->findSource (itemSourceIds[static_cast<size_t> (hoveredItem)]);
        return source != nullptr ? &source->notes[static_cast<size_t> (itemNoteIndices[static_cast<size_t> (hoveredItem)])] : nullptr;
    };

    switch (handle)
    {
        case finePitchHandle:
            model->editSelectedNotesPitch (notes, v, record, clipId);
            if (const auto* note = hoveredNote())
                setCentReadout (*note);
            break;
        case leftSlopeHandle:
        case rightSlopeHandle:
            if (handle == leftSlopeHandle)
                model->editSelectedNotesLeftSlope (notes, v, record, clipId);
            else
                model->editSelectedNotesRightSlope (notes, v, record, clipId);
            if (const auto* note = hoveredNote())
                setCentReadout (*note);
            break;
        case amplitudeHandle:
        {
            const auto sibilants = sibilantsByDefault != shiftAtDragStart;
            // The sibilant edit reports whether the notes had sibilants at all, which chooses the
            // "No Sibilants" text. An amplitude edit sets this to true so that its own value is
            // shown.
            const auto hasSibilants = sibilants ? model->editSelectedNotesSibilants (notes, v, record, clipId) : true;
            if (! sibilants)
                model->editSelectedNotesAmplitude (notes, v, record, clipId);
            // Values under 0.1 dB read as a plain "0.0 dB", without the sign the format would add.
            readoutText = ! hasSibilants ? juce::String ("No Sibilants")
                        : std::abs (v) < 0.1f ? juce::String ("0.0 dB") : juce::String::formatted ("%+.1f dB", v);
            break;
        }
        case vibratoHandle:
            model->editSelectedNotesVibrato (notes, v, record, clipId);
            // The value is a factor, so 1.5 reads "150 %" and 0 means the vibrato is gone.
            readoutText = juce::String::formatted ("%i %%", juce::roundToInt (v * 100.0f));
            break;
        case formantsHandle:
            model->editSelectedNotesFormants (notes, v, record, clipId);
            readoutText = juce::String::formatted ("%+.1f st", v);
            break;
        case bodyHandle:
            // A snapped body drag of less than half a row puts the notes back; committing it
            // would record a step that changes nothing.
            if (! record || ! snapped || v != 0.0f)
                model->editSelectedNotesPitch (notes, v, record, clipId);
            // A snapped value is already a whole number of semitones, so it is written without
            // decimals.
            if (snapped)
                readoutText = v == 0.0f ? juce::String ("0 st") : juce::String::formatted ("%+i st", juce::roundToInt (v));
            else
                readoutText = std::abs (v) <= 0.05f ? juce::String ("0.0 st") : juce::String::formatted ("%+.1f st", v);
            break;
        default:
            return;
    }

    // The rectangles are refreshed after the edit because they follow the edited notes.
    for (const auto item : collectAffectedItems (items))
        updateItemRect (item);
    // The temporary note is not among the items refreshed above, so its change needs the display
    // lists built anew.
    if (items.count (-1) > 0)
        rebuildDisplayLists();
    if (owner != nullptr)
        owner->notifyOtherInstances();
}

void TrackPanel::previewNoteHandleEdit (const std::set<int>& items, float dy, bool shift)
{
    // Stores what is being dragged before the edit runs. A draggedHandle of 0 or more is also how
    // the release knows that there is a preview to commit.
    draggedItem = hoveredItem;
    draggedHandle = hoveredHandle;
    applyHandleEdit (items, dy, shift, false);
}

void TrackPanel::commitNoteHandleEdit (const std::set<int>& items, float dy, bool shift)
{
    // Without a drag that previewed something there is nothing to commit.
    if (draggedHandle < 0)
        return;

    applyHandleEdit (items, dy, shift, true);
    noteBarHighlight = -1;
    // Calls the listeners before it returns, so they see the cleared highlight at once; the
    // highlight is therefore reset first.
    noteBarChangeBroadcaster.sendSynchronousChangeMessage();
}

//==============================================================================
void TrackPanel::noteModeMouseUp (const juce::MouseEvent& e)
{
    // The order of the branches matters: a lasso ends whatever lies under the mouse, the buttons
    // do nothing on release, and a right click is dealt with before clicks are counted.
    if (lassoActive)
    {
        lasso.endLasso();
        removeChildComponent (&lasso);
    }
    else if (hoveredHandle == previewSoundHandle || hoveredHandle == autoCycleHandle)
    {
    }
    else if (e.mods.isRightButtonDown())
    {
        if (hoveredHandle == amplitudeHandle && hoveredItem >= 0 && model != nullptr)
        {
            // Mutes the same notes a drag of this handle would edit: the selection if the hovered
            // note is in it, otherwise that note alone.
            const auto items = handleEditItems (true);
            model->muteSelectedNotes (groupSelectionByTrack (items), itemClipIds[static_cast<size_t> (hoveredItem)]);
            for (const auto item : items)
                updateItemRect (item);
            overviewDirty = true;
            viewChangedBroadcaster.sendChangeMessage();
        }
    }
    else if (e.getNumberOfClicks() > 1)
    {
        if (mouseInsideNote && hoveredItem >= 0)
        {
            constexpr int snapToScaleChoice = 2, snapToMidiChoice = 3;
            const auto snap = owner != nullptr ? owner->getSideBar()->doubleClickSnapChoice() : 0;
            // The hovered note joins the selection before the correction, which works on the
            // selection. The arguments ask for threshold 0, minimum length 0 and the full amount
            // of 1.
            selection.addToSelection (hoveredItem);
            applyAutoPitchCorrection (0.0f, 0.0f, 1.0f, false, snap == snapToScaleChoice, snap == snapToMidiChoice,
                                      itemClipIds[static_cast<size_t> (hoveredItem)], true);
            layoutNoteHandles (false);
        }
        // The first click on a selected note may have started this timer. Left running, it would
        // go off after the double click and bring the single click back.
        stopTimer (delayedClickTimer);
    }
    else
    {
        // Comes before the commit, which reads the selection this may change.
        if (e.position.getDistanceFrom (mouseDownPos) < clickDistance)
            clickSelect (e);

        // A drag that previewed an edit always commits it, whatever is held now, so that no
        // preview stays live without a step that undoes it.
        if (draggedHandle >= 0)
        {
            const auto dy = e.position.y - mouseDownPos.y;
            // With no selection the hovered note takes the edit, which matches handleEditItems
            // after it has dropped the selection.
            commitNoteHandleEdit (selection.getNumSelected() > 0 ? std::set<int> (selection.begin(), selection.end())
                                                                  : std::set<int> { hoveredItem },
                                  dy, e.mods.isShiftDown());
        }
    }

    noteBarHighlight = -1;
    noteBarChangeBroadcaster.sendChangeMessage();
}

void TrackPanel::clickSelect (const juce::MouseEvent& e)
{
    // The hover zone reaches beyond the note, so being hovered is not enough: the mouse has to be
    // within the note itself.
    if (hoveredItem < 0 || ! mouseInsideNote)
        return;

    const auto toggling = e.mods.isCtrlDown() || e.mods.isAltDown();

    // A click on a selected note waits, so that the double click it may begin can still act on
    // the whole selection.
    if (selection.isSelected (hoveredItem) && ! toggling)
    {
        // Kept with the waiting click, since the keys held when the timer goes off may be
        // different ones.
        clickModifiers = e.mods;
        startTimer (delayedClickTimer, delayedClickMs);
        return;
    }

    // A press of 800 ms or more selects nothing.
    if (e.getLengthOfMousePress() < longestSelectingPressMs)
        applyClickSelection (hoveredItem, e.mods);
}

void TrackPanel::applyClickSelection (int item, juce::ModifierKeys mods)
{
    // Shift comes first, so Shift with Ctrl adds a note and does not toggle it. Without a key, the
    // note replaces the selection.
    if (mods.isShiftDown())
        selection.addToSelection (item);
    else if (mods.isCtrlDown() || mods.isAltDown())
    {
        if (selection.isSelected (item))
            selection.deselect (item);
        else
            selection.addToSelection (item);
    }
    else
        selection.selectOnly (item);

    repaint();
}

//==============================================================================
NoteSelection TrackPanel::groupSelectionByTrack (const std::set<int>& items) const
{
    NoteSelection grouped;

    // Translates item numbers, which index the panel's arrays, into note indices per source for
    // the model. Items outside the arrays are skipped, and so is the temporary note when there is
    // no model or current clip.
    for (const auto item : items)
    {
        if (item == -1)
        {
            if (const auto* clip = model != nullptr ? model->findClip (currentClipId) : nullptr)
                grouped[clip->sourceId].insert (temporaryNoteIndex);
        }
        else if (item >= 0 && static_cast<size_t> (item) < itemRects.size())
            grouped[itemSourceIds[static_cast<size_t> (item)]].insert (itemNoteIndices[static_cast<size_t> (item)]);
    }

    return grouped;
}

std::map<int32_t, NoteIndexSet> TrackPanel::groupSelectionByClip (const std::set<int>& items) const
{
    std::map<int32_t, NoteIndexSet> grouped;

    // Keyed by clip, so that two clips playing one source stay apart; deleteSelectedNotes needs
    // this to name the notes of one clip. The temporary note, -1, is left out.
    for (const auto item : items)
        if (item >= 0 && static_cast<size_t> (item) < itemRects.size())
            grouped[itemClipIds[static_cast<size_t> (item)]].insert (itemNoteIndices[static_cast<size_t> (item)]);

    return grouped;
}

std::set<int> TrackPanel::collectAffectedItems (const std::set<int>& items) const
{
    std::set<int> affected;
    const auto count = static_cast<int> (itemRects.size());

    // A note's transitions reach into its neighbours, whose rectangles follow.
    for (const auto item : items)
        for (const auto i : { item - 1, item, item + 1 })
            if (item >= 0 && i >= 0 && i < count)
                affected.insert (i);

    return affected;
}

void TrackPanel::deleteSelectedNotes()
{
    if (model == nullptr || selection.getNumSelected() == 0)
        return;

    // Has to run while the selection and the item arrays still describe the notes as they were;
    // the steps below clear the one and rebuild the other.
    model->deleteNotes (groupSelectionByClip ({ selection.begin(), selection.end() }));
    // Item numbers do not carry over to the rebuilt lists, so remembered ones are dropped instead
    // of pointing at a different note.
    hoveredItem = itemAtMouseX = lastKeyPreviewItem = -1;
    validateCurrentClip();
    selection.deselectAll();
    rebuildDisplayLists();
    updateDocumentLength();
    applyZoomSliders (true);
    repaint();
}

void TrackPanel::applyAutoPitchCorrection (float threshold, float minLength, float amount, bool allIfNoSelection,
                                           bool snapToScale, bool snapToMidi, int clipId, bool record)
{
    std::set<int> items (selection.begin(), selection.end());
    // With nothing selected, the caller decides between correcting all items and doing nothing.
    if (items.empty() && allIfNoSelection)
        for (int i = 0; i < static_cast<int> (itemRects.size()); ++i)
            items.insert (i);

    if (items.empty() || model == nullptr)
        return;

    // Stays empty when no scale snap is asked for, or when the side bar gives a negative key or
    // scale.
    std::vector<int32_t> notesOfScale;
    if (snapToScale)
    {
        // snapToScale may be set only when there is an owner. noteModeMouseUp keeps to this, as
        // its snap choice is 0 without one.
        const auto [key, scale] = owner->getSideBar()->selectedScale();
        if (key >= 0 && scale >= 0)
            for (const auto n : scaleNotesInRange (key, scale, lowNote, highNote))
                notesOfScale.push_back (n);
    }

    model->autoPitchCorrectSelection (groupSelectionByTrack (items), threshold, minLength, amount, notesOfScale, snapToMidi,
                                      clipId, record);
    // The corrected notes have new pitches, so the lists the panel draws from are built again
    // before the repaint.
    rebuildDisplayLists();
    repaint();
    if (owner != nullptr)
        owner->notifyOtherInstances();
}

//==============================================================================
void TrackPanel::paintNoteHandles (juce::Graphics& g, bool compact)
{
    tellPainted (PaintLayer::noteHandles, compact);
    if (hoverRect.isEmpty())
        return;

    const auto r = hoverRect.toFloat();
    const auto x = r.getX(), w = r.getWidth(), h = r.getHeight();
    // The same thirds and gaps as in layoutNoteHandles, so that what is drawn lies where the mouse
    // finds it. The buttons share buttonRects for the same reason.
    const auto e = handleHeight, gap = handleGap, u = w / 3.0f;
    // The limit at 0 keeps the bottom row from rising above the top one when the rectangle is
    // lower than a strip.
    const auto t = r.getY(), b = r.getY() + std::max (0.0f, h - e);

    const auto fill = [&] (int handle)
    {
        // The hovered handle has a fixed colour at alpha 217, about 85 percent; the others follow
        // the brightness setting and keep the alpha of their palette colour.
        return handle == hoveredHandle ? juce::Colour (Palette::grey78).withAlpha (static_cast<juce::uint8> (217))
                                       : BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey28AlphaCC));
    };
    const auto outline = [&] (int handle)
    {
        return BrightnessManager::scaledKeepingAlpha (juce::Colour (handle == hoveredHandle ? Palette::grey30AlphaD9 : Palette::grey25AlphaA6));
    };
    const auto drawStrip = [&] (int handle, const juce::Path& path)
    {
        g.setColour (fill (handle));
        g.fillPath (path);
        g.setColour (outline (handle));
        g.strokePath (path, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };
    // Rounds one corner only, the one named by the two flags, with the strip's height as its
    // radius. The four outer strips each pass their own corner, so together they look like one
    // rounded frame.
    const auto roundedCorner = [&] (float left, float top, float width, bool roundLeft, bool roundTop)
    {
        juce::Path path;
        path.addRoundedRectangle (left, top, width, e, e, e, roundLeft && roundTop, ! roundLeft && roundTop,
                                  roundLeft && ! roundTop, ! roundLeft && ! roundTop);
        return path;
    };

    if (! compact)
    {
        juce::Path fine, amplitude;
        fine.addRectangle (x + u, t, u, e);
        amplitude.addRectangle (x + u, b, u, e);
        drawStrip (leftSlopeHandle, roundedCorner (x, t, u - gap, true, true));
        drawStrip (finePitchHandle, fine);
        drawStrip (rightSlopeHandle, roundedCorner (x + 2.0f * u + gap, t, u - gap, false, true));
        drawStrip (formantsHandle, roundedCorner (x, b, u - gap, true, false));
        drawStrip (amplitudeHandle, amplitude);
        drawStrip (vibratoHandle, roundedCorner (x + 2.0f * u + gap, b, u - gap, false, false));

        // m and o are the middles of the two rows, and n, p and q those of the three columns. With
        // x = 0, width 90 and gap 2, n = 45, p = 14.2 and q = 75.8, close to the middles of the
        // strips at 0 to 28 and 62 to 90.
        const auto m = t + e / 2.0f, o = b + e / 2.0f;
        const auto n = x + 1.5f * u, p = x + 0.5f * u - 0.4f * gap, q = x + 2.5f * u + 0.4f * gap;
        constexpr float iconLine = 1.6f;
        g.setColour (juce::Colour (Palette::greyE6));
        // A ring means the handle edits sibilants, a disc that it edits the amplitude. It asks the
        // same method as the tooltip, so the two agree.
        if (editsSibilants())
            g.drawEllipse (n - 3.25f, o - 3.25f, 6.5f, 6.5f, 1.8f);
        else
            g.fillEllipse (n - 3.5f, o - 3.5f, 7.0f, 7.0f);
        g.drawLine (n - 5.0f, m, n + 5.0f, m, iconLine);
        g.drawLine (p - 4.0f, m + 3.0f, p + 4.0f, m - 3.0f, iconLine);
        g.drawLine (q - 4.5f, m - 3.0f, q + 4.5f, m + 3.0f, iconLine);
        g.drawLine (p, o - 4.0f, p, o + 4.0f, iconLine);
        g.drawLine (q - 4.5f, o - 2.0f, q + 4.5f, o - 2.0f, iconLine);
        g.drawLine (q - 4.5f, o + 2.0f, q + 4.5f, o + 2.0f, iconLine);
    }

    const auto [preview, cycle] = buttonRects (r, compact);
    for (const auto& [handle, button] : { std::pair<int, juce::Rectangle<float>> { previewSoundHandle, preview },
                                          std::pair<int, juce::Rectangle<float>> { autoCycleHandle, cycle } })
    {
        // buttonRects leaves a rectangle empty for a button this host does not get.
        if (button.isEmpty())
            continue;

        constexpr float corner = 5.0f;
        g.setColour (fill (handle));
        g.fillRoundedRectangle (button, corner);
        g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey25AlphaA6)));
        g.drawRoundedRectangle (button, corner, 1.0f);
        g.setColour (juce::Colour (Palette::greyE6));
        if (handle == previewSoundHandle)
            drawArcIcon (g, button.getX() + 5.0f, button.getY() + 5.5f);
        else
            drawArcArrowIcon (g, button.getCentreX(), button.getCentreY());
    }
}

void TrackPanel::paintValueReadout (juce::Graphics& g, int item, bool raised)
{
    tellPainted (PaintLayer::valueReadout, raised, item);
    // An item outside the list yields an empty rectangle, for which nothing is drawn. The
    // temporary note, -1, has its own rectangle and gets its box even when that is empty.
    const auto rect = item == -1 ? temporaryNoteRect
                    : item >= 0 && static_cast<size_t> (item) < itemRects.size() ? itemRects[static_cast<size_t> (item)]
                                                                                 : juce::Rectangle<int>();
    if (rect.isEmpty() && item != -1)
        return;

    constexpr int shortText = 10;
    // "+27 cent" has 8 characters and fits the narrow box; "No Sibilants" has 12 and needs the
    // wide one.
    const auto width = readoutText.length() <= shortText ? 64.0f : 82.0f;
    constexpr float height = 22.0f, above = 30.5f, raise = 18.0f, corner = 8.0f;
    // Centred over the note. For a note at x = 100, y = 300 and 40 wide, the narrow box starts at
    // x = 88 and y = 269.5, which leaves 8.5 pixels between box and note. Raised, it starts at
    // 251.5.
    const juce::Rectangle<float> box (rect.getX() + rect.getWidth() / 2.0f - width / 2.0f,
                                      rect.getY() - above - (raised ? raise : 0.0f), width, height);

    g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey24AlphaE6)));
    g.fillRoundedRectangle (box, corner);
    g.setColour (juce::Colour (Palette::greyD7));
    g.setFont (readoutFont);
    g.drawText (readoutText, box, juce::Justification::centred, true);
}
