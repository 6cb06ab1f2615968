// The track panel's paint order and the layers it draws itself: notes with their selection
// backdrop and frame, the view edge, play cursor, pen circle, harmony strip and info image.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/NoteImageRequest.h"

#include <cmath>

void TrackPanel::paint (juce::Graphics& g)
{
    paintBackground (g);
    paintClipAreas (g);

    switch (editMode)
    {
        case pitchAmplitudeMode: paintLayersNoteMode (g); break;
        case timingMode:
            paintSharedNoteSequence (g, true, true);
            paintTimingGrid (g);
            paintTimingMarkerHandle (g);
            if (hoveredItem >= 0 && draggedHandle < 0 && hoveredTimingMarker < 0)
                paintNoteHandles (g, true);
            break;
        case pitchDrawingMode:
        {
            paintSharedNoteSequence (g, false, true);
            paintDrawingPoints (g);
            const auto insideDocument = documentLength - documentEndMargin >= mousePos.x / pxPerSecond;
            if (hoveredDrawingPoint < 0 && insideDocument && mousePos.x >= 0)
            {
                const auto d = pitchTrackView ? 13.0f : 11.0f;
                g.setColour (juce::Colour (Palette::greyFA));
                g.drawEllipse ((float) mousePos.x - d + 1.0f, (float) mousePos.y - d + 1.0f, d, d, pitchTrackView ? 1.8f : 1.6f);
            }
            break;
        }
        case temporaryNoteMode: paintLayersTemporaryNote (g); break;
        case notesPlusMinusMode:
            paintSharedNoteSequence (g, true, true);
            paintNotesPlusMinus (g);
            if (hoveredItem >= 0 && draggedHandle < 0 && hoveredBoundary < 0)
                paintNoteHandles (g, true);
            break;
        case harmonyMode: paintLayersHarmony (g); break;
        default: break;   // the overtone mode has no layers of its own
    }

    paintViewEdgeAndCursor (g);

    if (showsTrackName())
        paintTrackName (g);

    if (! quickHelpEntries.empty())
        paintQuickHelp (g);

    paintInfoImage (g);
}

void TrackPanel::paintSharedNoteSequence (juce::Graphics& g, bool withSelection, bool withEnvelope)
{
    if (withEnvelope)
        paintAmplitudeEnvelope (g);

    paintMidiReference (g, false);
    if (! referenceToFront)
        paintReferenceTracks (g, false);
    if (withSelection)
        paintSelectionBackdrop (g);
    paintNoteImages (g);
    if (withSelection)
        paintSelectionFrame (g);
    if (referenceToFront)
        paintReferenceTracks (g, true);
    if (midiNotesToFront)
        paintMidiReference (g, true);
    paintPitchCurves (g);
}

void TrackPanel::paintLayersNoteMode (juce::Graphics& g)
{
    const auto amplitudeDragged = draggedHandle == amplitudeHandle;

    // While the amplitude is dragged its envelope is the thing edited, so it goes on top.
    paintSharedNoteSequence (g, true, ! amplitudeDragged);

    if (showFormants || draggedHandle == formantsHandle)
        paintFormants (g);
    if (amplitudeDragged)
        paintAmplitudeEnvelope (g);
    if (hoveredItem >= 0 && draggedHandle < 0)
        paintNoteHandles (g, false);

    if (draggedHandle >= 0)
        paintValueReadout (g, draggedItem, false);
    else if (hoveredHandle == finePitchHandle)
        paintValueReadout (g, hoveredItem, true);
}

