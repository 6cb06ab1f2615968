// The pitch and formant curves of every clip, drawn over the notes.

#include "TrackPanel.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/trackpanel/ColourRamp.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Draws the pitch and formant lines of the model's clips as stroked paths. Both painters hand
    // each clip to forEachCurveRun, which picks the frames inside the repaint region, cuts them
    // into runs of voiced, unhidden frames and passes each finished run to the painter's stroke
    // callback. The painters supply a frame's height through a second callback built on curveY, so
    // both lines share one vertical scale. While a pitch drawing is in progress, the backed-up
    // pitch is added faintly as a last step.
    const juce::PathStrokeType::JointStyle joints = juce::PathStrokeType::mitered;
}

// Calls yOfFrame with frames from 0 to below the pitch size, so the callbacks may index the pitch
// without a check. The path given to stroke is reused for the next run and must not be kept.
void TrackPanel::forEachCurveRun (const Clip& clip, int clipId, juce::Rectangle<int> region,
                                  const std::function<float (int)>& yOfFrame,
                                  const std::function<void (juce::Path&, bool hidden)>& stroke) const
{
    const auto* source = clip.source();
    if (source == nullptr || source->pitch.empty())
        return;

    const auto window = frameRangeForClip (clipId, region, nullptr);
    const auto step = std::max (1, window.step);
    const auto count = static_cast<int> (source->pitch.size());
    // Both candidates for the start are multiples of step, so the thinned frames are the same ones
    // wherever the repaint region begins. With step 4 and a first frame of 103 the walk starts at
    // 100.
    auto start = std::max (0, clip.firstFrame - clip.firstFrame % step);
    start = std::max (start, window.firstFrame);
    const auto end = std::min ({ window.lastFrame, clip.lastFrame, count });

    const auto voiced = [source] (int f) { return f >= 0 && static_cast<size_t> (f) < source->voiced.size() && source->voiced[static_cast<size_t> (f)]; };
    // Local peaks and dips survive thinning, or the line would lose height when zoomed out. Equal
    // neighbours count too, so flat stretches are kept whole.
    const auto extremum = [source, count] (int f)
    {
        if (f < 1 || f >= count - 1)
            return false;
        const auto p = source->pitch[static_cast<size_t> (f)];
        const auto a = source->pitch[static_cast<size_t> (f - 1)], b = source->pitch[static_cast<size_t> (f + 1)];
        return (p >= a && p >= b) || (p <= a && p <= b);
    };

    juce::Path path;
    auto hiddenRun = false, started = false;   // a path of one start point still counts as empty
    const auto flush = [&]
    {
        if (! path.isEmpty())
            stroke (path, hiddenRun);
        path.clear();
        started = false;
    };

    for (auto f = start; f < end; ++f)
    {
        const auto hidden = clip.hidesFrame (f);
        // The finished run is stroked with its own hidden state before the new one is stored. An
        // unvoiced frame also ends the run, which leaves a gap instead of a line across the
        // silence.
        if (hidden != hiddenRun || ! voiced (f))
        {
            flush();
            hiddenRun = hidden;
            if (! voiced (f))
                continue;
        }

        const auto before = f == start || ! voiced (f - 1);
        // With step 4, a start of 100 and voicing that ends after 110, frames 100, 104 and 108 are
        // kept by the grid, 110 as the last voiced one, and 106 if it is a peak.
        const auto keep = step == 1 || (f - start) % step == 0 || extremum (f) || before || ! voiced (f + 1);
        if (! keep || hidden)
            continue;

        const juce::Point<float> point (xOfTime (clip.timeAtFrame (f)), yOfFrame (f));
        if (! started)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
        started = true;
    }

    flush();
}

// A pitch lies at the middle of its semitone row, and y grows downwards. With height 600, lowNote
// 36 and 20 pixels per semitone, pitch 36 gives 590 and pitch 60 gives 110.
float TrackPanel::curveY (float pitch) const
{
    return static_cast<float> (getHeight()) - (pitch - (static_cast<float> (lowNote) - 0.5f)) * pxPerSemitone;
}

float TrackPanel::curveColourValue (const SourceData& source, int frame) const
{
    if (source.pitch.empty())
        return 0.0f;

    // The clamp lets paintPitchCurves ask for the colour at its exclusive end frame, which can lie
    // one past the last pitch value.
    const auto i = static_cast<size_t> (juce::jlimit (0, static_cast<int> (source.pitch.size()) - 1, frame));
    if (scaleDisplay != 0 && ! scaleNotes.empty())
        return scaleColourFactor (source.pitch[i]);
    return i < source.deviationWeights.size() ? source.deviationWeights[i] : 0.0f;
}

