// The track panel's edit modes, display and timing-marker lists, the refresh after model changes,
// the scale and the small view-state setters.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/EngineGeometry.h"
#include "model/SaturatingInt.h"
#include "model/ScaleDefinition.h"
#include "model/Semitones.h"
#include "model/SourceData.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/AutoPitchCorrectPanel.h"

#include <cmath>
#include <limits>

// Switches the edit mode and view settings, and keeps the lists that painting and hit testing work
// from. The item lists are parallel and share one index, as are the timing-marker lists;
// rebuildDisplayLists fills them from the model through pushDisplayItem and noteRect, while
// updateItemRect corrects a single note in place. Indices such as hoveredItem point into these
// lists and lose their meaning when they are rebuilt. refreshAfterModelChange brings zoom,
// selection and current clip back in line with the model, and changes of scale or view mark the
// overview dirty before they notify listeners.
void TrackPanel::setEditMode (int mode, bool temporary)
{
    // Unfinished work belongs to the mode it began in, so it is cancelled while editMode still
    // holds that mode.
    cancelVisibleAutoPitchCorrection();
    cancelPendingEdit();

    editMode = mode;
    temporaryMode = temporary;
    // These are indices, with -1 for none; what was hovered or dragged in the old mode must not
    // carry over.
    hoveredItem = hoveredBoundary = hoveredTimingMarker = hoveredHandle = draggedHandle = -1;
    temporaryNoteActive = false;

    layoutEditControlBar();
    layoutHarmonizerControlBar();
    overtoneMagSlider.setVisible (mode == overtoneMode);
    autoPitchCorrectButton.setVisible (mode == pitchAmplitudeMode);

    // The drawing, temporary-note, overtone and harmony tools do not work on a note selection.
    if (mode == pitchDrawingMode || mode == temporaryNoteMode || mode == overtoneMode || mode == harmonyMode)
        selection.deselectAll();

    setTooltip ("");
    layoutOverlayControls();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    updateMouseCursor();
    repaint();

    // Comes last, so the handler sees the finished state. Calling a local copy keeps the callable
    // alive even if the handler replaces the member meanwhile.
    if (auto changed = onModeOrViewChanged)
        changed();
}

void TrackPanel::setViewStyle (bool showPitchTrack, bool relativeToNote)
{
    pitchTrackView = showPitchTrack;
    colourRelativeToNote = relativeToNote;

    // curveColourValue reads the deviation weights, so they are updated after the flags are set
    // and before the next paint.
    if (model != nullptr)
        for (const auto& [id, source] : model->getSources())
            source->updateDeviationWeights (-1, -1);

    repaint();
    overviewDirty = true;
    viewChangedBroadcaster.sendChangeMessage();

    if (auto changed = onModeOrViewChanged)
        changed();
}

//==============================================================================
juce::Rectangle<int> TrackPanel::noteRect (int clipId, const Note& note, const DocumentModel* document,
                                           std::pair<int, int> frameRange) const
{
    const auto* doc = document != nullptr ? document : model;
    const auto* clip = doc != nullptr ? doc->findClip (clipId) : nullptr;
    const auto* source = clip != nullptr ? clip->source() : nullptr;

    if (source == nullptr)
        return {};

    // A negative first frame in frameRange means the note's own frames; otherwise the rectangle
    // covers just the given part, as for a note cut off by its clip.
    const auto b = frameRange.first >= 0 ? frameRange.first : note.firstFrame;
    const auto c = frameRange.first >= 0 ? frameRange.second : note.endFrame;

    // Pixel figures go through saturatingInt: a damaged project can hold any time, level or pitch.
    const auto w = std::max (1, saturatingRound ((clip->timeAtFrame (c) - clip->timeAtFrame (b)) * pxPerSecond));

    // Levels above mostAmplitude (far above any voice) are drawn at it.
    constexpr float leastAmplitude = 0.01f, amplitudeMargin = 0.01f, mostAmplitude = 20.0f;
    // The running value is also the lower bound of the clamp below, which makes the loop a
    // maximum: levels 0.005, 0.3 and 0.2 give 0.01, 0.3 and 0.3.
    auto amplitude = leastAmplitude;
    const auto frames = static_cast<int> (std::min (source->loudness.size(), source->gain.size()));

    for (auto frame = std::max (0, b); frame < std::min (c, frames); ++frame)
    {
        const auto level = source->loudness[static_cast<size_t> (frame)] * source->gain[static_cast<size_t> (frame)];
        // A NaN would pass through std::clamp and stay in the result, so non-finite levels are
        // skipped.
        if (std::isfinite (level))
            amplitude = std::clamp (level, amplitude, mostAmplitude);
    }

    // With amplitude 0.2 and amplitudeScale 70, 0.21 * 140 is 29.4, which rounds up to 30 and
    // gives a height of 31.
    const auto h = std::max (1, saturatingInt (std::ceil ((amplitude + amplitudeMargin) * 2.0f * amplitudeScale)) + 1);
    // Before half the height is taken off, this is the same formula as curveY, so the rectangle is
    // centred on the height where its pitch is drawn.
    const auto y = saturatingRound (static_cast<float> (getHeight()) - (note.pitch - lowNote + 0.5f) * pxPerSemitone - h / 2.0f);
    const auto x = saturatingRound (clip->timeAtFrame (b) * pxPerSecond);
    return { x, y, w, h };
}

