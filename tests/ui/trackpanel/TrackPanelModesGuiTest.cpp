#include "PanelGesture.h"
#include "support/TrackPanelDocument.h"

#include "model/SourceData.h"
#include "ui/editor/EditControlBar.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <gtest/gtest.h>

namespace
{
    void writePicture (const juce::Image& image, const char* name)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST (TrackPanelModesGui, PitchDrawingShowsItsPointsUnderTheEditBar)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    PanelGesture mouse (panel);
    panel.setEditMode (TrackPanel::pitchDrawingMode, false);

    const auto& lead = *document.model().findSource (document.leadSource);
    const auto pen = [&] (float time, float pitch)
    {
        return juce::Point<float> (time * panel.pxPerSecond + 4.0f, panel.yOfPitch (pitch) + 4.0f);
    };

    for (const auto& [time, pitch] : { std::pair<float, float> { 1.25f, 66.0f }, { 1.45f, 63.0f }, { 1.65f, 67.5f } })
        mouse.dragFromTo (pen (time, pitch), pen (time, pitch));

    ASSERT_EQ (panel.drawingPoints.size(), 3u);
    ASSERT_TRUE (panel.editControlBar->isVisible());
    ASSERT_NE (lead.pitch.values(), lead.pitchBackup);

    const auto picture = document.paintEditor();
    writePicture (picture, "track-panel-pitch-drawing.png");

    // The bar sits 10 px below the top of the view, centred over the part the viewport shows.
    const auto bar = document.editor->getLocalArea (panel.editControlBar.get(), panel.editControlBar->getLocalBounds());
    const auto* shown = panel.getParentComponent();
    const auto view = document.editor->getLocalArea (shown, shown->getLocalBounds());
    EXPECT_EQ (bar.getY(), view.getY() + 10);
    EXPECT_NEAR (bar.getCentreX(), view.getCentreX(), 2);
    EXPECT_EQ (picture.getPixelAt (bar.getX() + 24, bar.getY() + 2), BrightnessManager::scaled (juce::Colour (0xff2c2c2c)));

    // Each point is a light circle on the panel.
    const auto& point = panel.drawingPoints.front();
    const auto centre = document.editor->getLocalPoint (&panel, juce::Point<float> (point.time * panel.pxPerSecond,
                                                                                     point.rows * panel.pxPerSemitone)).roundToInt();
    const auto ring = picture.getPixelAt (centre.x + 5, centre.y);
    EXPECT_GT (ring.getBrightness(), 0.7f);
}

TEST (TrackPanelModesGui, TemporaryNoteShowsItsFrameAndHandles)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    PanelGesture mouse (panel);
    panel.setEditMode (TrackPanel::temporaryNoteMode, false);

    const auto y = static_cast<float> (-panel.getY() + 30);
    mouse.dragFromTo ({ 1.0f * panel.pxPerSecond, y }, { 1.6f * panel.pxPerSecond, y });
    ASSERT_TRUE (panel.temporaryNoteActive);
    mouse.move (panel.temporaryNoteRect.getCentre().toFloat());

    const auto picture = document.paintEditor();
    writePicture (picture, "track-panel-temporary-note.png");

    // The note's outline is light against the dark rows.
    const auto rect = document.editor->getLocalArea (&panel, panel.temporaryNoteRect);
    EXPECT_GT (picture.getPixelAt (rect.getX() + rect.getWidth() / 2, rect.getY()).getBrightness(), 0.6f);
}
