/*
 * Paints single layers of the track panel into small images and checks pixels, and checks the
 * layout of the track name tab and the quick help box in numbers. Each test builds its own
 * document, sets zoom, scale or grid on the panel, paints only the area it needs and compares with
 * expected colours or with a second painting that lacks the layer in question. Areas are given in
 * panel coordinates, but pixels are read relative to the area's corner. Where a line's thickness
 * matters, the darkness is summed over several pixels, because an antialiased line spreads over
 * its neighbours.
 */
#include "support/TestPictures.h"
#include "support/ComponentLookup.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** One layer (or several) of the panel painted over an area given in panel coordinates. */
    template <typename Paint>
    juce::Image paintArea (TrackPanel& panel, juce::Rectangle<int> area, Paint&& paint)
    {
        // The image starts out fully transparent, so a pixel's alpha shows whether the layer
        // painted there at all.
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        // The shift puts the area's corner at pixel (0, 0) and comes before the clip, which is
        // given in panel coordinates.
        g.setOrigin (-area.getPosition());
        g.reduceClipRegion (area);
        paint (g);
        juce::ignoreUnused (panel);
        return image;
    }

    juce::Rectangle<int> visibleArea (const TrackPanelDocument& document)
    {
        return document.editor->getTrackViewport().getViewArea();
    }

    // Notes count upwards from the panel's bottom edge, and the half moves from the row's edge to
    // its middle. With a height of 600, a low note of 48 and 20 pixels a semitone, note 60 is at
    // 600 - 12.5 x 20 = 350. The height must match the zoom for this to hold.
    float rowCentreY (const TrackPanel& panel, int note)
    {
        return (float) panel.getHeight() - ((float) (note - panel.getLowNote()) + 0.5f) * panel.getPxPerSemitone();
    }

    // Expected colours pass through the brightness setting like the painted ones, so plain
    // literals can be compared.
    juce::Colour scaled (juce::uint32 argb) { return BrightnessManager::scaled (juce::Colour (argb)); }

    // Compares red, green and blue only; alpha is left out and has to be checked separately.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    /** The vertical zoom set as the zoom slider would, with the panel's height following it. */
    void setVerticalZoom (TrackPanel& panel, float pxPerSemitone)
    {
        panel.setExactZoom (panel.getPxPerSecond(), pxPerSemitone);
        // rowCentreY() measures from the panel's height, so a zoom without this resize would give
        // rows in the wrong place.
        panel.setSize (panel.getWidth(), juce::roundToInt ((float) (panel.getHighNote() - panel.getLowNote()) * pxPerSemitone));
    }

    void setPitchLines (TrackPanelDocument& document, bool on)
    {
        // No notification is sent, so the painting has to take the toggle's state from the button
        // itself.
        child<juce::ToggleButton> (*document.editor->getSideBar(), "showPitchLinesToggle").setToggleState (on, juce::dontSendNotification);
    }
}

TEST (TrackPanelBackgroundGui, RowsFollowTheScaleOrTheAccidentals)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    // A pitch line would run through the middle of a row, just where the pixels are read.
    setPitchLines (document, false);
    const auto area = visibleArea (document);
    const auto light = scaled (0xff3b3a41), dark = scaled (0xff333338);

    struct Case { int key, scale; int note; bool lighter; const char* what; };
    // A note belongs to the scale by its distance from the key. Note 61 in key 1 has distance 0
    // and is in; note 62 has distance 1, which a major scale lacks. A key and scale of -1 mean no
    // scale, and then the accidental decides.
    const Case cases[] = {
        { -1, -1, 60, true,  "C without a scale is natural" },
        { -1, -1, 61, false, "C# without a scale is a sharp" },
        { 0, 0, 61, false,   "C# is outside C major" },
        { 0, 0, 62, true,    "D is in C major" },
        { 1, 0, 61, true,    "C# is in C# major, whatever its accidental" },
        { 1, 0, 62, false,   "D is outside C# major" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        panel.setScale (c.key, c.scale);
        const auto image = paintArea (panel, area, [&] (juce::Graphics& g) { panel.paintBackground (g); });
        // From panel to image coordinates. The two checks that follow make sure the row is in view
        // before a pixel is read.
        const auto y = juce::roundToInt (rowCentreY (panel, c.note)) - area.getY();
        ASSERT_GE (y, 0);
        ASSERT_LT (y, image.getHeight());
        // Between two grid lines of the first second.
        const auto x = juce::roundToInt (0.25f * panel.getPxPerSecond()) - area.getX();
        EXPECT_TRUE (near (image.getPixelAt (x, y), c.lighter ? light : dark)) << image.getPixelAt (x, y).toDisplayString (true);
    }
}

