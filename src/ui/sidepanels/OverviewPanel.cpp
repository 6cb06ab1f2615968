/*
 * Draws the whole document in miniature and lets the mouse scroll and zoom the track panel through
 * it. Rendering and painting are separate: renderOverview() builds an image from the document,
 * while paint() places that image between the background and the box marking the visible range.
 * Dragging the box moves or zooms the track panel, whose listener calls then move the box, so the
 * box follows the panel and is not set by the mouse directly. With a track chooser, the pitch
 * range, scale and level come from the chooser, and the wheel and background frame are left out.
 */
#include "OverviewPanel.h"

#include "dsp/SignalProcessing.h"
#include "model/Clip.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "persistence/TransferRecorder.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/sidepanels/TrackChooser.h"
#include "ui/trackpanel/TrackPanel.h"

#include <cmath>

namespace
{
    juce::Colour times (juce::uint32 argb, float factor)
    {
        return juce::Colour (argb).withMultipliedBrightness (factor);
    }

    // NaN, infinity and negative values become 0, which keeps bad analysis data out of the path
    // coordinates and bar heights.
    float positiveOrZero (float value) noexcept
    {
        return std::isfinite (value) && value > 0.0f ? value : 0.0f;
    }
}

void PlayHeadComponent::paint (juce::Graphics& g)
{
    // The line is half a pixel wide and starts at 0.5, so it sits at the left edge of a much wider
    // component; the component's x is therefore the play position.
    g.setColour (colour);
    g.fillRect (juce::Rectangle<float> (0.5f, 0.0f, 0.5f, static_cast<float> (getHeight())));
}

//==============================================================================
OverviewPanel::OverviewPanel (MainComponent* editor, TrackPanel* panel, juce::Viewport* viewport, TrackChooser* chooser)
    : owner (editor), trackPanel (panel), followedViewport (viewport), trackChooser (chooser),
      inTrackChooser (chooser != nullptr)
{
    addAndMakeVisible (playHead);

    if (trackPanel != nullptr)
    {
        // Two separate routes: moves and resizes end in updateVisibleRange(), while the view
        // broadcaster's changes end in changeListenerCallback(), which handles the image and the
        // play head.
        trackPanel->addComponentListener (this);
        trackPanel->getViewBroadcaster().addChangeListener (this);
    }

    if (followedViewport != nullptr)
        followedViewport->addComponentListener (this);

    // A panel in the chooser does not listen for brightness changes. The destructor removes the
    // listener in both cases, because JUCE ignores the removal of one that was never added.
    if (! inTrackChooser)
        if (auto* brightness = BrightnessManager::getInstance())
            brightness->addChangeListener (this);
}

OverviewPanel::~OverviewPanel()
{
    if (trackPanel != nullptr)
    {
        trackPanel->removeComponentListener (this);
        trackPanel->getViewBroadcaster().removeChangeListener (this);
    }

    if (followedViewport != nullptr)
        followedViewport->removeComponentListener (this);

    // The brightness manager may already be gone with the process-wide objects.
    if (auto* brightness = BrightnessManager::getInstance())
        brightness->removeChangeListener (this);
}

//==============================================================================
OverviewPanel::Scale OverviewPanel::currentScale() const
{
    // scaleNotes points into the chooser or the track panel, so a Scale should be used at once and
    // not kept. Outside the chooser this needs a track panel, which renderOverview() checks before
    // painting starts.
    Scale scale;

    if (inTrackChooser)
    {
        scale.pitchTrackView = trackChooser->overviewPitchTrackView;
        scale.scaleDisplay = trackChooser->overviewScaleDisplay != 0;
        scale.scaleNotes = &trackChooser->overviewScaleNotes;
        scale.levelReference = trackChooser->overviewLevelReference;
        scale.lowestPitch = trackChooser->overviewLowestPitch;
        scale.highestPitch = trackChooser->overviewHighestPitch;
        return scale;
    }

    const auto [low, high] = trackPanel->getNotePitchRange();
    scale.pitchTrackView = trackPanel->showsPitchTrack();
    scale.scaleDisplay = trackPanel->getScaleDisplay() != 0;
    scale.scaleNotes = &trackPanel->getScaleNotes();
    scale.levelReference = trackPanel->getDocument() != nullptr ? trackPanel->getDocument()->getMaxLevel() : 0.0f;
    scale.lowestPitch = low;
    scale.highestPitch = high;
    return scale;
}