// Appends one entry to every item list and every marker list; a list left out here would shift all
// later indices. The marker stands at the note's end.
void TrackPanel::pushDisplayItem (const Clip& clip, int clipId, int noteIndex, const Note& note, std::pair<int, int> frames)
{
    const auto item = static_cast<int> (itemRects.size());
    itemRects.push_back (noteRect (clipId, note, model, frames));
    itemSourceIds.push_back (clip.sourceId);
    itemNoteIndices.push_back (noteIndex);
    itemClipIds.push_back (clipId);
    itemFrameRanges.push_back (frames);

    const auto lastFrame = clip.effectiveLastFrame();
    // A time of -1 marks a note that ends beyond the clip and so has no marker position in it. A
    // note ending exactly on the last frame keeps its marker.
    timingMarkerTimes.push_back (note.endFrame > lastFrame ? -1.0f : clip.timeAtFrame (note.endFrame));
    timingMarkerSourceIds.push_back (clip.sourceId);
    timingMarkerNoteIndices.push_back (noteIndex);
    timingMarkerClipIds.push_back (clipId);
    timingMarkerItems.push_back (item);

    // One hidden frame makes the whole note inactive, and displayItemAtX then passes over it.
    const auto inactive = clip.hidesAnyOf (note.firstFrame, note.endFrame);
    itemInactive.push_back (inactive);
    timingMarkerInactive.push_back (inactive);

    itemIndexByNote[clipId].push_back (item);
    clipTimingMarkers[clipId].push_back (static_cast<int> (timingMarkerTimes.size()) - 1);
}

// Must run after clips, notes or hidden ranges change, since item and marker indices are positions
// in these lists. Without a model the lists stay empty.
void TrackPanel::rebuildDisplayLists()
{
    itemRects.clear();
    itemSourceIds.clear();
    itemNoteIndices.clear();
    itemClipIds.clear();
    itemFrameRanges.clear();
    itemInactive.clear();
    itemIndexByNote.clear();
    timingMarkerTimes.clear();
    timingMarkerSourceIds.clear();
    timingMarkerNoteIndices.clear();
    timingMarkerClipIds.clear();
    timingMarkerItems.clear();
    timingMarkerInactive.clear();
    clipTimingMarkers.clear();

    if (model != nullptr)
    {
        for (const auto& [clipId, clip] : model->getClips())
        {
            const auto* source = clip->source();
            const auto first = clip->firstFrame;
            const auto last = clip->effectiveLastFrame();

            // The clip-start marker gets its bit now, so that every marker has one even when the
            // clip shows no note; the first displayed note overwrites it with its own.
            const auto startMarker = timingMarkerTimes.size();
            timingMarkerTimes.push_back (static_cast<float> (clip->contentStart()));
            timingMarkerSourceIds.push_back (clip->sourceId);
            timingMarkerNoteIndices.push_back (-1);
            timingMarkerClipIds.push_back (clipId);
            // The start marker refers to the item pushed next, which is the clip's first displayed
            // note if it has one.
            timingMarkerItems.push_back (static_cast<int> (itemRects.size()));
            timingMarkerInactive.push_back (false);
            clipTimingMarkers[clipId].push_back (static_cast<int> (startMarker));
            // Taking the reference creates the clip's entry even when it has no notes.
            // pushDisplayItem appends to this same list.
            auto& noteItems = itemIndexByNote[clipId];
            auto firstShown = true;

            const auto noteCount = source != nullptr ? source->notes.size() : size_t (0);
            for (size_t k = 0; k < noteCount; ++k)
            {
                const auto& note = source->notes[k];
                const std::pair<int, int> frames { std::max (note.firstFrame, first), std::min (note.endFrame, last) };

                // Undisplayed notes get -1 so that both lists can be indexed by note. If the first
                // clip shows frames 100 to 200 and its notes span 0-90, 90-150 and 210-300, the
                // items are -1, 0, -1 and the markers 0, -1, 1, -1, led by the start marker.
                if (frames.first >= frames.second)
                {
                    noteItems.push_back (-1);
                    clipTimingMarkers[clipId].push_back (-1);
                    continue;
                }

                pushDisplayItem (*clip, clipId, static_cast<int> (k), note, frames);

                if (firstShown)
                    timingMarkerInactive[startMarker] = itemInactive.back();
                firstShown = false;
            }
        }
    }

    // The hovered index may now be past the end; if it still fits, its handles are laid out again
    // from the new rectangles.
    if (hoveredItem >= static_cast<int> (itemRects.size()))
        hoveredItem = -1;
    else if (hoveredItem >= 0)
        relayHoveredHandles();

    overviewDirty = true;
    viewChangedBroadcaster.sendChangeMessage();
}

