/*
 * Checks the colours and the deviation of a note image request on their own, then whole rendered
 * images. The colour test needs no panel, the deviation test changes the scale display of a real
 * one, and the image tests fill their request from a document through requestFor. Rendered pixels
 * are compared with what the request itself computes, so the absolute colour values rest on the
 * colour test alone.
 */
#include "ui/support/TrackPanelDocument.h"

#include "model/SourceData.h"
#include "ui/trackpanel/NoteImageRequest.h"

#include <gtest/gtest.h>

namespace
{
    // Integer channels make a failed comparison readable: gtest finds the operator<< below because
    // it stands in the same namespace as the type.
    struct Rgba { int r, g, b, a; };

    Rgba bytes (juce::Colour c) { return { c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha() }; }

    bool operator== (Rgba x, Rgba y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

    std::ostream& operator<< (std::ostream& out, Rgba c)
    {
        return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
    }

    // The panel's item lists run in parallel, so one index picks the clip, source, note, frames
    // and rectangle of the same item. The index is not range-checked, and the request keeps a
    // pointer to the panel, so the document must outlive it.
    NoteImageRequest requestFor (const TrackPanelDocument& document, size_t item)
    {
        const auto& panel = document.panel();
        NoteImageRequest request;
        request.panel = &panel;
        request.clipId = panel.getItemClipIds()[item];
        request.note = document.model().findSource (panel.getItemSourceIds()[item])->notes[static_cast<size_t> (panel.getItemNoteIndices()[item])];
        request.frameRange = panel.getItemFrameRanges()[item];
        request.rect = panel.getItemRects()[item];
        // Needs clipId from above. The whole panel's bounds are passed, not the visible part, so
        // the window does not depend on the scroll position.
        request.window = panel.frameRangeForClip (request.clipId, panel.getLocalBounds(), nullptr);
        return request;
    }
}

TEST (NoteImageRequest, ColoursFollowTheDeviationViewAndBrightness)
{
    NoteImageRequest request;

    struct Case { const char* what; float d, f; bool pitchTrack, inactive; Rgba body, line; float shading; };
    // Red and blue trade places as d goes from 0 to 1. The line has 0.55 of the body's channels,
    // 240 * 0.55 = 132, at alpha 0.8 * 255 = 204. Inactive notes have 0.3 of each alpha: 77 and
    // 61. A factor of 0.8 changes nothing, so settings below 1 do not darken the note.
    const Case cases[] = {
        { "on a semitone", 0.0f, 1.0f, false, false, { 55, 0, 240, 255 }, { 30, 0, 132, 204 }, 1.9f },
        { "half-way between", 1.0f, 1.0f, false, false, { 240, 0, 55, 255 }, { 132, 0, 30, 204 }, 1.9f },
        { "darker setting", 0.0f, 0.8f, false, false, { 55, 0, 240, 255 }, { 30, 0, 132, 204 }, 1.9f },
        { "inactive", 0.0f, 1.0f, false, true, { 55, 0, 240, 77 }, { 30, 0, 132, 61 }, 1.9f },
        { "pitch track view", 0.3f, 1.0f, true, false, bytes (juce::Colour (0xff999999).withAlpha (0.9f)),
          bytes (juce::Colour (0xff2d2d2d).withAlpha (0.8f)), 1.9f },
    };

    for (const auto& c : cases)
    {
        request.pitchTrackView = c.pitchTrack;
        request.inactive = c.inactive;
        const auto colours = request.colours (c.d, c.f);
        EXPECT_EQ (bytes (colours.body), c.body) << c.what;
        EXPECT_EQ (bytes (colours.line), c.line) << c.what;
        EXPECT_FLOAT_EQ (colours.shading, c.shading) << c.what;
    }

    // A brighter setting raises the colours by f^0.65 and the shading constant by f.
    request.pitchTrackView = false;
    request.inactive = false;
    // The shading constant becomes 1.9 * 1.5 = 2.85.
    const auto bright = request.colours (1.0f, 1.5f);
    EXPECT_FLOAT_EQ (bright.shading, 2.85f);
    // The body's 240 / 255 = 0.94 times 1.5^0.65 = 1.30 is past full brightness.
    EXPECT_NEAR (bright.body.getBrightness(), 1.0f, 0.01f);
    // Even a small rise shows: 1.1^0.65 = 1.06 lifts the brightness from 0.94 to about 1.
    EXPECT_GT (request.colours (0.0f, 1.1f).body.getBrightness(), request.colours (0.0f, 1.0f).body.getBrightness());
}

TEST (NoteImageRequest, DeviationFromTheSemitoneOrTheScale)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    NoteImageRequest request;
    request.panel = &panel;

    struct Case { float pitch; bool scaleShown, pitchTrack; float d; };
    // Without the scale, d is twice the distance to the nearest semitone: 59.9 is 0.1 away and
    // gives 0.2, 61.5 gives the full 1. With C major shown, 61.0 gives 0.9 although it is exactly
    // on a semitone, because that note is not in the scale.
    const Case cases[] = { { 60.0f, false, false, 0.0f }, { 60.25f, false, false, 0.5f }, { 61.5f, false, false, 1.0f },
                           { 59.9f, false, false, 0.2f },
                           { 60.25f, true, false, 0.1f }, { 61.0f, true, false, 0.9f },     // C major
                           { 61.0f, true, true, 0.0f } };                                    // the grey view ignores the scale

    // The request points at this panel, so the display switched in the loop reaches deviation()
    // without refilling the request.
    panel.setScale (0, 0);
    for (const auto& c : cases)
    {
        panel.setScaleDisplay (c.scaleShown);
        request.note.pitch = c.pitch;
        request.pitchTrackView = c.pitchTrack;
        EXPECT_NEAR (request.deviation(), c.d, 1.0e-5f) << c.pitch;
    }
}

TEST (NoteImageRequest, ImageTakesThePixelScaleAndShadesTheBody)
{
    TrackPanelDocument document;
    const auto request = requestFor (document, 2);

    for (const auto scale : { 1.0f, 2.0f })
    {
        auto scaled = request;
        scaled.pixelScale = scale;
        const auto image = renderNoteImage (scaled);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (request.rect.getWidth() * scale));
        EXPECT_EQ (image.getHeight(), juce::roundToInt (request.rect.getHeight() * scale));

        // Just above the centre line the body has its own colour; the edge rows are shaded darker.
        const auto x = image.getWidth() / 2;
        // The offset grows with the pixel scale, 3 pixels at 1 and 6 at 2, so both images are
        // probed at the same place in the note.
        const auto nearCentre = image.getPixelAt (x, image.getHeight() / 2 - juce::roundToInt (3 * scale));
        const auto body = request.colours (request.deviation(), BrightnessManager::colourFactor()).body;
        EXPECT_NEAR (nearCentre.getBlue(), body.getBlue(), 6) << scale;
        EXPECT_NEAR (nearCentre.getRed(), body.getRed(), 6) << scale;
        EXPECT_EQ (nearCentre.getAlpha(), 255);

        // Outside the body the image stays transparent: the corners of a note whose ends taper.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }
}

TEST (NoteImageRequest, NothingToSampleGivesATransparentImage)
{
    TrackPanelDocument document;
    auto request = requestFor (document, 2);

    // Both ends are put on one frame 10 past the note's range, so the window and the note share no
    // frame.
    request.window.firstFrame = request.window.lastFrame = request.frameRange.second + 10;   // window past the note
    const auto image = renderNoteImage (request);
    // An invalid image has no width or height, and the loops below would then pass without looking
    // at a pixel.
    ASSERT_TRUE (image.isValid());
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}