void OverviewPanel::renderOverview()
{
    if (trackPanel == nullptr)
        return;

    // The brightness setting is softened differently for notes and shapes. At f = 2 notes get
    // about 1.52 and shapes stop at 1.4; at f = 0.5 notes stay at 1 and shapes get about 0.66.
    const auto f = BrightnessManager::colourFactor();
    const auto noteFactor = f > 1.0f ? std::pow (f, 0.6f) : 1.0f;
    const auto shapeFactor = f < 1.0f ? std::pow (f, 0.6f) : std::min (1.4f, f);

    // The image has two pixels for each panel pixel in both directions, and paint() scales it
    // down. Sizes in the painting methods below are image pixels unless they use getWidth().
    const auto w = 2 * getWidth(), h = 2 * getHeight();
    const auto length = trackPanel->getDocumentLength();

    // An empty or damaged document length draws an empty image: every x below divides by it.
    if (w <= 0 || h <= 0)
        return;

    // The new, clear image replaces the old one before the length is tested, so a document without
    // a usable length does not leave the previous picture standing. A panel with no area returns
    // earlier and keeps its old image.
    image = juce::Image (juce::Image::ARGB, w, h, true);

    if (! std::isfinite (length) || length <= 0.0f)
        return;

    // Picks about one analysis frame for each panel pixel: 4000 frames across 800 pixels give a
    // step of 5. The minimum of 1 keeps the sampling loops moving when the document is short.
    const auto frameStep = std::max (1, saturatingRound (length * analysisFramesPerSecond / static_cast<float> (getWidth())));
    const auto pxPerSecond = static_cast<float> (w) / length;

    juce::Graphics g (image);
    // The passes paint over one another, so clip shapes lie at the back and the recorded transfer
    // ends up in front.
    paintClipShapes (g, frameStep, pxPerSecond, shapeFactor);
    paintHarmonyRanges (g, pxPerSecond);
    paintNoteBars (g, frameStep, pxPerSecond, noteFactor);
    paintTransferWaveform (g, frameStep, pxPerSecond, shapeFactor);
}

void OverviewPanel::paintClipShapes (juce::Graphics& g, int frameStep, float pxPerSecond, float shapeFactor) const
{
    constexpr int kernelTaps = 7;
    constexpr float kernelCutoff = 0.3f;
    const auto centre = static_cast<float> (image.getHeight()) / 2.0f;
    const auto* document = trackPanel->getDocument();

    g.setColour (times (Palette::slateGrey, shapeFactor));

    for (const auto& [clipId, clip] : document->getClips())
    {
        const auto* source = document->findSource (clip->sourceId);
        if (source == nullptr)
            continue;

        // The curve is smoothed after it has been thinned by frameStep, so the same kernel covers
        // a longer time when the step is larger.
        std::vector<float> xs, amplitudes;
        const auto frames = static_cast<int> (std::min (source->level.size(), source->gain.size()));

        // lastFrame belongs to the clip, hence <=. The second test stops at the shorter of the two
        // source curves.
        for (auto frame = std::max (0, clip->firstFrame); frame <= clip->lastFrame && frame < frames; frame += frameStep)
        {
            xs.push_back (clip->timeAtFrame (frame) * pxPerSecond);
            // The product of gain and level scales half the image height: 0.5 * 0.8 with a centre
            // of 100 gives 40 pixels to each side.
            amplitudes.push_back (positiveOrZero (source->gain[(size_t) frame] * source->level[(size_t) frame]) * centre);
        }

        // This happens when the clip starts past the source's curves or ends before it starts; the
        // steps below need at least one point.
        if (xs.empty())
            continue;

        // An odd kernel gives one value fewer than the curve: the path takes the shorter length.
        amplitudes = convolveCurve (amplitudes, makeLowPassKernel (kernelTaps, kernelCutoff), true);
        const auto points = std::min (xs.size(), amplitudes.size());

        juce::Path shape;
        // The outline starts on the centre line, runs forward along the lower edge (y grows
        // downwards) and returns along the mirrored upper edge, giving one closed shape.
        shape.startNewSubPath (clip->timeAtFrame (std::max (0, clip->firstFrame)) * pxPerSecond, centre);
        for (size_t i = 0; i < points; ++i)
            shape.lineTo (xs[i], centre + amplitudes[i]);
        for (auto i = points; i-- > 0;)
            shape.lineTo (xs[i], centre - amplitudes[i]);
        shape.closeSubPath();
        g.fillPath (shape);
    }
}

