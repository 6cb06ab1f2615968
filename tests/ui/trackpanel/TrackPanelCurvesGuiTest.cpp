/*
 * Checks what the panel's curve layers, the note bar and the time bar paint by reading single
 * pixels. Most tests work out where a frame of a clip should appear, through timeAtFrame and
 * xOfTime for x and curveY for y, paint one layer alone onto a transparent image and read alpha or
 * colour at that point. Panel coordinates become image coordinates by subtracting the position of
 * the visible area, so the view must be read after any scrolling. Pictures are also written out
 * for viewing, but the assertions do not depend on them.
 */
#include "PanelGesture.h"
#include "support/TestPictures.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "ui/trackpanel/ColourRamp.h"
#include "ui/trackpanel/NoteBar.h"

#include <gtest/gtest.h>

namespace
{
    /** A layer painted alone, over a dark backdrop so that its light lines show. */
    juce::Image overBackdrop (const juce::Image& layer)
    {
        // Left uncleared because the fill below covers every pixel.
        juce::Image picture (juce::Image::RGB, layer.getWidth(), layer.getHeight(), false);
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff404048));
        g.drawImageAt (layer, 0, 0);
        return picture;
    }


    /** One layer of the panel's visible window, painted alone onto a transparent image. */
    template <typename PaintLayer>
    juce::Image paintLayer (TrackPanelDocument& document, PaintLayer&& layer)
    {
        const auto view = document.editor->getTrackViewport().getViewArea();
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        // Shifts the origin so that the layer can paint in panel coordinates: with the view at x =
        // 300, panel point 310 lands on image column 10. The clip region is set afterwards because
        // it is given in panel coordinates as well.
        g.setOrigin (-view.getPosition());
        g.reduceClipRegion (view);
        layer (g);
        return image;
    }

    /** The largest alpha in a small square around a panel point of the visible window. */
    int alphaNear (const juce::Image& image, juce::Point<int> viewPoint, int radius = 2)
    {
        // A radius of 2 scans 5 by 5 pixels, which absorbs rounding of the point and the soft
        // edges of a line. Pixels off the image are skipped, so a point far outside gives 0; a
        // test that expects 0 must first make sure that the point is in view.
        auto most = 0;
        for (auto dx = -radius; dx <= radius; ++dx)
            for (auto dy = -radius; dy <= radius; ++dy)
            {
                const auto x = viewPoint.x + dx, y = viewPoint.y + dy;
                if (x >= 0 && y >= 0 && x < image.getWidth() && y < image.getHeight())
                    most = std::max (most, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
            }
        return most;
    }
}

TEST (ColourRamp, RunsFromDeepBlueToRedWithBytesTruncated)
{
    // Besides both ends and the middle, values beyond 0 to 1 must give the nearest end colour. The
    // middle red byte is 0x8c, 140, while the end bytes 63 and 216 average 139.5, so blending the
    // already truncated ends and truncating again would give 139 and fail.
    const std::pair<float, juce::uint32> cases[] = {
        { 0.0f, 0xff3f0cffu }, { 1.0f, 0xffd80c33u }, { 0.5f, 0xff8c0c99u }, { -3.0f, 0xff3f0cffu }, { 7.0f, 0xffd80c33u },
    };
    for (const auto& [x, argb] : cases)
        EXPECT_EQ (colourRamp (x).getARGB(), argb) << x;
    // NaN is checked apart from the table: it compares false with everything, so a range check
    // does not necessarily catch it. The low end colour is expected.
    EXPECT_EQ (colourRamp (std::nanf ("")).getARGB(), 0xff3f0cffu);
}