TEST (TrackPanelBackgroundGui, SeparatorGrowsWithTheVerticalZoomAndPitchLinesDrawMiddleLines)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    setPitchLines (document, false);
    // Without a scale note 60 is a natural, so its row has the lighter colour that all the weights
    // below are measured against.
    panel.setScale (-1, -1);
    const auto x = juce::roundToInt (0.25f * panel.getPxPerSecond());
    const auto rowA = scaled (0xff3b3a41), separator = scaled (0xff1e1e1e);

    // The darkness a row's bottom edge adds, summed over a column: the line's thickness.
    const auto separatorWeight = [&] (float pxPerSemitone)
    {
        // The zoom has to be set first, since the row's position depends on it.
        setVerticalZoom (panel, pxPerSemitone);
        const auto bottom = juce::roundToInt (rowCentreY (panel, 60) + pxPerSemitone / 2.0f);
        // One column, six pixels high, that ends exactly at the row's lower edge.
        const juce::Rectangle<int> area (x, bottom - 6, 1, 6);
        const auto image = paintArea (panel, area, [&] (juce::Graphics& g) { panel.paintBackground (g); });
        // Each pixel adds 0 in the row's colour and 1 in the full line colour. A line of 1.6
        // pixels drawn as one full pixel and one at 0.6 therefore sums to 1.6.
        auto weight = 0.0f;
        for (auto y = 0; y < area.getHeight(); ++y)
            weight += (rowA.getBrightness() - image.getPixelAt (0, y).getBrightness()) / (rowA.getBrightness() - separator.getBrightness());
        return weight;
    };

    EXPECT_NEAR (separatorWeight (panel.getMinPxPerSemitone()), 0.8f, 0.15f);
    EXPECT_NEAR (separatorWeight (panel.getMaxPxPerSemitone()), 1.6f, 0.15f);

    setVerticalZoom (panel, 30.0f);
    setPitchLines (document, true);
    const auto middle = juce::roundToInt (rowCentreY (panel, 60));
    // At 30 pixels a semitone the row reaches 15 pixels to either side of its middle, so these 20
    // stay clear of the separators. The middle is at y = 10 in the image.
    const juce::Rectangle<int> area (x, middle - 10, 1, 20);
    const auto image = paintArea (panel, area, [&] (juce::Graphics& g) { panel.paintBackground (g); });
    // A line 1.5 pixels thick through the middle of a natural note's row.
    const auto line = scaled (0xff0a0a0a);
    auto weight = 0.0f;
    for (auto y = 5; y < 15; ++y)
        weight += (rowA.getBrightness() - image.getPixelAt (0, y).getBrightness()) / (rowA.getBrightness() - line.getBrightness());
    EXPECT_NEAR (weight, 1.5f, 0.15f);
    // Six pixels above the middle, outside the line.
    EXPECT_TRUE (near (image.getPixelAt (0, 4), rowA)) << "the rest of the row is the one row colour";
}

