// The level envelope of every clip behind the notes, with the sibilant runs and the runs the
// Amplitude/Sibilants handle is about to edit.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/NoteQueries.h"
#include "model/SourceData.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/ColourRamp.h"

#include <cmath>

#include <algorithm>

namespace
{
    // The values double as indices into the alphas table of paintEnvelopeEntry, so their order and
    // the table's order must change together. With the table as it stands, a plain run is filled
    // at 0.25 and an edited sibilant run at 0.85.
    enum EnvelopeKind { normalKind = 0, highlightedKind = 1, sibilantKind = 2, editedSibilantKind = 3 };

    struct EnvelopeEntry
    {
        // addClippedRuns treats end as one past the last frame, so a run whose first equals its
        // end is empty.
        int first = 0, end = 0, kind = normalKind;
    };

    void addClippedRuns (std::vector<EnvelopeEntry>& entries, const std::vector<std::pair<int32_t, int32_t>>& runs,
                         int from, int to, int kind)
    {
        for (const auto& [first, end] : runs)
        {
            // Cuts a run to the visible frames and drops it when nothing is left. With 100 to 200
            // visible, a run of 90 to 130 becomes 100 to 130, while one of 20 to 80 gives a = 100,
            // b = 80 and is skipped.
            const auto a = std::max (first, from), b = std::min (end, to);
            if (a < b)
                entries.push_back ({ a, b, kind });
        }
    }
}

TrackPanel::EnvelopeHighlight TrackPanel::envelopeHighlight() const
{
    // During an amplitude drag the Shift state of the press counts, as it does in applyHandleEdit,
    // so that letting go of the key halfway does not highlight something other than what is being
    // edited.
    const auto shift = draggedHandle == amplitudeHandle ? shiftAtDragStart : shiftDown;
    const auto hovered = hoveredHandle == amplitudeHandle, dragged = draggedHandle == amplitudeHandle;
    const auto used = hovered || dragged;

    EnvelopeHighlight h;
    // The two settings are not mirror images. With sibilants as the default, the amplitude view
    // needs both Shift and a hover over the handle; otherwise it applies whenever Shift is up,
    // even with no handle under the mouse.
    if (sibilantsByDefault ? shift && hovered : ! shift)
    {
        // The handle edits the amplitude: the whole envelope darkens while it is dragged.
        h.sibilantsShown = false;
        h.wholeKind = dragged ? highlightedKind : normalKind;
    }
    else
        h.sibilantsShown = sibilantsByDefault || used;
    h.handleInUse = used;
    return h;
}

std::set<int> TrackPanel::envelopeEditedItems() const
{
    // Item -1 stands for the temporary note, which has no entry in the item arrays.
    // groupSelectionByTrack turns it into temporaryNoteIndex in the current clip's source.
    if (editMode == temporaryNoteMode && temporaryNoteActive)
        return { -1 };
    // Follows the choice handleEditItems makes for a drag: a selected note brings the whole
    // selection along, an unselected one stands alone. This one leaves the selection untouched, so
    // painting may call it.
    if (hoveredItem >= 0 && selection.isSelected (hoveredItem))
        return { selection.begin(), selection.end() };
    if (hoveredItem >= 0)
        return { hoveredItem };
    return {};
}

void TrackPanel::clearSelectionForSibilantHandle()
{
    // Painting changes nothing: the hover and the drag drop a selection the handle does not act on.
    const auto h = envelopeHighlight();
    // envelopeHighlight reads hoveredHandle, so a caller has to store the new handle first, as
    // updateHandleHover does.
    if (h.sibilantsShown && h.handleInUse && hoveredItem >= 0 && ! selection.isSelected (hoveredItem)
        && selection.getNumSelected() > 0)
        selection.deselectAll();
}