TEST (TrackPanelCurvesGui, PitchCurveAndEnvelopeLieWhereTheVoiceIs)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    const auto view = document.editor->getTrackViewport().getViewArea();
    const auto& clip = *document.model().findClip (document.leadClip);
    const auto& source = *document.model().findSource (document.leadSource);

    // A voiced frame of the lead's second note, well inside the view.
    const auto& note = source.notes[1];
    // The middle of the note keeps the probe away from its boundaries, where the curve may change
    // or stop.
    const auto frame = (note.firstFrame + note.endFrame) / 2;
    ASSERT_TRUE (source.voiced[static_cast<size_t> (frame)]);
    const auto x = juce::roundToInt (panel.xOfTime (clip.timeAtFrame (frame)));
    const auto y = juce::roundToInt (panel.curveY (source.pitch[static_cast<size_t> (frame)]));
    ASSERT_TRUE (view.contains (x, y));

    const auto curves = paintLayer (document, [&panel] (juce::Graphics& g) { panel.paintPitchCurves (g); });
    writeTestPicture (overBackdrop (curves), "trackpanel-pitch-curves.png");
    EXPECT_GT (alphaNear (curves, { x - view.getX(), y - view.getY() }), 200);
    EXPECT_GT (curves.getPixelAt (x - view.getX(), y - view.getY()).getBrightness(), 0.8f);
    // The same column 40 pixels higher must be empty, which shows that the hit above comes from
    // the line and not from a filled area.
    EXPECT_EQ (alphaNear (curves, { x - view.getX(), y - view.getY() - 40 }), 0);   // nothing a row above

    // The envelope is mirrored around the middle of the visible area.
    const auto centre = view.getCentreY() - view.getY();
    auto envelope = paintLayer (document, [&panel] (juce::Graphics& g) { panel.paintAmplitudeEnvelope (g); });
    writeTestPicture (overBackdrop (envelope), "trackpanel-envelope.png");
    // Only the column depends on the frame here; the row is the centre of the view, whatever the
    // pitch of the note.
    EXPECT_GT (alphaNear (envelope, { x - view.getX(), centre }), 40);

    // A muted frame keeps its outline but loses its fill.
    auto& lead = *document.model().findSource (document.leadSource);
    // The gain of the whole note is zeroed, not just that of the probed frame, so neighbouring
    // frames cannot fill the probed column. The source's level stays as it was and still gives the
    // height of the outline.
    for (auto f = note.firstFrame; f < note.endFrame; ++f)
        lead.gain.set (static_cast<size_t> (f), 0.0f);
    envelope = paintLayer (document, [&panel] (juce::Graphics& g) { panel.paintAmplitudeEnvelope (g); });
    const auto level = juce::roundToInt (lead.level[static_cast<size_t> (frame)] * panel.getEnvelopeScale());
    // Keeps the two probes apart: at a level of 5, the fill is read 2 pixels below the centre and
    // the outline around 5 pixels below it.
    ASSERT_GT (level, 4);
    EXPECT_EQ (envelope.getPixelAt (x - view.getX(), centre + level / 2).getAlpha(), 0);
    EXPECT_GT (alphaNear (envelope, { x - view.getX(), centre + level }, 1), 0);

    // The whole editor with every layer, to look at.
    writeTestPicture (document.paintVisiblePanel(), "trackpanel-curves-panel.png");
}

TEST (TrackPanelCurvesGui, HiddenPartsOfTheBackClipDrawNoCurve)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    const auto& clip = *document.model().findClip (document.leadClip);
    const auto& source = *document.model().findSource (document.leadSource);
    ASSERT_FALSE (clip.hiddenRanges.empty());

    // Scroll to the covered part and look for a voiced covered frame.
    const auto [first, last] = clip.hiddenRanges.front();
    // Stays -1 if no voiced frame turns up. The search ends at the first hit and includes the last
    // hidden frame, but since it starts 20 frames in, a range of 20 frames or fewer yields nothing
    // and fails the assertion.
    auto frame = -1;
    constexpr int intoTheRange = 20;   // frames: clear of the last drawn frame before it
    for (auto f = first + intoTheRange; f <= last && frame < 0; ++f)
        if (source.voiced[static_cast<size_t> (f)])
            frame = f;
    ASSERT_GE (frame, 0);
    // Aims half a second before the frame so that it does not sit right at the edge of the view.
    // The view is read again below, after the messages are dispatched, because the scroll moves
    // it.
    panel.scrollToTime (clip.timeAtFrame (frame) - 0.5, false);
    TrackPanelDocument::dispatchPendingMessages();

    const auto view = document.editor->getTrackViewport().getViewArea();
    const auto x = juce::roundToInt (panel.xOfTime (clip.timeAtFrame (frame)));
    const auto y = juce::roundToInt (panel.curveY (source.pitch[static_cast<size_t> (frame)]));
    if (! view.contains (x, y))
        GTEST_SKIP() << "the covered pitch lies outside the view";

    // Only the lead's hidden frames are tested: the front clip's own curve may cross there.
    const auto& front = *document.model().findSource (document.secondSource);
    const auto& frontClip = *document.model().findClip (document.secondClip);
    // The front clip's frame at the same moment on the timeline, not the same frame number. It is
    // held at 0 or above before it indexes the pitches.
    const auto frontFrame = frontClip.frameAtTime (clip.timeAtFrame (frame));
    const auto frontY = juce::roundToInt (panel.curveY (front.pitch[static_cast<size_t> (std::max (0, frontFrame))]));
    // Closer than 6 pixels, the front clip's visible line could reach the probe and be taken for
    // the hidden curve, so the case is skipped rather than failed.
    if (std::abs (frontY - y) < 6)
        GTEST_SKIP() << "the front clip's curve lies on the hidden one";

    const auto curves = paintLayer (document, [&panel] (juce::Graphics& g) { panel.paintPitchCurves (g); });
    writeTestPicture (overBackdrop (curves), "trackpanel-hidden-curve.png");
    EXPECT_EQ (alphaNear (curves, { x - view.getX(), y - view.getY() }, 1), 0) << x - view.getX() << "," << y - view.getY()
        << " hidden " << first << ".." << last << " frame " << frame;
}