void TrackPanel::paintPitchCurves (juce::Graphics& g)
{
    tellPainted (PaintLayer::pitchCurves);
    if (model == nullptr)
        return;

    const auto noteView = ! pitchTrackView;
    // The note view fades its lines as time is zoomed out: full at 30 pixels per second, 0.5 at
    // 20, and no lower than 0.08.
    const auto fade = noteView && pxPerSecond < 30.0f ? std::max (0.08f, (pxPerSecond - 10.0f) / 20.0f) : 1.0f;
    const auto factor = BrightnessManager::colourFactor();
    const auto lineGain = factor > 1.0f ? std::pow (factor, 0.2f) : 1.0f;
    const auto lineColour = withBrightnessTimes (juce::Colour (Palette::greyF5), lineGain)
                                .withAlpha (editMode == overtoneMode ? 0.8f * fade : fade);

    // The smaller of the two zooms decides the thickness, so the line stays thin while either
    // direction is zoomed out.
    const auto zoom = std::min (pxPerSecond / std::max (1.0f, maxPxPerSecond) + 0.15f,
                                static_cast<float> (verticalZoomSlider.getValue()) / 1000.0f + 0.2f);
    const auto noteViewThickness = std::min (1.7f, (zoom + 0.65f) * 1.6f);
    const auto trackViewThickness = (zoom + 0.8f) * 2.0f;
    const auto region = g.getClipBounds();

    for (const auto& [clipId, clipPtr] : model->getClips())
    {
        const auto& clip = *clipPtr;
        const auto* source = clip.source();
        if (source == nullptr || source->pitch.empty())
            continue;

        const auto pitchY = [this, source] (int f) { return curveY (source->pitch[static_cast<size_t> (f)]); };

        if (noteView)
        {
            forEachCurveRun (clip, clipId, region, pitchY, [&] (juce::Path& path, bool hidden)
            {
                g.setColour (hidden ? lineColour.withAlpha (0.0f) : lineColour);
                g.strokePath (path, { noteViewThickness, joints, juce::PathStrokeType::butt });
            });
            continue;
        }

        const auto weight = [this, source] (int f) { return curveColourValue (*source, f); };

        const auto window = frameRangeForClip (clipId, region, nullptr);
        const auto first = std::max (window.firstFrame, clip.firstFrame - clip.firstFrame % std::max (1, window.step));
        const auto last = std::min (window.lastFrame, clip.lastFrame);
        const auto t0 = clip.timeAtFrame (first), t1 = clip.timeAtFrame (last);
        juce::ColourGradient gradient (colourRamp (weight (first)), xOfTime (t0), 0.0f,
                                       colourRamp (weight (last)), xOfTime (t1), 0.0f, false);
        const auto span = t1 - t0;

        // The stops follow the drawn points, so that the colour at a peak is the peak's own.
        for (auto f = first; f < last && span > 0.0f; ++f)
        {
            // Position is the share of the time span: with t0 at 2 s and t1 at 4 s, a frame at 2.5
            // s gets 0.25. The ends 0 and 1 already have their colours from the constructor.
            const auto position = (clip.timeAtFrame (f) - t0) / span;
            if (position > 0.0f && position < 1.0f)
                gradient.addColour (position, colourRamp (weight (f)).withAlpha (clip.hidesFrame (f) ? 0.0f : fade));
        }

        forEachCurveRun (clip, clipId, region, pitchY, [&] (juce::Path& path, bool)
        {
            g.setGradientFill (gradient);
            g.strokePath (path, { trackViewThickness, joints, juce::PathStrokeType::butt });
        });
    }

    if (editMode == pitchDrawingMode && ! drawingPoints.empty())
        paintUneditedUnderDrawing (g, lineColour.withAlpha (0.35f * fade), noteViewThickness);
}

// Needs a model, which the caller has checked. Clips that share the current clip's source are all
// covered, because the drawing changes what each of them shows.
void TrackPanel::paintUneditedUnderDrawing (juce::Graphics& g, juce::Colour colour, float thickness)
{
    const auto* current = model->findClip (currentClipId);
    if (current == nullptr || drawingCurve.empty())
        return;

    g.setColour (colour);
    for (const auto& [clipId, clipPtr] : model->getClips())
    {
        const auto& clip = *clipPtr;
        const auto* source = clip.source();
        if (clip.sourceId != current->sourceId || source == nullptr)
            continue;

        const auto frames = static_cast<int> (std::min (source->pitchBackup.size(), source->voiced.size()));
        // The bound stops one short of the shorter array because each segment also reads frame f +
        // 1: with 500 entries the last segment joins 498 and 499.
        const auto end = std::min ({ drawingCurve.back().first, clip.lastFrame, frames - 1 });
        for (auto f = std::max (drawingCurve.front().first, clip.firstFrame); f < end; ++f)
        {
            if (! source->voiced[static_cast<size_t> (f)] || clip.hidesFrame (f))
                continue;

            const auto at = [&] (int k)
            {
                return juce::Point<float> (xOfTime (clip.timeAtFrame (k)), curveY (source->pitchBackup[static_cast<size_t> (k)]));
            };
            g.drawLine ({ at (f), at (f + 1) }, thickness);
        }
    }
}

void TrackPanel::paintFormants (juce::Graphics& g)
{
    tellPainted (PaintLayer::formants);
    if (model == nullptr)
        return;

    constexpr float thickness = 2.4f, offset = 0.25f;
    const juce::Colour colour (Palette::violet);
    const auto region = g.getClipBounds();

    for (const auto& [clipId, clipPtr] : model->getClips())
    {
        const auto* source = clipPtr->source();
        if (source == nullptr || source->pitch.empty())
            continue;

        // The line lies below the pitch by the frame's shift in semitones: pitch 60 with shift 2
        // is drawn at 58, plus a quarter pixel. A missing shift counts as 0.
        const auto formantY = [this, source] (int f)
        {
            const auto i = static_cast<size_t> (f);
            const auto shift = i < source->formantShift.size() ? source->formantShift[i] : 0.0f;
            return curveY (source->pitch[i] - shift) + offset;
        };

        forEachCurveRun (*clipPtr, clipId, region, formantY, [&] (juce::Path& path, bool hidden)
        {
            g.setColour (hidden ? colour.withAlpha (0.0f) : colour);
            g.strokePath (path, { thickness, joints, juce::PathStrokeType::butt });
        });
    }
}
