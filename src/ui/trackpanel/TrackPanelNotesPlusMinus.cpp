// The track panel's notes +/- mode: a click near the boundary of two neighbouring notes merges
// them, a click on a note or near the pitch curve splits it at the press, both previewed as the
// notes' amplitude shapes.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/Palette.h"

#include <cmath>

namespace
{
    constexpr int curveFrameReach = 8;
    constexpr float curveDistance = 8.0f;
    constexpr float boundaryDistance = 10.0f;

    bool isButtonHandle (int handle) { return handle == TrackPanel::previewSoundHandle || handle == TrackPanel::autoCycleHandle; }

    /** The vertical span of a boundary between two notes: from above the upper to below the lower. */
    juce::Range<float> boundarySpan (juce::Rectangle<int> a, juce::Rectangle<int> b, float half)
    {
        if (b.getY() > a.getY())
            return { a.getY() - half, b.getY() + a.getHeight() + half };
        return { b.getY() - half, a.getY() + b.getHeight() + half };
    }
}

//==============================================================================
int TrackPanel::nextItemOfSameClip (int item) const
{
    if (item < 0 || static_cast<size_t> (item) >= itemRects.size())
        return -1;

    const auto found = itemIndexByNote.find (itemClipIds[static_cast<size_t> (item)]);
    const auto next = static_cast<size_t> (itemNoteIndices[static_cast<size_t> (item)]) + 1;
    if (found == itemIndexByNote.end() || next >= found->second.size())
        return -1;

    const auto nextItem = found->second[next];
    return nextItem >= 0 && ! itemInactive[static_cast<size_t> (nextItem)] ? nextItem : -1;
}

void TrackPanel::hoverNoteBoundary (const juce::MouseEvent& e)
{
    updateHoveredItem (e, false);
    itemAtMouseX = displayItemAtX (e.x);
    mouseNearCurve = false;

    const auto clipId = model != nullptr ? model->clipAtTime (e.position.x / pxPerSecond) : -1;
    const auto* clip = model != nullptr ? model->findClip (clipId) : nullptr;
    if (const auto* source = clip != nullptr ? clip->source() : nullptr)
    {
        const auto f = clip->frameAtTime (e.position.x / pxPerSecond);
        for (auto i = std::max (0, f - curveFrameReach); i <= std::min (source->frameCount() - 1, f + curveFrameReach); ++i)
        {
            const juce::Point<float> point (xOfTime (clip->timeAtFrame (i)),
                                            static_cast<float> (getHeight()) - (source->pitch[static_cast<size_t> (i)] - lowNote + 0.5f) * pxPerSemitone);
            if (point.isFinite() && point.getDistanceFrom (e.position) < curveDistance)
                mouseNearCurve = true;
        }
    }

    mergeBoundary = -1;
    if (hoveredHandle < 0)
    {
        const auto half = pxPerSemitone * 0.5f;
        for (size_t i = 0; i + 1 < itemRects.size(); ++i)
        {
            if (itemInactive[i] || std::abs (static_cast<float> (itemRects[i].getRight()) - e.position.x) > boundaryDistance)
                continue;

            // Only the next note of the same source in the same clip can join the note.
            const auto next = nextItemOfSameClip (static_cast<int> (i));
            if (next >= 0 && boundarySpan (itemRects[i], itemRects[static_cast<size_t> (next)], half).contains (e.position.y))
                mergeBoundary = static_cast<int> (i);
            break;
        }

        cyclePreviewStart = cyclePreviewEnd = -1.0f;
    }

    hoveredBoundary = mergeBoundary;
    setTooltip (mergeBoundary >= 0 ? "Merge Notes" : mouseInsideNote || mouseNearCurve ? "Split Note" : "");
    repaint();
}

void TrackPanel::notesPlusMinusMouseUp (const juce::MouseEvent& e)
{
    if (lassoActive)
    {
        endLasso();
        return;
    }

    if (isButtonHandle (hoveredHandle))
        return;

    mergeOrSplitAtMouse (e);
    if (owner != nullptr)
        owner->notifyOtherInstances();
}

void TrackPanel::mergeOrSplitAtMouse (const juce::MouseEvent& e)
{
    if (model == nullptr)
        return;

    const auto item = mergeBoundary >= 0 ? mergeBoundary : itemAtMouseX;
    if (item < 0 || static_cast<size_t> (item) >= itemRects.size() || itemInactive[static_cast<size_t> (item)])
        return;

    const auto clipId = itemClipIds[static_cast<size_t> (item)];
    const auto noteIndex = itemNoteIndices[static_cast<size_t> (item)];
    const auto* clip = model->findClip (clipId);
    auto* source = model->findSource (itemSourceIds[static_cast<size_t> (item)]);
    if (clip == nullptr || source == nullptr || noteIndex < 0 || static_cast<size_t> (noteIndex) >= source->notes.size())
        return;

    if (mergeBoundary >= 0)
    {
        if (nextItemOfSameClip (item) < 0)
            return;
        source->mergeNotes (noteIndex, clipId);
    }
    else
    {
        // The split is at the press; a press beside the note would leave one half empty.
        const auto frame = clip->frameAtTime (mouseDownPos.x / pxPerSecond);
        const auto& note = source->notes[static_cast<size_t> (noteIndex)];
        if (! (mouseInsideNote || mouseNearCurve) || frame <= note.firstFrame || frame >= note.endFrame)
            return;
        source->splitNote (noteIndex, frame, clipId);
    }

    rebuildDisplayLists();
    hoveredItem = itemAtMouseX = -1;
    selection.deselectAll();
    hoverNoteBoundary (e);
}