TEST (TrackPanelBackgroundGui, GridLinesEveryMinuteWhenFarOutAndOnBeatsAndBars)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    setPitchLines (document, false);
    // The area begins at x = 0, so x in the image is x in the panel and a time times the zoom
    // gives the column directly.
    const juce::Rectangle<int> area (0, visibleArea (document).getY(), std::min (panel.getWidth(), 1000), 200);
    const auto y = 100;
    const auto column = [&] (const juce::Image& image, float x) { return image.getPixelAt ((int) std::floor (x), y).getBrightness(); };
    // Read on the same row as column(), seven pixels to the right, so the row's own colour drops
    // out of the comparison.
    const auto between = [&] (const juce::Image& image, float x) { return image.getPixelAt ((int) std::floor (x) + 7, y).getBrightness(); };

    {
        auto grid = panel.getBeatGridSettings();
        grid.showBeats = false;
        panel.setBeatGridSettings (grid);
    }
    panel.setExactZoom (2.0f, panel.getPxPerSemitone());   // below 3 pixels a second: one line a minute
    auto image = paintArea (panel, area, [&] (juce::Graphics& g) { panel.paintBackground (g); });
    // One minute at 2 pixels a second is x = 120, and the line is looked for in the pixel just
    // before it.
    EXPECT_LT (column (image, 60.0f * 2.0f - 0.5f), between (image, 60.0f * 2.0f - 0.5f)) << "a line at one minute";
    EXPECT_FLOAT_EQ (column (image, 20.0f * 2.0f - 0.5f), between (image, 20.0f * 2.0f - 0.5f)) << "none at 20 s";

    panel.setExactZoom (300.0f, panel.getPxPerSemitone());
    image = paintArea (panel, area, [&] (juce::Graphics& g) { panel.paintBackground (g); });
    EXPECT_LT (column (image, 2.0f * 300.0f - 0.5f), between (image, 2.0f * 300.0f - 0.5f)) << "a line every second";

    // 120 BPM in 4/4: a beat every 0.5 s, a bar every 2 s, drawn thicker.
    {
        auto grid = panel.getBeatGridSettings();
        grid.showBeats = true;
        grid.tempo = 120.0;
        grid.beatsPerBar = 4;
        grid.gridDivision = 1;
        grid.useHostTempo = false;
        panel.setBeatGridSettings (grid);
    }
    image = paintArea (panel, area, [&] (juce::Graphics& g) { panel.paintBackground (g); });
    EXPECT_LT (column (image, 0.5f * 300.0f - 0.5f), between (image, 0.5f * 300.0f)) << "a beat line";
    // Adds up the darkness of seven columns around x, because a single pixel would not tell a
    // thick line from a thin one. The reference is 40 pixels to the right, clear of the next beat,
    // which is 150 pixels away.
    const auto barDarkness = [&] (float x)
    {
        auto sum = 0.0f;
        for (auto dx = -3; dx <= 3; ++dx)
            sum += between (image, x + 40.0f) - image.getPixelAt ((int) std::floor (x) + dx, y).getBrightness();
        return sum;
    };
    // The bar line at 2 s must carry at least 1.4 times the darkness of the beat line at 0.5 s.
    EXPECT_GT (barDarkness (2.0f * 300.0f - 1.0f), barDarkness (0.5f * 300.0f - 0.5f) * 1.4f) << "bar lines are thicker than beat lines";
}

