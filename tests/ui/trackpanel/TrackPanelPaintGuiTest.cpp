/*
 * Paints the whole editor into an image and probes single pixels to check what the track panel
 * draws. The tests take item rectangles from the panel, convert them to editor coordinates and
 * compare the pixel there with the note's pitch, activity or hover state. They cover the default
 * view, a zoomed view at double resolution with scale colours, and a hovered note with its
 * handles. Each picture is also written out under a fixed name.
 */
#include "support/TestPictures.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <gtest/gtest.h>

namespace
{
    juce::File pictureFile (const char* name)
    {
        // Relative to the working directory, so the pictures land wherever the tests are started.
        return juce::File::getCurrentWorkingDirectory().getChildFile (name);
    }
}

TEST (TrackPanelPaintGui, EditorAtDefaultSizeShowsTheNotesOfBothClips)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    auto& editor = *document.editor;
    const auto& lead = *document.model().findSource (document.leadSource);

    // The note a quarter tone off, and one on pitch, both selected.
    constexpr int quarterToneNote = 5, onPitchNote = 2;
    const auto quarterToneItem = panel.getItemIndexByNote().at (document.leadClip)[quarterToneNote];
    const auto onPitchItem = panel.getItemIndexByNote().at (document.leadClip)[onPitchNote];
    ASSERT_GE (quarterToneItem, 0);
    ASSERT_GE (onPitchItem, 0);
    ASSERT_NEAR (lead.notes[quarterToneNote].pitch, 64.5f, 0.15f);
    // Only the on-pitch item ends up selected; the quarter-tone item stays without a frame and
    // serves as the comparison further down.
    panel.getLassoSelection().selectOnly (onPitchItem);

    const auto picture = document.paintEditor();
    writeTestPicture (picture, pictureFile ("track-panel-default.png"));
    EXPECT_EQ (picture.getWidth(), 1000);
    EXPECT_EQ (picture.getHeight(), 600);

    // The panel can be larger than its viewport, so visibility is judged by the viewport's area,
    // expressed in the editor's coordinates like the picture.
    const auto viewInEditor = editor.getLocalArea (&editor.getTrackViewport(), editor.getTrackViewport().getLocalBounds());
    const auto inEditor = [&] (juce::Point<int> p) { return editor.getLocalPoint (&panel, p); };
    const auto bodyPixel = [&] (size_t item)
    {
        // A little above the centre line, which is drawn in the darker line colour.
        const auto& r = panel.getItemRects()[item];
        // A sixth of the height scales with the zoom, and the minimum of 2 keeps flat notes off
        // the line: a height of 30 gives 5, a height of 6 gives 2.
        return inEditor ({ r.getCentreX(), r.getCentreY() - std::max (2, r.getHeight() / 6) });
    };

    // Every active note in view is drawn where the model puts it, blue when it is on pitch and
    // red when it is a quarter tone off; the notes the second clip hides are drawn faint.
    int probed = 0;
    for (size_t i = 0; i < panel.getItemRects().size(); ++i)
    {
        const auto at = bodyPixel (i);
        // Skips notes scrolled out of view and those within 40 pixels of the viewport's edge.
        if (! viewInEditor.reduced (40).contains (at))
            continue;

        const auto pixel = picture.getPixelAt (at.x, at.y);
        // The item lists run in parallel: the same index gives the rectangle, the source and the
        // note's position within that source.
        const auto& note = document.model().findSource (panel.getItemSourceIds()[i])->notes[static_cast<size_t> (panel.getItemNoteIndices()[i])];
        SCOPED_TRACE ("item " + juce::String ((int) i) + " pitch " + juce::String (note.pitch) + " at " + at.toString()
                      + " pixel " + pixel.toDisplayString (true));
        // The rectangle has whole pixels while the pitch position is fractional, hence the
        // tolerance of one pixel.
        EXPECT_NEAR (panel.getItemRects()[i].getCentreY(), panel.yOfPitch (note.pitch), 1.0f);

        if (panel.getItemInactive()[i])
        {
            // Faint: well below an active note's 0.6, over rows that are themselves about 0.3.
            EXPECT_LT (pixel.getBrightness(), 0.55f);
            continue;
        }

        ++probed;
        // Scales the distance to the nearest semitone to 0..1: a pitch of 64.5 gives 1.0 and 64.05
        // gives 0.1. Between 0.2 and 0.8 the colour is a mixture, so neither hue is checked.
        const auto offPitch = 2.0f * std::abs (note.pitch - std::round (note.pitch));
        if (offPitch > 0.8f)
        {
            EXPECT_GT (pixel.getRed(), 2 * pixel.getBlue());
        }
        else if (offPitch < 0.2f)
        {
            EXPECT_GT (pixel.getBlue(), 2 * pixel.getRed());
        }
        // Brightness is the largest channel, so this needs red or blue above 153 of 255, while
        // green stays low for both hues.
        EXPECT_GT (pixel.getBrightness(), 0.6f);
        EXPECT_LT (pixel.getGreen(), 40);
    }
    // Without a minimum count the loop would also pass if it had skipped every note.
    EXPECT_GE (probed, 8);

    // The selection frame is a light outline just outside the selected note's top edge.
    const auto& selected = panel.getItemRects()[static_cast<size_t> (onPitchItem)];
    const auto frameTop = inEditor ({ selected.getCentreX(), selected.getY() });
    // The brighter of two rows is taken, so the outline may fall on the rectangle's top row or on
    // the one above.
    const auto frameRow = std::max (picture.getPixelAt (frameTop.x, frameTop.y).getBrightness(),
                                    picture.getPixelAt (frameTop.x, frameTop.y - 1).getBrightness());
    EXPECT_GT (frameRow, 0.7f);
    const auto unselected = panel.getItemRects()[static_cast<size_t> (quarterToneItem)];
    // One row above the unselected note there is no outline, so the darker background must show.
    const auto plainTop = inEditor ({ unselected.getCentreX(), unselected.getY() - 1 });
    EXPECT_LT (picture.getPixelAt (plainTop.x, plainTop.y).getBrightness(), 0.5f);

    EXPECT_TRUE (panel.getViewOrderButton().isVisible()) << "the clips overlap";
}