// Cheaper than a rebuild while one note changes, but it adds and removes no items and leaves the
// inactive flags alone. A note that enters or leaves a clip's range needs rebuildDisplayLists.
void TrackPanel::updateItemRect (int index)
{
    if (index < 0 || static_cast<size_t> (index) >= itemRects.size() || model == nullptr)
        return;

    const auto sourceId = itemSourceIds[static_cast<size_t> (index)];
    const auto noteIndex = itemNoteIndices[static_cast<size_t> (index)];
    const auto* source = model->findSource (sourceId);

    if (source == nullptr || noteIndex < 0 || static_cast<size_t> (noteIndex) >= source->notes.size())
        return;

    const auto& note = source->notes[static_cast<size_t> (noteIndex)];

    // Every clip that shows the note gets its item and its marker recomputed.
    for (auto& [clipId, items] : itemIndexByNote)
    {
        const auto* clip = model->findClip (clipId);
        if (clip == nullptr || clip->sourceId != sourceId || static_cast<size_t> (noteIndex) >= items.size())
            continue;

        const auto item = items[static_cast<size_t> (noteIndex)];
        if (item < 0)
            continue;

        const std::pair<int, int> frames { std::max (note.firstFrame, clip->firstFrame),
                                           std::min (note.endFrame, clip->effectiveLastFrame()) };
        itemFrameRanges[static_cast<size_t> (item)] = frames;
        itemRects[static_cast<size_t> (item)] = noteRect (clipId, note, model, frames);

        // The offset of 1 skips the clip-start marker in slot 0, so note 3 has its marker in slot
        // 4.
        const auto marker = clipTimingMarkers[clipId][static_cast<size_t> (noteIndex) + 1];
        if (marker >= 0)
            timingMarkerTimes[static_cast<size_t> (marker)] = note.endFrame > clip->effectiveLastFrame() ? -1.0f
                                                                                                           : clip->timeAtFrame (note.endFrame);
    }

    // The handles were placed around the old rectangle, so they are dropped even when nothing is
    // hovered.
    handleRects.clear();
    if (hoveredItem >= 0 && static_cast<size_t> (hoveredItem) < itemRects.size())
        relayHoveredHandles();
}

// Callers first make sure that hoveredItem is a valid index into itemRects.
void TrackPanel::relayHoveredHandles()
{
    updateHoverRect();
    layoutNoteHandles (editMode == timingMode || editMode == notesPlusMinusMode);
}