TEST (TrackPanelBackgroundGui, ClipAreasShadeOnlyWhereNoClipLies)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    const auto& lead = *document.model().findClip (document.leadClip);
    const auto lastEnd = (float) document.model().findClip (document.secondClip)->effectiveEnd();
    // The shaded point is taken halfway between the last clip's end and the document's end, so
    // there must be a gap between them.
    ASSERT_GT (panel.getDocumentLength() - lastEnd, 0.2f) << "the document ends after the last clip";

    const auto y = visibleArea (document).getY() + 50;
    // Paints one pixel at the given time, with or without the clip layer on top of the background.
    // The two results differ only by what that layer adds.
    const auto pixelAt = [&] (float seconds, bool withClipAreas)
    {
        const juce::Rectangle<int> area (juce::roundToInt (seconds * panel.getPxPerSecond()), y, 1, 1);
        const auto image = paintArea (panel, area, [&] (juce::Graphics& g)
        {
            panel.paintBackground (g);
            if (withClipAreas)
                panel.paintClipAreas (g);
        });
        return image.getPixelAt (0, 0);
    };

    // An alpha of 0x4c is about 30 percent, laid over the background by hand to get the expected
    // colour.
    const auto shade = scaled (0xff141414).withAlpha ((juce::uint8) 0x4c);
    const auto afterClips = (lastEnd + panel.getDocumentLength()) / 2.0f;
    EXPECT_TRUE (near (pixelAt (afterClips, true), pixelAt (afterClips, false).overlaidWith (shade)));
    // 2.5 s into the lead clip is also past the end of the clip added below, which stops at 2 s.
    const auto insideLead = (float) lead.start + 2.5f;
    EXPECT_TRUE (near (pixelAt (insideLead, true), pixelAt (insideLead, false), 0));

    // A clip that lies wholly inside the lead clip leaves the rest of the lead unshaded.
    document.addClip (document.secondSource, lead.start + 1.0, lead.start + 2.0);
    panel.refreshAfterModelChange (true, false, false);
    // The clip that starts last has ended here but the lead has not. Shading that went by the last
    // clip's end alone would darken this point.
    EXPECT_TRUE (near (pixelAt (insideLead, true), pixelAt (insideLead, false), 0));

    // A boundary line at the lead clip's end (x = end x pps - 1, 3 pixels wide).
    const auto boundary = pixelAt ((float) lead.effectiveEnd() - 0.5f / panel.getPxPerSecond(), true);
    // Half a pixel before the end rounds to a column inside the line whichever way it goes. The
    // same pixel without the layer is the reference.
    EXPECT_FALSE (near (boundary, pixelAt ((float) lead.effectiveEnd() - 0.5f / panel.getPxPerSecond(), false), 0));

    // The standalone program draws no clip areas.
    TrackPanelDocument standalone (RunMode::standalone);
    auto& other = standalone.panel();
    // The time after the clips is reused from the first document, with the x taken from this
    // panel's own zoom.
    const juce::Rectangle<int> area (juce::roundToInt (afterClips * other.getPxPerSecond()), y, 1, 1);
    const auto plain = paintArea (other, area, [&] (juce::Graphics& g) { other.paintBackground (g); });
    const auto layered = paintArea (other, area, [&] (juce::Graphics& g) { other.paintBackground (g); other.paintClipAreas (g); });
    EXPECT_EQ (plain.getPixelAt (0, 0), layered.getPixelAt (0, 0));
}