TEST (TrackPanelPaintGui, ScrolledHighDensityViewOfTheOverlap)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    // The synchronous notification runs the listeners before this call returns, so the scroll on
    // the next line works with the new zoom.
    panel.getHorizontalZoomSlider().setValue (500.0, juce::sendNotificationSync);
    panel.scrollToTime (TrackPanelDocument::secondClipStart - 0.5, true);
    panel.setScale (4, 0);   // E major: the Cs and Gs lie outside, the As and Bs inside
    panel.setScaleDisplay (true);

    const auto picture = document.paintEditor (2.0f);
    writeTestPicture (picture, pictureFile ("track-panel-overlap-scale-colours.png"));
    EXPECT_EQ (picture.getWidth(), 2000);

    // With scale colours every active note is blue (in the scale) or red (out of it).
    auto& editor = *document.editor;
    int inScale = 0, outOfScale = 0;
    for (size_t i = 0; i < panel.getItemRects().size(); ++i)
    {
        const auto& r = panel.getItemRects()[i];
        // The picture has two pixels per editor unit, so a point at (300, 120) is read at (600,
        // 240).
        const auto at = editor.getLocalPoint (&panel, juce::Point<int> (r.getCentreX(), r.getCentreY() - r.getHeight() / 6)) * 2;
        // The margin is taken off before doubling, so it amounts to 80 pixels of the picture.
        const auto viewInEditor = editor.getLocalArea (&editor.getTrackViewport(), editor.getTrackViewport().getLocalBounds()).reduced (40) * 2;
        if (panel.getItemInactive()[i] || ! viewInEditor.contains (at))
            continue;

        const auto pitch = document.model().findSource (panel.getItemSourceIds()[i])->notes[static_cast<size_t> (panel.getItemNoteIndices()[i])].pitch;
        const auto pixel = picture.getPixelAt (at.x, at.y);
        // The lookup uses the nearest whole pitch, so 63.8 is looked up as 64.
        if (panel.getScaleNotes().count (juce::roundToInt (pitch)) > 0)
        {
            ++inScale;
            EXPECT_GT (pixel.getBlue(), pixel.getRed()) << pitch;
        }
        else
        {
            ++outOfScale;
            EXPECT_GT (pixel.getRed(), pixel.getBlue()) << pitch;
        }
    }
    // Both kinds must have been seen, or one of the two colour checks would have gone untested.
    EXPECT_GT (inScale, 0);
    EXPECT_GT (outOfScale, 0);
}

TEST (TrackPanelPaintGui, HoveredNoteShowsItsHandlesAndTheReadout)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    auto& editor = *document.editor;
    const auto item = panel.getItemIndexByNote().at (document.leadClip)[5];
    const auto& rect = panel.getItemRects()[static_cast<size_t> (item)];

    const auto event = [&] (juce::Point<float> at)
    {
        // A plain move: no modifier keys, one click, not dragged, and the same point as both the
        // current and the mouse-down position.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, juce::Time(), at, juce::Time(), 1, false);
    };
    // The first move makes the note hovered, which gives it the handle rectangles that the second
    // move aims at.
    panel.mouseMove (event (rect.getCentre().toFloat()));
    panel.mouseMove (event (panel.getHandleRects()[1 + TrackPanel::finePitchHandle].getCentre()));
    ASSERT_EQ (panel.getHoveredHandle(), TrackPanel::finePitchHandle);

    const auto picture = document.paintEditor();
    writeTestPicture (picture, pictureFile ("track-panel-handles.png"));

    // The hovered strip is lighter than the others; the read-out box sits raised above the note.
    const auto at = [&] (juce::Point<float> p) { return editor.getLocalPoint (&panel, p.roundToInt()); };
    // Both probes use the same offset from their strip's centre, so like is compared with like.
    // Handle rectangles start at index 1 of the list, hence the added one.
    const auto hovered = at (panel.getHandleRects()[1 + TrackPanel::finePitchHandle].getCentre().translated (6.0f, 3.0f));
    const auto other = at (panel.getHandleRects()[1 + TrackPanel::vibratoHandle].getCentre().translated (6.0f, 3.0f));
    EXPECT_GT (picture.getPixelAt (hovered.x, hovered.y).getBrightness(), picture.getPixelAt (other.x, other.y).getBrightness() + 0.15f);

    // For a note centred at x 200 with its top at 300, this probes (172, 254.5) before rounding,
    // near the upper left of the raised box.
    const auto readout = at ({ static_cast<float> (rect.getCentreX() - 28), static_cast<float> (rect.getY()) - 30.5f - 18.0f + 3.0f });
    const auto box = picture.getPixelAt (readout.x, readout.y);
    EXPECT_LT (box.getBrightness(), 0.25f) << "the dark read-out box";
    EXPECT_TRUE (panel.getReadoutText().endsWith (" cent"));
}