void OverviewPanel::paintHarmonyRanges (juce::Graphics& g, float pxPerSecond) const
{
    if (inTrackChooser || trackPanel->getEditMode() != TrackPanel::harmonyMode)
        return;

    const auto& rows = trackPanel->getDocument()->getHarmonyTimelines();
    const auto row = trackPanel->getHarmonyTimelineRow();
    // The negative test must come first, because the cast would turn -1 into a huge index.
    if (row < 0 || static_cast<size_t> (row) >= rows.size())
        return;

    constexpr float top = 4.0f, height = 8.0f, alpha = 0.4f;
    g.setColour (trackPanel->getHarmonyTimelineColour().withAlpha (alpha));

    for (const auto& range : rows[(size_t) row])
        g.fillRect (juce::Rectangle<float> (range.start * pxPerSecond, top, (range.end - range.start) * pxPerSecond, height));
}

void OverviewPanel::paintNoteBars (juce::Graphics& g, int frameStep, float pxPerSecond, float noteFactor) const
{
    const auto scale = currentScale();
    const auto* document = trackPanel->getDocument();
    const auto H = static_cast<float> (image.getHeight());
    const auto centre = H / 2.0f;
    // Bars are scaled against the reference level, so quiet and loud documents show bars of
    // similar height. A reference of 0.5 gives 1.2; at 0.1 or below the fixed 0.6 prevents a tiny
    // divisor from blowing the bars up.
    const auto volumeScale = scale.levelReference > 0.1f ? 0.6f / scale.levelReference : 0.6f;
    const auto span = scale.highestPitch - scale.lowestPitch;
    constexpr float pitchMargin = 18.0f;

    // The item lists of the track panel run in parallel: index i names the same item in each of
    // them.
    for (size_t i = 0; i < trackPanel->getItemRects().size(); ++i)
    {
        const auto* clip = document->findClip (trackPanel->getItemClipIds()[i]);
        const auto* source = document->findSource (trackPanel->getItemSourceIds()[i]);
        const auto noteIndex = static_cast<size_t> (trackPanel->getItemNoteIndices()[i]);
        // An item whose clip, source or note cannot be found is skipped. A negative note index
        // also ends here, since it becomes a huge size_t.
        if (clip == nullptr || source == nullptr || noteIndex >= source->notes.size())
            continue;

        const auto& note = source->notes[noteIndex];
        const auto p = note.pitch;
        const auto nearest = std::round (p);
        // v runs from blue at 0 to red at 1. With the scale shown it tells notes in the scale
        // (0.1) from others (0.9); otherwise it is twice the distance to the nearest whole pitch,
        // so 60.25 gives 0.5 and 60.5 gives 1.
        const auto v = (! scale.pitchTrackView && scale.scaleDisplay)
                         ? (scale.scaleNotes->count (saturatingInt (nearest)) > 0 ? 0.1f : 0.9f)
                         : 2.0f * std::abs (p - nearest);
        // Higher pitches lie higher, with the margin kept free at both ends. For pitches 60 to 72
        // and H = 200, 60 lands at 182, 66 at 100 and 72 at 18. A range with almost no span puts
        // the note on the centre line and avoids the division.
        const auto y = span > 0.01f ? H - ((p - scale.lowestPitch) / span * (H - 2.0f * pitchMargin) + pitchMargin) : centre;

        const auto frames = std::min (source->gain.size(), source->loudness.size());
        float sum = 0.0f;
        int count = 0;
        // Averages gain times loudness over the sampled frames. Here endFrame is past the end of
        // the note, unlike a clip's lastFrame.
        for (auto frame = std::max (0, note.firstFrame); frame < note.endFrame && (size_t) frame < frames; frame += frameStep, ++count)
            sum += source->gain[(size_t) frame] * source->loudness[(size_t) frame];

        // No sampled frame means no average: the division below would be by zero.
        if (count == 0)
            continue;

        // An average of 0.5 with H = 200 and a volumeScale of 1.2 gives 12, a bar 24 image pixels
        // tall.
        const auto halfHeight = positiveOrZero (sum / (float) count) * H * volumeScale / 10.0f;
        const bool inactive = trackPanel->getItemInactive()[i];

        juce::Colour colour;
        if (scale.pitchTrackView)
            colour = juce::Colour (Palette::greyAF).withAlpha (inactive ? juce::uint8 (0x33) : juce::uint8 (0xff));
        else
        {
            // v = 0 gives red 55 and blue 240, v = 1 the reverse; green stays 0.
            const auto channel = [] (float x) { return (juce::uint8) juce::jlimit (0.0f, 255.0f, std::pow (x, 0.95f) * 255.0f); };
            colour = juce::Colour (channel (0.74f * v + 0.2f), 0, channel (0.74f * (1.0f - v) + 0.2f))
                         .withMultipliedBrightness (noteFactor);
            if (inactive)
                colour = colour.withMultipliedAlpha (0.3f);
        }
        g.setColour (colour);

        // The radius never exceeds half the bar's height, and narrow panels get smaller corners:
        // 20 pixels of width allow 7, while from about 54 on the limit of 12 applies.
        const auto corner = std::min ({ halfHeight, 12.0f, 0.15f * (float) getWidth() + 4.0f });
        const auto [first, last] = trackPanel->getItemFrameRanges()[i];
        const auto end = std::min (last, static_cast<int> (frames) - 1);
        auto runStart = -1;

        const auto fillRun = [&] (int a, int b)
        {
            const auto xa = clip->timeAtFrame (a) * pxPerSecond, xb = clip->timeAtFrame (b) * pxPerSecond;
            g.fillRoundedRectangle (xa, y - halfHeight, xb - xa, 2.0f * halfHeight, corner);
        };

        // Looks at each frame, not just each frameStep, so short silences split the bar too. For
        // frames 10 to 20 with zero gain at 14 and 15, it fills 10 to 14 and 16 to 20.
        for (auto frame = std::max (0, first); frame <= end; ++frame)
        {
            const bool silent = source->gain[(size_t) frame] == 0.0f;
            if (! silent && runStart < 0)
                runStart = frame;
            else if (silent && runStart >= 0)
            {
                fillRun (runStart, frame);
                runStart = -1;
            }
        }

        // A run still open at the end has met no silent frame to close it, so it is filled here.
        if (runStart >= 0)
            fillRun (runStart, end);
    }
}