// Turns a pixel region into the frames and semitones to paint. Without a clip or source, the
// pixel, note and step values are still set, but the frame range keeps its defaults.
TrackPanel::ClipFrameWindow TrackPanel::frameRangeForClip (int clipId, juce::Rectangle<int> clipRegion,
                                                           const DocumentModel* document) const
{
    ClipFrameWindow window;
    const auto* doc = document != nullptr ? document : model;
    const auto* clip = doc != nullptr ? doc->findClip (clipId) : nullptr;
    const auto* source = clip != nullptr ? clip->source() : nullptr;

    constexpr auto framesPerSecond = float (EngineGeometry::defaultSampleRate / EngineGeometry::hopSize);
    // Whole frames per pixel, at least 1: at 100 frames and 30 pixels per second the step would be
    // 3.
    window.step = std::max (1, saturatingInt (std::floor (framesPerSecond / pxPerSecond)));
    // Widens the region by 4 pixels on each side, so that lines crossing its edge are included: x
    // 100 with width 50 becomes 96 to 154.
    window.x0 = std::max (0, clipRegion.getX() - 4);
    window.x1 = std::min (getWidth(), clipRegion.getWidth() + window.x0 + 8);

    // With highNote 84, 20 pixels per semitone, y 100 and height 200, the top is 78 and the bottom
    // 67. Both are clamped only after the bottom is derived, so limiting the top does not move the
    // bottom.
    window.topNote = highNote - saturatingInt (std::floor (clipRegion.getY() / pxPerSemitone)) - 1;
    window.bottomNote = window.topNote - saturatingInt (std::floor (clipRegion.getHeight() / pxPerSemitone)) - 1;
    window.topNote = juce::jlimit (lowNote, highNote, window.topNote);
    window.bottomNote = juce::jlimit (lowNote, highNote, window.bottomNote);

    if (source == nullptr)
        return window;

    // Rounding down to a multiple of step keeps the thinned frames fixed while scrolling: 1002
    // with step 4 becomes 1000. forEachCurveRun relies on this.
    auto first = clip->frameAtTime (window.x0 / pxPerSecond) - 1;
    first = std::max (0, first - first % window.step);
    window.firstFrame = first;
    window.lastFrame = std::min (clip->frameAtTime (window.x1 / pxPerSecond) + 1, source->frameCount() - 1);
    return window;
}

// Only x counts, and both edges belong to the item. Where two items touch or overlap, the one
// earlier in the list wins; -1 means none.
int TrackPanel::displayItemAtX (int x) const
{
    for (size_t i = 0; i < itemRects.size(); ++i)
    {
        const auto& r = itemRects[i];
        if (! itemInactive[i] && r.getX() <= x && x <= r.getX() + std::max (0, r.getWidth()))
            return static_cast<int> (i);
    }

    return -1;
}

// If no note qualifies, the first value is the largest float and exceeds the second, so a caller
// must test for that before using the range.
std::pair<float, float> TrackPanel::getNotePitchRange() const
{
    auto lo = std::numeric_limits<float>::max();
    auto hi = std::numeric_limits<float>::min();

    if (model == nullptr)
        return { lo, hi };

    for (size_t i = 0; i < itemRects.size(); ++i)
    {
        const auto* source = model->findSource (itemSourceIds[i]);
        const auto k = static_cast<size_t> (itemNoteIndices[i]);
        if (source == nullptr || k >= source->notes.size() || k >= source->segments.size())
            continue;

        const auto& segment = source->segments[k];
        auto voiced = false;
        // A note counts once a single voiced frame is found between the end of its attack and the
        // start of its release.
        for (auto frame = std::max (0, segment.attackEnd);
             frame < segment.releaseStart && static_cast<size_t> (frame) < source->voiced.size() && ! voiced; ++frame)
            voiced = source->voiced[static_cast<size_t> (frame)];

        if (voiced)
        {
            lo = std::min (lo, source->notes[k].pitch);
            hi = std::max (hi, source->notes[k].pitch);
        }
    }

    return { lo, hi };
}

//==============================================================================
void TrackPanel::refreshAfterModelChange (bool keepZoom, bool autoAmplitudeZoom, bool keepSelection)
{
    // Runs before the lists and indices that an unfinished edit may refer to are replaced.
    cancelPendingEdit();
    const auto oldX = getX();
    const auto oldPxPerSecond = pxPerSecond;

    if (model != nullptr)
        gridSettings.tempo = model->getTempo();
    updateDocumentLength();

    minPxPerSecond = leastPxPerSecond();
    pxPerSecond = std::max (pxPerSecond, minPxPerSecond);

    if (keepZoom)
    {
        // Inverts a square law between slider and zoom: with limits 10 and 410, 110 pixels per
        // second gives sqrt(0.25) * 1000 = 500. If the old zoom is below the new minimum the root
        // is NaN, both comparisons fail and the slider stays put.
        const auto value = std::sqrt ((oldPxPerSecond - minPxPerSecond) / (maxPxPerSecond - minPxPerSecond)) * 1000.0;
        if (value >= horizontalZoomSlider.getMinimum() && value <= horizontalZoomSlider.getMaximum())
            horizontalZoomSlider.setValue (value, juce::dontSendNotification);
        setTopLeftPosition (oldX, getY());
    }

    applyZoomSliders (true);

    // The fit measures itemRects, so the sliders have to be applied first.
    if (autoAmplitudeZoom)
        fitAmplitudeZoomOnce();

    hoveredItem = hoveredBoundary = lastKeyPreviewItem = -1;
    if (! keepSelection)
        selection.deselectAll();

    validateCurrentClip();
    viewOrderButton.setVisible (model != nullptr && ! model->getOverlapClipSets().empty());
    repaint();
}

