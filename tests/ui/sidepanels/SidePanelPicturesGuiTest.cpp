/*
 * Paints side panels and the track panel off screen, stores each picture for viewing and checks a
 * few pixels and positions in it. Each test first brings its panel into a known state, then
 * paints, then samples points converted from a component's coordinates to those of the picture.
 * Colours are compared exactly where a face is flat, and otherwise by brightness or by channel.
 * Layout has to be settled before painting, since the sampled points are taken from the
 * components' final bounds.
 */
#include "support/TestPictures.h"
#include "ui/support/TrackPanelDocument.h"

#include "persistence/MidiFileWriting.h"
#include "persistence/MidiReference.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/sidepanels/AutoPitchCorrectPanel.h"
#include "ui/sidepanels/HarmonizerControlBar.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/PreviewAutoCycleChooser.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/sidepanels/VoicePanel.h"

#include <gtest/gtest.h>

namespace
{
    // Goes through all parents between the component and the editor, so the result fits pictures
    // of the whole editor, not those of the visible panel alone.
    juce::Point<int> inEditor (const TrackPanelDocument& document, const juce::Component& c, juce::Point<int> p)
    {
        return document.editor->getLocalPoint (&c, p);
    }

    // JUCE returns transparent black for a point outside the image, so callers must pass points
    // that lie within the picture.
    juce::Colour pixel (const juce::Image& image, juce::Point<int> p)   { return image.getPixelAt (p.x, p.y); }
}

TEST (SidePanelPicturesGui, HarmonyListWithThreeVoicesBelowThePanel)
{
    TrackPanelDocument document;
    auto& editor = *document.editor;
    editor.setHarmonizerPanelShown (true);
    editor.resized();

    // The rows are added after the first layout, so resized runs again below to place them. The
    // view is then scrolled to the top and pending messages are handled before the picture is
    // taken.
    auto& list = *editor.getHarmonizerPanel();
    for (int i = 0; i < 3; ++i)
        list.addVoice (true);
    list.getVoicePanel (0)->setValues ({ 80.0f, -40.0f, 4.0f, 0.0f, 0.0f, false, false });
    list.getVoicePanel (1)->setValues ({ 60.0f, 35.0f, 7.0f, -2.5f, 1.2f, false, false });
    list.getVoicePanel (2)->setValues ({ 50.0f, 0.0f, -5.0f, 3.0f, 0.0f, false, true });
    editor.resized();
    editor.getHarmonizerViewport().setViewPosition (0, 0);
    TrackPanelDocument::dispatchPendingMessages();

    const auto image = document.paintEditor();
    writeTestPicture (image, "harmony-list.png");

    // Row backgrounds, the header text colour and the value colours of the text boxes.
    const auto rowTop = inEditor (document, *list.getVoicePanel (1), { 20, 3 });
    EXPECT_EQ (pixel (image, rowTop).getRed(), pixel (image, rowTop).getBlue()) << "rows are grey";
    const auto& pitch = list.getVoicePanel (1)->pitchSlider;
    EXPECT_GT (pitch.findColour (juce::Slider::textBoxTextColourId).getRed(),
               pitch.findColour (juce::Slider::textBoxTextColourId).getBlue());
    EXPECT_TRUE (list.addButton.isVisible());
    // Three rows of 46 pixels with 30 above them and a gap of 8 give 30 + 138 + 8 = 176. Another
    // voice would move the button down by 46.
    EXPECT_EQ (list.addButton.getY(), 30 + 3 * 46 + 8);
}

TEST (SidePanelPicturesGui, CorrectionPanelAtTheTopRightOfTheView)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    document.editor->getSideBar()->setScale (0, 0, true);   // C, "Major"
    // The selection works with item indices, so the lead clip's sixth note is looked up in the map
    // from notes to items first.
    panel.getLassoSelection().selectOnly (panel.getItemIndexByNote().at (document.leadClip)[5]);
    panel.showAutoPitchCorrectPanel();

    auto& correction = *panel.getAutoPitchCorrectPanel();
    // Unlike a silent change, this notifies the panel at once, so its reaction is already part of
    // the picture.
    correction.amountSlider.setValue (60.0, juce::sendNotificationSync);
    correction.snapToScaleToggle.setToggleState (true, juce::sendNotification);

    const auto image = document.paintEditor();
    writeTestPicture (image, "auto-pitch-correction.png");

    const auto& viewport = document.editor->getTrackViewport();
    // The view width leaves out a vertical scroll bar, so the panel is measured from the visible
    // area's corner. With that corner at (900, 50) the panel's own would be (894, 56).
    const auto topRight = document.editor->getLocalPoint (&viewport, juce::Point<int> (viewport.getViewWidth(), 0));
    const auto panelTopRight = inEditor (document, correction, { correction.getWidth(), 0 });
    EXPECT_EQ (panelTopRight, topRight + juce::Point<int> (-6, 6));
    EXPECT_EQ (correction.getWidth(), 290);
    EXPECT_EQ (correction.getHeight(), 235);
    // The expected colour passes through the same brightness scaling as the painted one, so the
    // check does not depend on the brightness setting.
    EXPECT_EQ (pixel (image, inEditor (document, correction, { 200, 120 })).getARGB(),
               BrightnessManager::scaled (juce::Colour (0xff2c2c2c)).getARGB()) << "the panel's face";
    correction.cancel();
}