TEST (TrackPanelCurvesGui, NoteBarNamesTheRowsAndHighlightsTheDraggedOne)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    auto& bar = *document.editor->getNoteBar();

    // Equal height and position let the bar use the panel's row positions without an offset of its
    // own.
    EXPECT_EQ (bar.getHeight(), panel.getHeight());
    EXPECT_EQ (bar.getY(), panel.getY());

    // The horizontal zoom is passed back unchanged, so only the row height varies: rows of 18
    // pixels give an 11 point name, rows of 24 give 13.
    panel.setExactZoom (panel.getPxPerSecond(), 18.0f);
    EXPECT_FLOAT_EQ (bar.nameFont().getHeight(), 11.0f);
    panel.setExactZoom (panel.getPxPerSecond(), 24.0f);
    EXPECT_FLOAT_EQ (bar.nameFont().getHeight(), 13.0f);
    // Lays the editor out again at the new row height before positions are read from the bar and
    // the panel.
    document.editor->resized();
    TrackPanelDocument::dispatchPendingMessages();

    // Rows lie where the panel draws the notes' rows.
    EXPECT_NEAR (bar.rowTop (60), panel.yOfPitch (60.0f) - panel.getPxPerSemitone() * 0.5f, 1.0f);

    // The row of the dragged note is highlighted, then not.
    const auto view = document.editor->getTrackViewport().getViewArea();
    const auto item = panel.getItemIndexByNote().at (document.leadClip)[2];
    const auto& lead = *document.model().findSource (document.leadSource);
    PanelGesture mouse (panel);
    const auto press = panel.getItemBounds (item).getCentre().toFloat();
    // The press acts on the handle under the pointer, so a move has to come first to set the
    // hover. The drag of 2 pixels is a twelfth of a semitone at 24 pixels per row, and the
    // expected row is read from the note after it.
    mouse.move (press);
    ASSERT_EQ (panel.getHoveredHandle(), TrackPanel::bodyHandle);
    mouse.press (press);
    mouse.drag (press.translated (0.0f, 2.0f));
    const auto row = juce::roundToInt (lead.notes[static_cast<size_t> (panel.getItemNoteIndices()[static_cast<size_t> (item)])].pitch);
    ASSERT_EQ (panel.getNoteBarHighlight(), row);
    // Delivers the change to the bar at once; the normal asynchronous message would not have
    // arrived before the snapshot.
    panel.getNoteBarBroadcaster().sendSynchronousChangeMessage();
    const auto probeY = juce::roundToInt (bar.rowTop (row) + panel.getPxPerSemitone() * 0.5f);
    // The strip is 3 pixels high and starts one above the probe, so row 1 of the picture is the
    // middle of the note's row.
    const auto highlighted = bar.createComponentSnapshot ({ 0, probeY - 1, NoteBar::rulerWidth, 3 }, true, 1.0f);
    writeTestPicture (bar.createComponentSnapshot ({ 0, view.getY(), NoteBar::rulerWidth, view.getHeight() }, true, 1.0f),
              "notebar-highlight.png");

    mouse.release (press.translated (0.0f, 2.0f));
    ASSERT_EQ (panel.getNoteBarHighlight(), -1);
    const auto plain = bar.createComponentSnapshot ({ 0, probeY - 1, NoteBar::rulerWidth, 3 }, true, 1.0f);
    // Both snapshots are read at the same pixel, so whatever else the bar paints there cancels out
    // and the difference in brightness is the highlight.
    const auto probeX = NoteBar::rulerWidth - 4;
    EXPECT_GT (highlighted.getPixelAt (probeX, 1).getBrightness(), plain.getPixelAt (probeX, 1).getBrightness() + 0.05f);
}