// The done flag is set only after a successful fit, so a document with no items, or none tall
// enough, leaves the fit to a later call.
void TrackPanel::fitAmplitudeZoomOnce()
{
    if (amplitudeAutoZoomDone || itemRects.empty())
        return;

    constexpr int tallEnough = 5;
    double sum = 0.0;
    int count = 0;

    for (const auto& r : itemRects)
        if (r.getHeight() > tallEnough)
        {
            sum += r.getHeight();
            ++count;
        }

    if (count == 0)
        return;

    constexpr double targetRowShare = 0.75;
    // Scales the slider so that the mean height becomes three quarters of a semitone row: at 20
    // pixels per semitone and a mean of 30, a value of 400 becomes 200.
    amplitudeZoomSlider.setValue (amplitudeZoomSlider.getValue() * targetRowShare * pxPerSemitone / (sum / count),
                                  juce::dontSendNotification);
    // The slider was set without a notification, so the new value has to be applied here.
    applyZoomSliders (false);
    amplitudeAutoZoomDone = true;
}

// Falls back to the first clip of the map. With no clips the old id remains, so lookups of
// currentClipId can still return null.
void TrackPanel::validateCurrentClip()
{
    if (model != nullptr && model->findClip (currentClipId) == nullptr && ! model->getClips().empty())
        currentClipId = model->getClips().begin()->first;
}

void TrackPanel::clearNoteSelection()
{
    selection.deselectAll();
}

//==============================================================================
std::set<int> TrackPanel::scaleNotesInRange (int key, int scale, int low, int high)
{
    std::set<int> notes;
    // The scale is a set of pitch classes, repeated here in each octave of the inclusive range: if
    // 60 belongs to it, so does 72. A low above high gives an empty set.
    const auto classes = scaleNoteSet (key, scale);

    for (auto n = low; n <= high; ++n)
        if (classes.count (pitchClassOf (n)) > 0)
            notes.insert (n);

    return notes;
}

void TrackPanel::setScale (int key, int scale)
{
    // A negative key or scale means no scale; curveColourValue then falls back to the deviation
    // weights.
    if (key < 0 || scale < 0)
        scaleNotes.clear();
    else
        scaleNotes = scaleNotesInRange (key, scale, lowNote, highNote);

    // Synchronous, so its listeners run before the next line and need scaleNotes to be complete
    // already.
    noteBarChangeBroadcaster.sendSynchronousChangeMessage();
    overviewDirty = true;
    viewChangedBroadcaster.sendChangeMessage();
    referenceImageCache.clear();
    if (autoPitchCorrectPanelShowing())
        autoPitchCorrectPanel->updateSnapToScaleText();
    repaint();
}

void TrackPanel::setScaleDisplay (bool showColours)
{
    scaleDisplay = showColours ? 1 : 0;
    // Dropped so that the reference images are made again under the new display setting.
    referenceImageCache.clear();
    repaint();
    overviewDirty = true;
    viewChangedBroadcaster.sendChangeMessage();

    if (auto changed = onModeOrViewChanged)
        changed();
}

float TrackPanel::scaleColourFactor (float pitch) const
{
    constexpr float inScale = 0.1f, outOfScale = 0.9f;
    // The pitch is judged by its nearest semitone: if 60 is in the scale and 61 is not, 60.4 gives
    // 0.1 and 60.6 gives 0.9. Pitches beyond lowNote and highNote count as out of scale, because
    // setScale stores no notes there.
    return scaleNotes.count (juce::roundToInt (pitch)) > 0 ? inScale : outOfScale;
}

void TrackPanel::setReferenceToFront (bool toFront)
{
    // An unchanged value returns early and spares a repaint of the whole panel.
    if (toFront == referenceToFront)
        return;
    referenceToFront = toFront;
    repaint();
}

void TrackPanel::setMidiNotesToFront (bool toFront)
{
    if (toFront == midiNotesToFront)
        return;
    midiNotesToFront = toFront;
    repaint();
}

void TrackPanel::setHoverTime (float seconds)
{
    hoverTime = seconds;
    repaint();
}
