/*
 * Drives the track panel through one edit mode per test, paints the whole editor into a picture
 * and checks both the panel's state and single pixels of that picture. Each test builds its own
 * document, points the mouse helper at its panel, sets the mode and then moves or drags. The state
 * is asserted before the painting, so a pixel check runs only after the gesture took effect.
 * Positions begin in panel coordinates and are converted to editor coordinates before a pixel is
 * read, because the picture covers the editor.
 */
#include "PanelGesture.h"
#include "support/TestPictures.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/SourceData.h"
#include "ui/editor/EditControlBar.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <gtest/gtest.h>

TEST (TrackPanelModesGui, PitchDrawingShowsItsPointsUnderTheEditBar)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    PanelGesture mouse (panel);
    panel.setEditMode (TrackPanel::pitchDrawingMode, false);

    // A reference, so the comparison after the gestures reads the pitch values as the drawing left
    // them.
    const auto& lead = *document.model().findSource (document.leadSource);
    const auto pen = [&] (float time, float pitch)
    {
        return juce::Point<float> (time * panel.getPxPerSecond() + 4.0f, panel.yOfPitch (pitch) + 4.0f);
    };

    // Start and end are equal, so each pass is a press and release on one spot and should leave
    // one point.
    for (const auto& [time, pitch] : { std::pair<float, float> { 1.25f, 66.0f }, { 1.45f, 63.0f }, { 1.65f, 67.5f } })
        mouse.dragFromTo (pen (time, pitch), pen (time, pitch));

    ASSERT_EQ (panel.getDrawingPoints().size(), 3u);
    ASSERT_TRUE (panel.getEditControlBar()->isVisible());
    // pitchBackup holds the last committed pitch, so a difference shows that the drawing already
    // acts on the live curve.
    ASSERT_NE (lead.pitch.values(), lead.pitchBackup);

    const auto picture = document.paintEditor();
    writeTestPicture (picture, "track-panel-pitch-drawing.png");

    // The bar sits 10 px below the top of the view, centred over the part the viewport shows.
    const auto bar = document.editor->getLocalArea (panel.getEditControlBar(), panel.getEditControlBar()->getLocalBounds());
    const auto* shown = panel.getParentComponent();
    const auto view = document.editor->getLocalArea (shown, shown->getLocalBounds());
    EXPECT_EQ (bar.getY(), view.getY() + 10);
    EXPECT_NEAR (bar.getCentreX(), view.getCentreX(), 2);
    EXPECT_EQ (picture.getPixelAt (bar.getX() + 24, bar.getY() + 2), BrightnessManager::scaled (juce::Colour (0xff2c2c2c)));

    // Each point is a light circle on the panel.
    const auto& point = panel.getDrawingPoints().front();
    // A point stores seconds and rows, not pixels, so both are scaled by the current zoom before
    // the conversion to the editor.
    const auto centre = document.editor->getLocalPoint (&panel, juce::Point<float> (point.time * panel.getPxPerSecond(),
                                                                                     point.rows * panel.getPxPerSemitone())).roundToInt();
    const auto ring = picture.getPixelAt (centre.x + 5, centre.y);
    EXPECT_GT (ring.getBrightness(), 0.7f);
}

TEST (TrackPanelModesGui, TemporaryNoteShowsItsFrameAndHandles)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    PanelGesture mouse (panel);
    panel.setEditMode (TrackPanel::temporaryNoteMode, false);

    // The panel's y goes negative as it scrolls up inside its parent, so -getY() is the first
    // visible row: at y = -400 this gives 430, 30 px below the visible top.
    const auto y = static_cast<float> (-panel.getY() + 30);
    mouse.dragFromTo ({ 1.0f * panel.getPxPerSecond(), y }, { 1.6f * panel.getPxPerSecond(), y });
    ASSERT_TRUE (panel.hasTemporaryNote());
    mouse.move (panel.getTemporaryNoteRect().getCentre().toFloat());

    const auto picture = document.paintEditor();
    writeTestPicture (picture, "track-panel-temporary-note.png");

    // The note's outline is light against the dark rows.
    const auto rect = document.editor->getLocalArea (&panel, panel.getTemporaryNoteRect());
    EXPECT_GT (picture.getPixelAt (rect.getX() + rect.getWidth() / 2, rect.getY()).getBrightness(), 0.6f);
}