void TrackPanel::paintAmplitudeEnvelope (juce::Graphics& g)
{
    tellPainted (PaintLayer::amplitudeEnvelope);
    if (model == nullptr)
        return;

    const auto* parent = getParentComponent();
    // The middle is worked out in the parent's coordinates and moved into the panel's by taking
    // off getY(), so the envelope keeps its place in the view while the panel scrolls. With a
    // parent at 0 that is 600 high and the panel at -200, the centre lies at 300 + 200 = 500.
    const auto centre = parent != nullptr ? static_cast<float> (parent->getY() + parent->getHeight()) * 0.5f - static_cast<float> (getY())
                                          : static_cast<float> (getHeight()) * 0.5f;
    const auto region = g.getClipBounds();
    const auto highlight = envelopeHighlight();
    // Stays empty unless the handle is in use on sibilants, so the lookup per clip below then
    // finds no group and adds no edited runs.
    const auto edited = highlight.sibilantsShown && highlight.handleInUse ? groupSelectionByTrack (envelopeEditedItems())
                                                                          : NoteSelection {};
    const auto factor = BrightnessManager::colourFactor();

    for (const auto& [clipId, clipPtr] : model->getClips())
    {
        const auto& clip = *clipPtr;
        const auto* source = clip.source();
        // paintEnvelopeEntry dereferences the source without asking again, so this test has to
        // come before it.
        if (source == nullptr || source->level.empty())
            continue;

        const auto window = frameRangeForClip (clipId, region, nullptr);
        const auto step = std::max (1, window.step);
        // The clip's start is rounded down to a multiple of step, so that sampling stays on one
        // frame grid: with step 4, a clip that starts at frame 103 is read from frame 100.
        const auto visibleStart = std::max (window.firstFrame, std::max (0, clip.firstFrame - clip.firstFrame % step));
        const auto visibleEnd = std::min (window.lastFrame, clip.lastFrame);

        // Entries are painted in list order. The whole range goes first, and the runs added after
        // it are laid translucently over it.
        std::vector<EnvelopeEntry> entries { { visibleStart, visibleEnd, highlight.wholeKind } };

        if (highlight.sibilantsShown)
        {
            NoteIndexSet overlapping;
            // Passes on just the segments that touch the visible frames. Both comparisons are
            // strict, so a segment that ends exactly at visibleStart stays out.
            for (size_t i = 0; i < source->segments.size(); ++i)
                if (source->segments[i].start < visibleEnd && source->segments[i].end > visibleStart)
                    overlapping.insert (static_cast<int32_t> (i));
            addClippedRuns (entries, frameRangesOfNotes (*source, overlapping, true), visibleStart, visibleEnd, sibilantKind);

            // Added after the plain sibilant runs so that they come out on top. The group is keyed
            // by source, so each clip that plays the edited source shows the runs.
            if (const auto group = edited.find (clip.sourceId); group != edited.end())
                addClippedRuns (entries, frameRangesOfNotes (*source, group->second, true), visibleStart, visibleEnd,
                                editedSibilantKind);
        }

        for (const auto& entry : entries)
            paintEnvelopeEntry (g, clip, entry.first, entry.end, entry.kind, step, centre, factor);
    }
}

void TrackPanel::paintEnvelopeEntry (juce::Graphics& g, const Clip& clip, int first, int end, int kind, int step,
                                     float centre, float factor) const
{
    const auto& source = *clip.source();
    const auto count = static_cast<int> (source.level.size());
    const auto x = [this, &clip] (int f) { return xOfTime (clip.timeAtFrame (f)); };
    // Frames past the end of the gain list count as unchanged, with a factor of 1.
    const auto gainAt = [&source] (int f) { return static_cast<size_t> (f) < source.gain.size() ? source.gain[static_cast<size_t> (f)] : 1.0f; };

    // The rasteriser works in int: offsets far beyond any panel, or not finite, are drawn at its edge.
    constexpr float largestOffset = 1.0e5f;
    const auto drawn = [] (float offset) { return std::isfinite (offset) ? juce::jlimit (-largestOffset, largestOffset, offset) : 0.0f; };

    // Rounds the start down to the step grid and puts the end one step past the rounded-down end.
    // With first 10, end 21 and step 4 this gives s = 8 and e = 24, so the frames read are 8, 12,
    // 16 and 20.
    const auto s = std::max (0, first - first % step);
    auto e = end - end % step + step;
    // Keeps the level index inside the list. With 22 levels, the e of 24 above becomes 20 and the
    // last frame read is 16.
    if (e > count)
        e = count - count % step;

    juce::Path fill, outline;
    fill.startNewSubPath (x (first), centre);
    outline.startNewSubPath (x (first), centre);
    auto segments = 0;

    // Runs forward along the edge below the centre, since y grows downwards. The fill follows the
    // level times the gain, the outline the level alone, so the two part where a gain is applied.
    for (auto f = s; f < e; f += step)
    {
        const auto level = source.level[static_cast<size_t> (f)] * envelopeScale;
        fill.lineTo (x (f), centre + drawn (level * gainAt (f)));
        outline.lineTo (x (f), centre + drawn (level));
        ++segments;
    }
    // Comes back along the edge above the centre to close the shape. It starts from e - 1, so with
    // s = 8, e = 24 and step 4 it reads frames 23, 19, 15 and 11, all still below e.
    for (auto f = e - 1; f >= s; f -= step)
    {
        const auto level = source.level[static_cast<size_t> (f)] * envelopeScale;
        fill.lineTo (x (f), centre - drawn (level * gainAt (f)));
        outline.lineTo (x (f), centre - drawn (level));
    }
    fill.lineTo (x (first), centre);
    outline.lineTo (x (first), centre);

    constexpr float alphas[] = { 0.25f, 0.55f, 0.6f, 0.85f };
    constexpr float editedDarkening = 0.45f;
    const juce::Colour base (Palette::grey19);
    // An edited sibilant run differs in both darkness and alpha. The index limit keeps an unknown
    // kind inside the table.
    const auto fillColour = withBrightnessTimes (base, kind == editedSibilantKind ? factor - editedDarkening : factor)
                                .withAlpha (alphas[juce::jlimit (0, 3, kind)]);

    // A range with no sampled frame has only its start point on the centre line, so there is no
    // area to fill.
    if (! g.getClipBounds().isEmpty() && segments > 0)
    {
        g.setColour (fillColour);
        g.fillPath (fill);
    }

    constexpr float outlineThickness = 0.4f;
    g.setColour (withBrightnessTimes (juce::Colour (Palette::grey28), factor));
    g.strokePath (outline, { outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
}
