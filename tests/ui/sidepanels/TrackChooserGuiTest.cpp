#include "SwitcherTestSupport.h"

#include "support/TestPictures.h"
#include "ui/support/TrackPanelDocument.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
    /** Gives the editor the two sung voices of the track panel fixture through a state round trip. */
    void loadSungVoices (MainComponent& editor, MainComponent& from)
    {
        juce::MemoryOutputStream state;
        from.getSession().writeState (state);
        juce::MemoryInputStream in (state.getData(), state.getDataSize(), false);
        ASSERT_TRUE (editor.getSession().readState (in));
        editor.getTrackPanel()->refreshAfterModelChange (false, true, false);
    }

    /** The picture of the window with the switcher open, the rows' positions in it. */
    juce::Image paintOpenSwitcher (SharedKeyInstances& tracks, PluginEditor& window)
    {
        auto& chooser = tracks.chooser();
        chooser.show (window, true);
        chooser.changeStampMs = 0;
        TrackPanelDocument::dispatchPendingMessages();
        chooser.layoutInEditor();
        return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    }

    juce::Point<int> inWindow (const PluginEditor& window, const juce::Component& c, juce::Point<int> p)
    {
        return window.getLocalPoint (&c, p);
    }

    class TrackChooserGui : public ::testing::Test
    {
    protected:
        TrackPanelDocument voices;
    };
}

TEST_F (TrackChooserGui, TwoRowsWithNamesKeysOverviewsAndTheHint)
{
    SharedKeyInstances tracks ({ 0, 1 });
    loadSungVoices (tracks.editor (0), *voices.editor);
    auto& window = tracks.window (0);
    const auto picture = paintOpenSwitcher (tracks, window);
    writeTestPicture (picture, "track-switcher-two-rows.png");

    auto& row = tracks.row (0);
    EXPECT_EQ (row.shortcutIndex, 0);
    EXPECT_EQ (tracks.row (1).shortcutIndex, 1);

    // The key box right of the overview, 30 wide for the function keys, in its fixed grey.
    EXPECT_EQ (row.keyBoxWidth, 30);
    EXPECT_EQ (row.keyBoxX, row.getWidth() - 24 - 30 - 8);
    const auto keyBoxCorner = inWindow (window, row, { row.keyBoxX + 2, 10 });
    EXPECT_EQ (picture.getPixelAt (keyBoxCorner.x, keyBoxCorner.y).getARGB(), 0xff505050u);

    // The name tab carries the host colour: reddish for track 1, bluish for track 2.
    const auto tab0 = inWindow (window, row, { row.overview.getX() + 3, row.overview.getY() + 17 });
    const auto tab1 = inWindow (window, tracks.row (1), { row.overview.getX() + 3, row.overview.getY() + 17 });
    const auto red = picture.getPixelAt (tab0.x, tab0.y), blue = picture.getPixelAt (tab1.x, tab1.y);
    EXPECT_GT (red.getRed(), red.getBlue());
    EXPECT_GT (blue.getBlue(), blue.getRed());

    // The first track's overview shows its clips; the empty second one only its frame colour.
    const auto& image = row.overview.getImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 2 * row.overview.getWidth());
    int drawn = 0;
    for (int x = 0; x < image.getWidth(); x += 4)
        drawn += image.getPixelAt (x, image.getHeight() / 2).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (drawn, 40) << "clip shapes across the track";
    const auto emptyImage = tracks.row (1).overview.getImage();
    EXPECT_EQ (emptyImage.getPixelAt (emptyImage.getWidth() / 2, emptyImage.getHeight() / 2).getAlpha(), 0);

    // The hint of the first openings by the button sits between the toggles and the buttons.
    auto& chooser = tracks.chooser();
    const auto hintArea = inWindow (window, chooser, { (chooser.customToggle.getRight() + chooser.trackShortcutsButton.getX()) / 2, 20 });
    int bright = 0;
    for (int dx = -120; dx < 120; ++dx)
        for (int dy = -12; dy < 12; ++dy)
            bright += picture.getPixelAt (hintArea.x + dx, hintArea.y + dy).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT (bright, 100) << "hint text";

    // Hovering a row draws its light rim and the visible-range box in its overview.
    row.mouseMove (mouseEventAt (row.overview, { 40.0f, 40.0f }));
    const auto hovered = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    writeTestPicture (hovered, "track-switcher-hovered.png");
    const auto rim = inWindow (window, row, { row.getWidth() / 2, 1 });
    EXPECT_GT (hovered.getPixelAt (rim.x, rim.y).getBrightness(), 0.5f);
}

TEST_F (TrackChooserGui, EightRowsInCustomOrderScrollInTheWindow)
{
    std::vector<int32_t> indices (8);
    std::iota (indices.begin(), indices.end(), 0);
    SharedKeyInstances tracks (indices);
    for (const size_t i : { 0u, 3u, 6u })
        loadSungVoices (tracks.editor (i), *voices.editor);

    auto& window = tracks.window (0);
    window.setSize (1000, 900);
    tracks.chooser().customToggle.setToggleState (true, juce::sendNotificationSync);
    tracks.chooser().setShortcutType (5);   // ctrl + 1-9
    const auto picture = paintOpenSwitcher (tracks, window);
    writeTestPicture (picture, "track-switcher-eight-rows.png");

    auto& chooser = tracks.chooser();
    EXPECT_GT (chooser.rowContainer.getHeight(), chooser.rowViewport.getHeight()) << "the list scrolls";
    EXPECT_EQ (tracks.row (0).keyBoxWidth, 27) << "digit keys";

    // The drag handle's grip dots in Custom sorting.
    auto& row = tracks.row (1);
    const auto grip = inWindow (window, row, { 8, juce::roundToInt ((float) row.getHeight() / (float) (row.getHeight() / 14 + 1)) });
    EXPECT_GT (picture.getPixelAt (grip.x, grip.y).getBrightness(), 0.4f);
}