TEST (TrackPanelModesGui, TimingMarkersAndTheHoveredMarkersHandle)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    PanelGesture mouse (panel);
    panel.setEditMode (TrackPanel::timingMode, false);
    panel.setSnapTimesSource ([]
    {
        // Forty beats half a second apart, from 0 to 19.5 s.
        std::vector<double> beats;
        for (auto i = 0; i < 40; ++i)
            beats.push_back (i * 0.5);
        return beats;
    });

    // The clip's list holds indices into the panel-wide marker times, so the fourth entry has to
    // be looked up there to get a time.
    const auto marker = panel.getClipTimingMarkers().at (document.leadClip)[3];
    const auto x = panel.getTimingMarkerTimes()[static_cast<size_t> (marker)] * panel.getPxPerSecond();
    mouse.move ({ x + 2.0f, static_cast<float> (-panel.getY() + 60) });
    ASSERT_EQ (panel.getHoveredTimingMarker(), marker);

    const auto picture = document.paintEditor();
    writeTestPicture (picture, "track-panel-timing.png");

    // The hover handle's circle lies right of the marker, at the mouse's height.
    const auto centre = document.editor->getLocalPoint (&panel, juce::Point<float> (std::floor (x) + 24.5f, static_cast<float> (-panel.getY() + 60)));
    EXPECT_GT (picture.getPixelAt (juce::roundToInt (centre.x) + 6, juce::roundToInt (centre.y)).getBrightness(), 0.4f) << "the chevron's tip";
}

TEST (TrackPanelModesGui, NotesPlusMinusPreviewsASplitAndAMerge)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    PanelGesture mouse (panel);
    panel.setEditMode (TrackPanel::notesPlusMinusMode, false);

    // The clip's note number leads to an item index, and that index to the rectangle; the two
    // numberings need not agree.
    const auto rect = panel.getItemRects()[static_cast<size_t> (panel.getItemIndexByNote().at (document.leadClip)[2])];
    mouse.move ({ rect.getX() + rect.getWidth() * 0.4f, static_cast<float> (rect.getCentreY()) });
    ASSERT_EQ (panel.getTooltip(), "Split Note");
    writeTestPicture (document.paintEditor(), "track-panel-split.png");

    const auto next = panel.getItemRects()[static_cast<size_t> (panel.getItemIndexByNote().at (document.leadClip)[3])];
    // Just 3 px past the first note's right edge and halfway between the two centres, where the
    // tool offers a merge instead of a split.
    mouse.move ({ static_cast<float> (rect.getRight() + 3), (rect.getCentreY() + next.getCentreY()) / 2.0f });
    ASSERT_EQ (panel.getTooltip(), "Merge Notes");
    const auto picture = document.paintEditor();
    writeTestPicture (picture, "track-panel-merge.png");

    // The merged shape's light outline crosses the gap between the two notes.
    const auto gapX = (rect.getRight() + next.getX()) / 2;
    // A column through the gap should cut the outline at least twice, once along its top and once
    // along its bottom. The scan runs 40 px past both notes so that an outline drawn outside their
    // rectangles is still met.
    auto lightRows = 0;
    for (auto y = std::min (rect.getY(), next.getY()) - 40; y < std::max (rect.getBottom(), next.getBottom()) + 40; ++y)
    {
        const auto p = document.editor->getLocalPoint (&panel, juce::Point<int> (gapX, y));
        if (picture.getPixelAt (p.x, p.y).getBrightness() > 0.7f)
            ++lightRows;
    }
    EXPECT_GE (lightRows, 2);
}