TEST (TrackPanelCurvesGui, TimeBarShowsBarsAndBeatsOverTheGrid)
{
    TrackPanelDocument document;
    auto& timeBar = document.editor->getTimeBar();
    auto& panel = document.panel();
    {
        // The settings are fetched, changed in one field and handed back, which leaves the rest of
        // the grid as it was.
        auto grid = panel.getBeatGridSettings();
        grid.showBeats = true;
        panel.setBeatGridSettings (grid);
    }
    timeBar.setCycle (1.0f, 3.0f, true);

    const auto view = document.editor->getTrackViewport().getViewArea();
    const auto picture = timeBar.createComponentSnapshot ({ view.getX(), 0, view.getWidth(), TimeBar::rulerHeight }, true, 1.0f);
    writeTestPicture (picture, "timebar-beats.png");

    // The cycle band in the lower half is lighter than the ruler beside it.
    const auto inside = juce::roundToInt (2.0f * panel.getPxPerSecond()) - view.getX();
    const auto outside = juce::roundToInt (4.0f * panel.getPxPerSecond()) + 10 - view.getX();
    ASSERT_LT (outside, picture.getWidth());
    EXPECT_GT (picture.getPixelAt (inside, 26).getBrightness(), picture.getPixelAt (outside, 26).getBrightness() + 0.1f);
}

// The points of a pitch drawing: light in the Note View, the curve's own colour at their frame in
// the Pitch Track View; under the drawn stretch the curve as it was shows faintly.
TEST (TrackPanelCurvesGui, DrawingPointsTakeTheCurveColourAndTheOldCurveShowsFaintly)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    const auto& lead = *document.model().findSource (document.leadSource);
    const auto& clip = *document.model().findClip (document.leadClip);
    const auto view = document.editor->getTrackViewport().getViewArea();
    panel.setEditMode (TrackPanel::pitchDrawingMode, false);

    // One point three semitones over the third note, left hovered (drawn filled).
    const auto time = 1.45f;
    // The frame under the pen tells which original pitch to draw against: the point goes three
    // semitones above it, so the old curve and the new point do not overlap.
    const auto frame = clip.frameAtTime (time);
    const auto unedited = lead.pitchBackup[static_cast<size_t> (frame)];
    const juce::Point<float> pen (time * panel.getPxPerSecond() + 4.0f, panel.yOfPitch (unedited + 3.0f) + 4.0f);
    // Pressing and releasing at one spot makes a single point and leaves the pointer on it, which
    // is why it counts as hovered.
    PanelGesture (panel).dragFromTo (pen, pen);
    ASSERT_EQ (panel.getDrawingPoints().size(), 1u);
    ASSERT_EQ (panel.getHoveredDrawingPoint(), 0);

    // A reference into the panel's own list, good only while the drawing is not changed. The point
    // stores its height in rows, so multiplying by the row height gives its panel y.
    const auto& point = panel.getDrawingPoints().front();
    const auto centre = juce::Point<float> (point.time * panel.getPxPerSecond(), point.rows * panel.getPxPerSemitone()).roundToInt()
                        - view.getPosition();
    // Paints the layer afresh at each call, so the same pixel can be read under different view
    // styles.
    const auto pointColour = [&]
    {
        const auto layer = paintLayer (document, [&panel] (juce::Graphics& g) { panel.paintDrawingPoints (g); });
        return layer.getPixelAt (centre.x, centre.y);
    };

    EXPECT_EQ (pointColour().getARGB(), 0xfff5f5f5u);

    panel.setViewStyle (true, true);
    const auto expected = colourRamp (panel.curveColourValue (lead, point.frame));
    EXPECT_EQ (pointColour().getARGB(), expected.getARGB());
    // Without this the colour check would prove nothing if the ramp happened to give the light
    // colour of the Note View.
    EXPECT_NE (expected.getARGB(), 0xfff5f5f5u);

    // In the Note View the old curve runs faintly where the drawing replaced it.
    panel.setViewStyle (false, true);
    const auto curves = paintLayer (document, [&panel] (juce::Graphics& g) { panel.paintPitchCurves (g); });
    writeTestPicture (overBackdrop (curves), "trackpanel-drawing-under.png");
    const auto oldY = juce::roundToInt (panel.curveY (unedited)) - view.getY();
    const auto x = juce::roundToInt (panel.xOfTime (clip.timeAtFrame (frame))) - view.getX();
    // Bounded on both sides: near 0 the old curve would be missing, and above 140 it would look
    // like a normal curve, which exceeds 200 in the pitch curve test.
    const auto faint = alphaNear (curves, { x, oldY }, 1);
    EXPECT_GT (faint, 40);
    EXPECT_LT (faint, 140);

    panel.setViewStyle (true, true);
    writeTestPicture (overBackdrop (paintLayer (document, [&panel] (juce::Graphics& g)
                                        {
                                            panel.paintPitchCurves (g);
                                            panel.paintDrawingPoints (g);
                                        })),
              "trackpanel-drawing-points-pitch-track.png");
}