void OverviewPanel::paintTransferWaveform (juce::Graphics& g, int frameStep, float pxPerSecond, float shapeFactor) const
{
    if (owner == nullptr || owner->getSession().transferRecorder == nullptr)
        return;

    const auto& recorder = *owner->getSession().transferRecorder;
    const auto count = recorder.waveformLength();
    const auto rate = owner->getSession().transferSampleRate.load();
    // Written as a negated test so that a NaN rate is rejected along with zero and negative ones;
    // the rate is a divisor below.
    if (count <= 0 || ! (rate > 0.0))
        return;

    const auto* peaks = recorder.waveformData();
    const auto centre = static_cast<float> (image.getHeight()) / 2.0f;
    const auto hop = static_cast<double> (owner->getSession().transferPeakHop.load());
    // Samples become seconds, then pixels. At 48000 Hz and 10 pixels per second, a start at sample
    // 96000 gives x0 = 20; with a hop of 480, peak 100 lies one second later, at 30.
    const auto x0 = static_cast<float> (owner->getSession().transferStartSample.load() / rate) * pxPerSecond;

    std::vector<juce::Point<float>> points;
    for (int k = 0; k < count; k += frameStep)
        points.push_back ({ x0 + static_cast<float> (k * hop / rate) * pxPerSecond, centre * positiveOrZero (peaks[k]) });

    // While recording, the last height is carried on to the play position, so the shape reaches
    // the play head between peaks.
    if (recorder.isRecording() && ! points.empty())
        points.push_back ({ std::floor (pxPerSecond * trackPanel->getPlayPosition()), points.back().y });

    juce::Path shape;
    shape.startNewSubPath (x0, centre);
    for (const auto& point : points)
        shape.lineTo (point.x, centre + point.y);
    for (auto i = points.size(); i-- > 0;)
        shape.lineTo (points[i].x, centre - points[i].y);
    shape.closeSubPath();

    g.setColour (times (inTrackChooser ? Palette::grey4B : Palette::grey3E, shapeFactor));
    g.fillPath (shape);
}