void TrackPanel::paintLayersTemporaryNote (juce::Graphics& g)
{
    const auto amplitudeDragged = draggedHandle == amplitudeHandle;

    if (! amplitudeDragged)
        paintAmplitudeEnvelope (g);

    paintMidiReference (g, false);
    if (! referenceToFront)
        paintReferenceTracks (g, false);
    paintNoteImages (g);
    paintPressedNote (g);
    if (referenceToFront)
        paintReferenceTracks (g, true);
    if (midiNotesToFront)
        paintMidiReference (g, true);
    paintPitchCurves (g);

    if (showFormants || draggedHandle == formantsHandle)
        paintFormants (g);
    if (amplitudeDragged)
        paintAmplitudeEnvelope (g);
    if (temporaryNoteActive && draggedHandle < 0)
        paintNoteHandles (g, false);

    if (draggedHandle >= 0)
        paintValueReadout (g, -1, false);
    else if (hoveredHandle == finePitchHandle)
        paintValueReadout (g, -1, true);
}

void TrackPanel::paintLayersHarmony (juce::Graphics& g)
{
    paintAmplitudeEnvelope (g);
    paintMidiReference (g, false);
    if (! referenceToFront)
        paintReferenceTracks (g, false);
    paintNoteImages (g);
    if (referenceToFront)
        paintReferenceTracks (g, true);
    if (midiNotesToFront)
        paintMidiReference (g, true);
    paintPitchCurves (g);

    const auto top = (float) -getY();
    constexpr float stripHeight = 20.0f, rangeTop = 5.0f, rangeHeight = 10.0f;
    g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (Palette::grey28AlphaBF)));
    g.fillRect (0.0f, top, (float) getWidth(), stripHeight);
    g.drawRect (0.0f, top, (float) getWidth(), stripHeight, 1.0f);

    if (model == nullptr)
        return;

    const auto& rows = model->getWorkingHarmonyTimelines();
    if (harmonyTimelineRow < 0 || static_cast<size_t> (harmonyTimelineRow) >= rows.size())
        return;

    g.setColour (harmonyTimelineColour.withAlpha (static_cast<juce::uint8> (0x99)));
    for (const auto& range : rows[static_cast<size_t> (harmonyTimelineRow)])
        g.fillRect ((float) range.start * pxPerSecond, top + rangeTop, (float) (range.end - range.start) * pxPerSecond, rangeHeight);
}

void TrackPanel::paintViewEdgeAndCursor (juce::Graphics& g)
{
    const auto viewRight = (float) (viewWidth() - getX());
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey28)));
    g.drawLine (viewRight, 0.0f, viewRight, (float) getHeight(), 1.8f);

    paintHoverTime (g);

    if (recordingDisplay)
        paintTransferLevel (g);
    if (owner != nullptr && owner->getSession().previewActive.load())
        paintPreviewCursor (g);

    if (! std::isnan (playPosition))
    {
        const auto x = std::floor (playPosition * pxPerSecond) + 0.5f;
        const auto top = (float) -getY();
        g.setColour (juce::Colour (Palette::greyC8));
        g.drawLine (x, top, x, top + (float) viewHeight(), 1.0f);
    }
}

void TrackPanel::paintInfoImage (juce::Graphics& g)
{
    if (! infoImage.isValid() || infoImage.getWidth() < 1)
        return;

    const auto w = infoImage.getWidth(), h = infoImage.getHeight();
    const juce::Rectangle<int> area (viewWidth() / 2 - w / 4 - getX() - 10, viewHeight() / 2 - h / 4 - getY(), w / 2, h / 2);

    if (g.getClipBounds().intersects (area))
        g.drawImage (infoImage, area.toFloat());
}

//==============================================================================
void TrackPanel::paintSelectionBackdrop (juce::Graphics& g)
{
    tellPainted (PaintLayer::selectionBackdrop);
    if (draggedHandle == amplitudeHandle)
        return;

    g.setColour (juce::Colour (Palette::grey5FAlphaCC));
    for (auto index : selection)
        if (index >= 0 && static_cast<size_t> (index) < itemRects.size())
        {
            const auto r = itemRects[static_cast<size_t> (index)].toFloat();
            g.fillRoundedRectangle (r.getX() - 0.5f, r.getY() - 0.5f, r.getWidth() - 1.0f, r.getHeight(), 3.0f);
        }
}