TEST (SidePanelPicturesGui, HarmonyModeWithItsToolBar)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    panel.setEditMode (TrackPanel::harmonyMode, false);
    // Clearing first makes the two ranges added below the only ones on this timeline, with a gap
    // from 2.4 to 3.5 between them.
    document.model().clearHarmonyTimeline (0);
    document.model().addHarmonyRange (0, 0.6f, 2.4f, true);
    document.model().addHarmonyRange (0, 3.5f, 5.5f, true);
    panel.repaint();

    const auto image = document.paintEditor();
    writeTestPicture (image, "harmony-mode.png");

    auto& bar = *panel.getHarmonizerControlBar();
    const auto barCentre = inEditor (document, bar, { 43, 1 });
    const auto shown = pixel (image, barCentre);
    EXPECT_LT (shown.getBrightness(), 0.25f) << "the bar's dark face over the panel";
    EXPECT_TRUE (bar.isVisible());
}

TEST (SidePanelPicturesGui, PreviewAndAutoCycleChooser)
{
    // A target that only hands out fixed values. Its setters do nothing, so the chooser cannot
    // alter what the picture shows.
    struct Values : PreviewAutoCycleChooser::Target
    {
        // The type is qualified because plain Values means the enclosing struct here.
        PreviewAutoCycleChooser::Values values;
        PreviewAutoCycleChooser::Values previewAutoCycleValues() const override { return values; }
        void setPreviewMode (int) override {}
        void setAutoCycleMode (int) override {}
        void setPreviewEditing (bool, int) override {}
        void setPreviewAutoCycleAdd (int, int, bool, bool) override {}
    } target;
    target.values.editingSound = true;
    target.values.autoCycleMode = 3;

    // Declared before the components so that it is destroyed after them. JUCE has to be running
    // for as long as they exist.
    juce::ScopedJuceInitialiser_GUI juce;
    MainComponent editor;
    editor.setRunMode (RunMode::standalone);
    PreviewAutoCycleChooser chooser (target, &editor);
    // Copies the target's values into the chooser, so they have to be set before this call.
    chooser.loadFromTarget();
    chooser.setHoveredButton (chooser.previewButtons[1].get());
    chooser.setVisible (true);

    constexpr float scale = 3.0f;
    const auto image = chooser.createComponentSnapshot (chooser.getLocalBounds(), true, scale);
    writeTestPicture (image, "preview-auto-cycle-chooser.png");

    // The snapshot is three times the component's size, so this pixel shows the point (180, 100)
    // of the chooser.
    EXPECT_EQ (pixel (image, { 540, 300 }).getARGB(), BrightnessManager::scaled (juce::Colour (0xff282828)).getARGB());
}

TEST (SidePanelPicturesGui, MidiReferenceDrawnAndTransposed)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    auto& reference = document.editor->getSession().getMidiReferenceData();

    // An exported reference: a bar between the lead's notes, where nothing else is drawn.
    MidiImportInfo info;
    info.tracks.push_back ({ "", { { 0.25f, 1.5f, 66, 1.0f } } });
    // Sends the reference through a real file, covering writing and importing as well as drawing.
    // The file is deleted when this object goes out of scope.
    juce::TemporaryFile file (".mid");
    ASSERT_TRUE (writeMidiFile (file.getFile(), info));
    ASSERT_TRUE (document.editor->importMidiReference (file.getFile().getFullPathName()));
    panel.scrollToTime (0.0, true);

    const auto& viewport = document.editor->getTrackViewport();
    // The note starts at 0.25 and lasts 1.5, so its middle is at 0.25 + 0.75 = 1.0 second. The
    // scroll position is subtracted because the picture holds only the visible part of the panel.
    const auto barCentre = [&] (float semitones) {
        const auto x = juce::roundToInt (1.0f * panel.getPxPerSecond()) - viewport.getViewPositionX();
        const auto y = juce::roundToInt (panel.yOfPitch (66.0f + semitones)) - viewport.getViewPositionY();
        return juce::Point<int> (x, y);
    };

    // The background without the reference is painted first, at the same scroll position, so each
    // later picture can be compared with it pixel by pixel.
    const auto plain = [&] {
        reference.setShown (false);
        return document.paintVisiblePanel();
    }();
    reference.setShown (true);
    const auto shown = document.paintVisiblePanel();
    writeTestPicture (document.paintEditor(), "midi-reference.png");

    const auto at = barCentre (0.0f);
    EXPECT_LT (pixel (shown, at).getBrightness(), pixel (plain, at).getBrightness()) << "a darker bar over the row";

    // Moves the bar from pitch 66 to 63. The old spot must equal the background exactly, while the
    // new one only has to be darker than its own row.
    reference.setTranspose (-3.0);
    const auto transposed = document.paintVisiblePanel();
    EXPECT_EQ (pixel (transposed, at).getARGB(), pixel (plain, at).getARGB()) << "gone from its row";
    EXPECT_LT (pixel (transposed, barCentre (-3.0f)).getBrightness(), pixel (plain, barCentre (-3.0f)).getBrightness())
        << "three rows lower";
}