void OverviewPanel::refreshImage()
{
    // In the chooser, or while hidden, this does nothing and the old image stays.
    if (! inTrackChooser && isShowing())
    {
        renderOverview();
        repaint();
    }
}

//==============================================================================
void OverviewPanel::paint (juce::Graphics& g)
{
    const auto f = BrightnessManager::colourFactor();
    const auto bounds = getLocalBounds().toFloat();
    constexpr float frameCorner = 7.0f, frameThickness = 1.3f;

    if (! inTrackChooser)
    {
        g.setColour (times (backgroundColour, f));
        g.fillRoundedRectangle (bounds, frameCorner);
        g.setColour (times (outlineColour, f));
        g.drawRoundedRectangle (bounds, frameCorner, frameThickness);
    }

    const auto inset = inTrackChooser ? 0.5f : 1.5f;
    const auto corner = inTrackChooser ? 7.0f : 6.0f;
    // Half a pixel is taken off each side: a range from 100 to 300 gives a box from 100.5 to
    // 299.5.
    const juce::Rectangle<float> box (rangeLeft + 0.5f, inset, rangeRight - rangeLeft - 1.0f, bounds.getHeight() - 2.0f * inset);

    if (showVisibleRange)
    {
        g.setGradientFill ({ times (Palette::grey10, f), 0.0f, 0.0f, times (Palette::grey0E, f), 0.0f, bounds.getHeight(), false });
        g.fillRoundedRectangle (box, corner);
    }

    // Drawn after the box's fill and before its outline, so the notes stay visible inside the box
    // and its border stays on top.
    if (image.isValid())
        g.drawImage (image, bounds);

    if (showVisibleRange)
    {
        constexpr float boxThickness = 1.8f;
        g.setColour (juce::Colour (Palette::greyB9));
        g.drawRoundedRectangle (box, corner, boxThickness);
    }
}

void OverviewPanel::updateVisibleRange()
{
    if (trackPanel == nullptr)
        return;

    const auto panelWidth = static_cast<float> (trackPanel->getWidth());
    const auto width = static_cast<float> (getWidth());
    const auto panelX = static_cast<float> (trackPanel->getX());
    const auto viewWidth = followedViewport != nullptr ? static_cast<float> (followedViewport->getViewWidth()) : panelWidth;

    if (panelWidth > 0.0f)
    {
        // A scrolled panel has a negative x. For a panel 4000 wide at x = -1000, a view of 800 and
        // an overview of 400, the range is 100 to 180. A panel without width keeps the last range.
        rangeLeft = -panelX / panelWidth * width;
        rangeRight = (viewWidth - panelX) / panelWidth * width;
    }

    repaint();
}

void OverviewPanel::updatePlayHead()
{
    if (trackPanel == nullptr)
        return;

    const auto position = trackPanel->getPlayPosition();
    const auto length = trackPanel->getDocumentLength();
    // The negated comparison also catches a NaN length, so the rounding below gets a usable
    // quotient.
    if (std::isnan (position) || ! (length > 0.0f))
        return;

    constexpr int headWidth = 30, switcherInset = 4;
    const auto x = saturatingRound (position / length * static_cast<float> (getWidth()));

    if (inTrackChooser && x == 0)
        playHead.setBounds (0, switcherInset, headWidth, getHeight() - 2 * switcherInset);
    else
        playHead.setBounds (x, 1, headWidth, getHeight() - 2);
}

int OverviewPanel::hitTestRangeEdge (float x) const
{
    constexpr float outside = 5.0f;
    // Each edge can be grabbed up to 5 pixels outside and at most a quarter of the box inside, so
    // a small box keeps a middle to move it by. For 100 to 108, the left edge answers between 95
    // and 102, the right between 106 and 113.
    const auto k = std::min (5.0f, (rangeRight - rangeLeft) / 4.0f);

    if (rangeLeft - outside < x && x < rangeLeft + k)
        return -1;
    if (rangeRight - k < x && x < rangeRight + outside)
        return 1;
    return 0;
}

//==============================================================================
void OverviewPanel::mouseMove (const juce::MouseEvent& e)
{
    if (! showVisibleRange)
        return;

    setMouseCursor (hitTestRangeEdge (e.position.x) != 0 ? juce::MouseCursor::LeftRightResizeCursor
                                                         : juce::MouseCursor::NormalCursor);
}