//==============================================================================
void TrackPanel::notesPlusMinusCurve (juce::Path& path, const Clip& clip, const SourceData& source, std::pair<int, int> frames,
                                      juce::Rectangle<int> rect, float startX, float endX) const
{
    path.clear();
    const auto count = std::min ({ source.frameCount(), static_cast<int32_t> (source.level.size()), static_cast<int32_t> (source.gain.size()) });
    const auto first = std::max (0, frames.first);
    const auto end = std::min (frames.second, count);
    if (end <= first)
        return;

    constexpr float amplitudeFloor = 0.01f;
    std::vector<float> amplitude;
    for (auto k = first; k < end; ++k)
        amplitude.push_back (source.level[static_cast<size_t> (k)] * source.gain[static_cast<size_t> (k)] + amplitudeFloor);

    // The ends taper with the outer points of the 48-point Hann window.
    constexpr float taper[] = { 0.9330127f, 0.9619398f, 0.9829629f, 0.9957224f, 1.0f };
    constexpr size_t taperLength = 5, leastTapered = 8;
    if (amplitude.size() >= leastTapered)
        for (size_t i = 0; i < taperLength; ++i)
        {
            amplitude[i] *= taper[i];
            amplitude[amplitude.size() - 1 - i] *= taper[i];
        }

    const auto cy = static_cast<float> (rect.getY() + rect.getHeight() / 2);
    const auto left = startX >= 0.0f ? startX : xOfTime (clip.timeAtFrame (first));
    const auto last = amplitude.size() - 1;
    const auto xAt = [&] (size_t i)
    {
        if (i == last && endX >= 0.0f)
            return endX;
        return std::max (left, xOfTime (clip.timeAtFrame (first + static_cast<int> (i))));
    };

    path.startNewSubPath (left, cy + amplitude[0] * amplitudeScale);
    for (size_t i = 1; i < amplitude.size(); ++i)
        path.lineTo (xAt (i), cy + amplitude[i] * amplitudeScale);
    for (auto i = amplitude.size(); i-- > 0;)
        path.lineTo (i == 0 ? left : xAt (i), cy - amplitude[i] * amplitudeScale);
    path.lineTo (left, cy - amplitude[0] * amplitudeScale);
    path.closeSubPath();
}

void TrackPanel::paintNotesPlusMinus (juce::Graphics& g)
{
    tellPainted (PaintLayer::notesPlusMinus);
    if (model == nullptr)
        return;

    const auto half = pxPerSemitone * 0.5f;

    g.setColour (juce::Colour (Palette::greyA0));
    for (size_t i = 0; i < itemRects.size(); ++i)
    {
        const auto next = nextItemOfSameClip (static_cast<int> (i));
        const auto* clip = model->findClip (itemClipIds[i]);
        const auto* source = clip != nullptr ? clip->source() : nullptr;
        if (next < 0 || itemInactive[i] || static_cast<int> (i) == mergeBoundary || source == nullptr)
            continue;

        const auto x = std::floor (xOfTime (clip->timeAtFrame (source->notes[static_cast<size_t> (itemNoteIndices[i])].endFrame))) - 0.5f;
        const auto span = boundarySpan (itemRects[i], itemRects[static_cast<size_t> (next)], half);
        g.drawLine (x, span.getStart(), x, span.getEnd(), 1.0f);
    }

    if (isButtonHandle (hoveredHandle))
        return;

    const auto item = mergeBoundary >= 0 ? mergeBoundary : itemAtMouseX;
    if (item < 0 || static_cast<size_t> (item) >= itemRects.size() || (mergeBoundary < 0 && ! mouseInsideNote && ! mouseNearCurve))
        return;

    const auto* clip = model->findClip (itemClipIds[static_cast<size_t> (item)]);
    const auto* source = clip != nullptr ? clip->source() : nullptr;
    const auto noteIndex = itemNoteIndices[static_cast<size_t> (item)];
    if (source == nullptr || noteIndex < 0 || static_cast<size_t> (noteIndex) >= source->notes.size())
        return;

    const auto limited = [clip] (const Note& note)
    {
        return std::pair<int, int> { std::max (note.firstFrame, clip->firstFrame), std::min (note.endFrame, clip->effectiveLastFrame()) };
    };
    const auto fillShape = [&] (const Note& note, float startX, float endX)
    {
        const auto frames = limited (note);
        const auto rect = noteRect (itemClipIds[static_cast<size_t> (item)], note, model, frames);
        juce::Path shape;
        notesPlusMinusCurve (shape, *clip, *source, frames, rect, startX, endX);
        g.setColour (juce::Colour (Palette::greyC8).withAlpha (static_cast<juce::uint8> (0x33)));
        g.fillPath (shape);
        g.setColour (juce::Colour (Palette::greyFA).withAlpha (static_cast<juce::uint8> (0xe6)));
        g.strokePath (shape, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return rect;
    };

    if (mergeBoundary >= 0)
    {
        if (nextItemOfSameClip (item) >= 0)
            fillShape (source->noteTransitionInfo (noteIndex), -1.0f, -1.0f);
        return;
    }

    const auto m = static_cast<float> (mousePos.x) - 0.5f;
    const auto frame = clip->frameAtTime (static_cast<float> (mousePos.x) / pxPerSecond);
    const auto& note = source->notes[static_cast<size_t> (noteIndex)];
    if (frame <= note.firstFrame || frame >= note.endFrame)
        return;

    const auto [leftNote, rightNote] = source->noteDisplayInfo (noteIndex, frame);
    const auto a = fillShape (leftNote, -1.0f, m);
    const auto b = fillShape (rightNote, m, -1.0f);
    g.setColour (juce::Colour (Palette::greyDC));
    g.drawLine (m, std::min (a.getY(), b.getY()) - half, m, std::max (a.getBottom(), b.getBottom()) + half, 1.0f);
}