void TrackPanel::paintSelectionFrame (juce::Graphics& g)
{
    tellPainted (PaintLayer::selectionFrame);
    if (draggedHandle == amplitudeHandle)
        return;

    g.setColour (juce::Colour (Palette::greyF0AlphaE6));
    for (auto index : selection)
    {
        if (index < 0 || static_cast<size_t> (index) >= itemRects.size())
            continue;

        const auto i = static_cast<size_t> (index);
        const auto r = itemRects[i].toFloat();
        juce::Rectangle<float> frame (r.getX() - 0.5f, r.getY() - 0.5f, r.getWidth() - 1.0f, r.getHeight());

        if (editMode == timingMode)
        {
            frame = r;
            const auto& markers = clipTimingMarkers[itemClipIds[i]];
            const auto k = static_cast<size_t> (itemNoteIndices[i]);
            const auto d = k < markers.size() ? markers[k] : -1;

            if (d >= 0 && static_cast<size_t> (d) + 1 < timingMarkerTimes.size())
            {
                const auto start = timingMarkerTimes[static_cast<size_t> (d)];
                const auto end = timingMarkerTimes[static_cast<size_t> (d) + 1];
                if (start >= 0.0f && end >= 0.0f)
                    frame = { start * pxPerSecond - 1.5f, r.getY() - 0.5f, (end - start) * pxPerSecond, r.getHeight() };
            }
        }

        g.drawRoundedRectangle (frame, 5.0f, 1.0f);
    }
}

void TrackPanel::paintNoteItem (juce::Graphics& g, int index, juce::Rectangle<int> clipBounds)
{
    const auto i = static_cast<size_t> (index);
    const auto& rect = itemRects[i];
    const auto* source = model->findSource (itemSourceIds[i]);
    const auto k = static_cast<size_t> (itemNoteIndices[i]);

    if (source == nullptr || k >= source->notes.size() || rect.getWidth() <= 0 || rect.getHeight() <= 0
        || ! rect.intersects (clipBounds))
        return;

    NoteImageRequest request;
    request.panel = this;
    request.clipId = itemClipIds[i];
    request.note = source->notes[k];
    request.frameRange = itemFrameRanges[i];
    request.rect = rect;
    request.pitchTrackView = pitchTrackView;
    request.inactive = itemInactive[i];
    request.window = frameRangeForClip (itemClipIds[i], clipBounds, model);
    request.pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    const auto image = renderNoteImage (request);
    if (! image.isValid() || clipBounds.isEmpty())
        return;

    g.drawImageTransformed (image, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                       .getTransformToFit (image.getBounds().toFloat(), rect.toFloat()));
}

void TrackPanel::paintNoteImages (juce::Graphics& g)
{
    tellPainted (PaintLayer::noteImages);
    if (model == nullptr)
        return;

    g.setColour (juce::Colours::white);
    const auto clipBounds = g.getClipBounds();

    // Hidden notes first, so that every visible one lies above them.
    for (const auto inactivePass : { true, false })
        for (size_t i = 0; i < itemRects.size(); ++i)
            if (itemInactive[i] == inactivePass && static_cast<int> (i) != hoveredItem)
                paintNoteItem (g, static_cast<int> (i), clipBounds);

    if (hoveredItem < 0 || static_cast<size_t> (hoveredItem) >= itemRects.size())
        return;

    if (editMode == pitchAmplitudeMode && draggedHandle < 0)
    {
        constexpr float hoverCorner = 16.0f;
        constexpr juce::uint8 hoverAlpha = 0x66;
        g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey28)).withAlpha (hoverAlpha));
        g.fillRoundedRectangle (hoverRect.toFloat(), hoverCorner);
        g.setColour (juce::Colours::white);
    }

    paintNoteItem (g, hoveredItem, clipBounds);
}