void OverviewPanel::mouseDown (const juce::MouseEvent& e)
{
    if (! showVisibleRange || trackPanel == nullptr)
        return;

    // The state at the press is stored because the range changes during the drag: zooming needs
    // the opposite edge to stay put, and moving measures from the panel's first x.
    dragEdge = hitTestRangeEdge (e.position.x);
    dragStartLeft = rangeLeft;
    dragStartRight = rangeRight;
    dragStartPanelX = trackPanel->getX();
    pressPosition = e.position;
    pressInsideBox = rangeLeft <= e.position.x && e.position.x <= rangeRight;
    // Handling the press as a drag makes a click beside the box take effect at once.
    mouseDrag (e);
}

void OverviewPanel::setTrackPanelX (int x)
{
    // The viewport keeps its view position and the panel's place in step.
    if (followedViewport != nullptr && followedViewport->getViewedComponent() == trackPanel)
        followedViewport->setViewPosition (-x, followedViewport->getViewPositionY());
    else
        trackPanel->setTopLeftPosition (x, trackPanel->getY());
}

void OverviewPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! showVisibleRange || trackPanel == nullptr || getWidth() <= 0)
        return;

    const auto width = static_cast<float> (getWidth());
    const auto length = trackPanel->getDocumentLength();
    // Limiting X to the panel keeps the time T within the document when the mouse leaves the
    // overview.
    const auto X = juce::jlimit (0.0f, width, e.position.x);
    const auto T = X / width * length;
    const auto panelWidth = static_cast<float> (trackPanel->getWidth());

    if (dragEdge == -1)
        trackPanel->zoomToTimeRange (T, dragStartRight / width * length);
    else if (dragEdge == 1)
        trackPanel->zoomToTimeRange (dragStartLeft / width * length, T);
    else if (pressInsideBox)
        setTrackPanelX (dragStartPanelX - saturatingInt ((X - pressPosition.x) / width * panelWidth));
    else
    {
        // Centres the box on the mouse: with a box 80 wide, X = 200, an overview of 400 and a
        // panel of 4000, the panel goes to -1600 and the box to 160 to 240.
        setTrackPanelX (saturatingInt (-(X - (rangeRight - rangeLeft) / 2.0f) / width * panelWidth));
        // The panel's x is read back, since the viewport may have stopped it at an end; later
        // moves must start from where it really is.
        dragStartPanelX = trackPanel->getX();
        pressPosition = { X, pressPosition.y };
        pressInsideBox = true;   // the box now sits under the mouse and follows it
    }

    trackPanel->autoZoomIfEnabled (inTrackChooser ? TrackPanel::trackSwitcherTrigger : TrackPanel::overviewTrigger);
}

void OverviewPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (inTrackChooser || followedViewport == nullptr)
        return;

    auto sideways = wheel;
    // Both wheel directions are added into a horizontal scroll, so an ordinary vertical wheel
    // moves through time: 0.1 and 0.2 give 0.3.
    sideways.deltaX = wheel.deltaX + wheel.deltaY;
    sideways.deltaY = 0.0f;
    followedViewport->mouseWheelMove (e.getEventRelativeTo (followedViewport), sideways);

    if (trackPanel != nullptr)
        trackPanel->autoZoomIfEnabled (TrackPanel::overviewTrigger);
}

//==============================================================================
void OverviewPanel::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Called for the track panel and the viewport alike, so scrolling, zooming and resizing move
    // the box whatever caused them.
    updateVisibleRange();
}

void OverviewPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (inTrackChooser)
    {
        // In the chooser, a change redraws the image only while the session holds recorded peak
        // values.
        if (isShowing() && owner != nullptr && owner->getSession().recordedPeakValues.load() > 0)
        {
            renderOverview();
            repaint();
        }
    }
    else if (isShowing() && trackPanel != nullptr)
    {
        // Taken before the test, so a brightness change does not bypass it. A hidden panel does
        // not take the flag.
        const auto dirty = trackPanel->takeOverviewDirty();

        if (dirty || source == BrightnessManager::getInstance())
        {
            renderOverview();
            repaint();
        }
    }

    // The play head follows each change in both modes, even when the image is left as it is.
    updatePlayHead();
}