TEST (TrackPanelBackgroundGui, TrackNameTabFitsTheNameAndTheSwitcherButton)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    const auto view = visibleArea (document);
    // The visible switcher button widens the tab, so it is hidden to measure the plain width
    // first.
    panel.getTrackChooserButton().setVisible (false);

    auto w = 0.0f;
    // The method returns the tab and writes the width of the text into w; the tab adds 24 pixels
    // to it.
    auto tab = panel.trackNameTab ("Lead Vocal", w);
    EXPECT_GT (w, 30.0f);
    EXPECT_FLOAT_EQ (tab.getWidth(), w + 24.0f);
    EXPECT_FLOAT_EQ (tab.getHeight(), 34.0f);
    EXPECT_EQ (tab.getPosition().roundToInt(), view.getPosition()) << "in the view's upper-left corner";

    panel.getTrackChooserButton().setVisible (true);
    tab = panel.trackNameTab ("Lead Vocal", w);
    // The button takes another 36 pixels: 24 + 36 = 60.
    EXPECT_FLOAT_EQ (tab.getWidth(), w + 60.0f);

    panel.getTrackChooserButton().setVisible (false);
    tab = panel.trackNameTab (juce::String::repeatedString ("Very long track name ", 20), w);
    // A long name is limited to the view's width less 110, and the usual 24 pixels come on top.
    EXPECT_LE (tab.getWidth(), (float) (view.getWidth() - 110 + 24));

    panel.setEditMode (TrackPanel::harmonyMode, false);
    EXPECT_FLOAT_EQ (panel.trackNameTab ("Lead Vocal", w).getY(), (float) view.getY() + 20.0f) << "below the harmony strip";
    // Back to the mode without the strip, because the pixels read below assume a tab at the top of
    // the view.
    panel.setEditMode (TrackPanel::pitchAmplitudeMode, false);

    // Painted in the host's colour; nothing at all without a name.
    const auto paintName = [&]
    {
        return paintArea (panel, view, [&] (juce::Graphics& g) { panel.paintTrackName (g); });
    };
    panel.setHostTrackSource ([] { return TrackPanel::HostTrack { "Lead Vocal", juce::Colour (0xffd02020) }; });
    const auto named = paintName();
    writeTestPicture (named, "track-panel-name-tab.png");
    // Close to the left edge and inside the tab's height of 34, so the tab's own colour is read
    // there.
    const auto inTab = named.getPixelAt (4, 30);
    EXPECT_GT (inTab.getAlpha(), 0x80);
    EXPECT_GT (inTab.getRed(), 2 * inTab.getGreen()) << "the host's red";

    // A colour with alpha 0 means that the host gave none.
    panel.setHostTrackSource ([] { return TrackPanel::HostTrack { "Lead Vocal", juce::Colour (0x00000000) }; });
    const auto plain = paintName().getPixelAt (4, 30);
    EXPECT_TRUE (std::abs (plain.getRed() - plain.getGreen()) <= 3) << "grey without a host colour";

    panel.setHostTrackSource ([] { return TrackPanel::HostTrack {}; });
    const auto empty = paintName();
    for (auto x = 0; x < 100; x += 5)
        EXPECT_EQ (empty.getPixelAt (x, 10).getAlpha(), 0);
}

TEST (TrackPanelBackgroundGui, QuickHelpSitsUnderTheButtonThenBesideItThenLosesRows)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    const auto font = PelinorFonts::arial (13.0f);

    // The empty pair is a separator between two groups.
    panel.setQuickHelpEntries ({ { "Undo", "ctrl + Z" }, {}, { "Pitch Mode", "1" } });
    auto layout = panel.quickHelpLayout();
    const auto button = panel.getAutoPitchCorrectButton().getBounds().toFloat();
    // The left column is as wide as its longest text, rounded up to whole pixels.
    const auto leftWidth = std::ceil (font.getStringWidthFloat ("Pitch Mode"));
    ASSERT_FALSE (layout.box.isEmpty());
    EXPECT_FLOAT_EQ (layout.box.getRight(), button.getRight());
    EXPECT_FLOAT_EQ (layout.box.getWidth(), leftWidth + 30.0f + 30.0f) << "a key text wider than 30 adds only 30";
    EXPECT_FLOAT_EQ (layout.box.getHeight(), 6.0f + 16.0f + 9.0f + 16.0f + 6.0f);
    // The first row starts below the margin of 6. A text row takes 16 and a separator 9, so the
    // next tops are 6 + 16 = 22 and 22 + 9 = 31.
    EXPECT_EQ (layout.rowTops, (std::vector<float> { 6.0f, 22.0f, 31.0f }));
    // Below the button with a gap of 7 when it is shown; when it is hidden the box moves up into
    // its place.
    const auto expectedTop = panel.getAutoPitchCorrectButton().isVisible() ? button.getBottom() + 7.0f : button.getY() + 1.0f;
    EXPECT_FLOAT_EQ (layout.box.getY(), expectedTop);

    const auto picture = document.paintVisiblePanel();
    writeTestPicture (picture, "track-panel-quick-help.png");

    // Twelve rows in groups, and the window made lower and lower.
    std::vector<std::pair<juce::String, juce::String>> rows;
    // A separator goes in before commands 3, 6 and 9, which makes 15 entries. In full the box
    // needs 6 + 12 x 16 + 3 x 9 + 6 = 231 pixels.
    for (int i = 0; i < 12; ++i)
    {
        if (i > 0 && i % 3 == 0)
            rows.emplace_back();
        rows.emplace_back ("Command " + juce::String (i), juce::String (i));
    }
    panel.setQuickHelpEntries (rows);

    // Both flags stay set once raised. They show after the loop that each stage was really
    // reached, and inside it that the box moved before any row was dropped.
    auto movedLeft = false, lostRows = false;
    for (auto height = 600; height >= 150; height -= 10)
    {
        document.editor->setSize (1000, height);
        // The button has to be placed for the new height before the layout is read, since the box
        // is positioned from it.
        panel.layoutOverlayControls();
        layout = panel.quickHelpLayout();
        if (layout.box.isEmpty())
            continue;

        const auto b = panel.getAutoPitchCorrectButton().getBounds().toFloat();
        SCOPED_TRACE (height);
        // Beside the button means at least 9 pixels left of it, with 0.01 for rounding; otherwise
        // the right edges line up.
        if (layout.box.getRight() <= b.getX() - 9.0f + 0.01f)
            movedLeft = true;
        else
            EXPECT_FLOAT_EQ (layout.box.getRight(), b.getRight());

        // At least one row is needed, as kept - 1 is used as an index below.
        ASSERT_FALSE (layout.rowTops.empty());
        const auto kept = layout.rowTops.size();
        EXPECT_FALSE (rows[kept - 1].first.isEmpty()) << "a separator is never the last row";
        // The height follows the rows that are left: the last one is text, 16 high, with the
        // margin of 6 under it.
        EXPECT_FLOAT_EQ (layout.box.getHeight(), layout.rowTops.back() + 16.0f + 6.0f);
        if (kept < rows.size())
        {
            lostRows = true;
            EXPECT_TRUE (movedLeft) << "rows go only once the box is beside the button";
        }
    }
    EXPECT_TRUE (movedLeft);
    EXPECT_TRUE (lostRows);

    // Too low for any row: nothing.
    document.editor->setSize (1000, 60);
    panel.layoutOverlayControls();
    EXPECT_TRUE (panel.quickHelpLayout().box.isEmpty());

    panel.setQuickHelpEntries ({});
    EXPECT_TRUE (panel.quickHelpLayout().box.isEmpty());
}

TEST (TrackPanelBackgroundGui, QuickHelpBoxIsPaintedWithItsRows)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    panel.setQuickHelpEntries ({ { "Undo", "ctrl + Z" }, { "Redo", "ctrl + Y" } });
    const auto box = panel.quickHelpLayout().box;
    ASSERT_FALSE (box.isEmpty());

    // The box has fractional edges, so the image takes the smallest whole-pixel area that holds
    // it.
    const auto area = box.getSmallestIntegerContainer();
    const auto image = paintArea (panel, area, [&] (juce::Graphics& g) { panel.paintQuickHelp (g); });
    // Three pixels above the bottom is inside the lower margin of 6, where no text can be hit.
    const auto fill = image.getPixelAt (image.getWidth() / 2, image.getHeight() - 3);
    EXPECT_TRUE (near (fill, scaled (0xff262626), 6)) << fill.toDisplayString (true);
    EXPECT_GE (fill.getAlpha(), 0xe0);

    // Some light text pixels in the first row.
    auto light = 0;
    // The first row lies between y = 6 and y = 22. The fill is far darker than 0.6, so only text
    // can pass that mark.
    for (auto x = 9; x < image.getWidth() - 9; ++x)
        for (auto y = 6; y < 22; ++y)
            light += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (light, 10);
}
