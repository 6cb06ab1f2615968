/*
 * Runs tables of inputs through CommandLine::documentPath, which turns a parameter string into a
 * full path or nothing, and WindowGeometry::keepOnScreen, which moves or shrinks a saved window
 * rectangle. No window is opened: the displays are plain rectangles.
 */
#include "standalone/CommandLine.h"
#include "standalone/WindowGeometry.h"

#include <gtest/gtest.h>

TEST (CommandLineTest, OnePathQuotedOrNotAndNothingElse)
{
    // Relative paths are resolved against this folder; absolute ones ignore it. Spaces do not
    // split an unquoted path.
    const juce::File cwd ("/home/user/music");
    struct Case { const char* parameters; const char* path; };
    const Case cases[] = {
        { "", "" },
        { "   ", "" },
        { "-NSDocumentRevisionsDebugMode YES", "" },
        { " -NSDocumentRevisionsDebugMode YES ", "" },
        { "/a/take.wav", "/a/take.wav" },
        { "\"/a/my take.wav\"", "/a/my take.wav" },
        { "'/a/my take.wav'", "/a/my take.wav" },
        { "/a/my take.wav", "/a/my take.wav" },
        { "take.wav", "/home/user/music/take.wav" },
        { "\"sub dir/take.wav\"", "/home/user/music/sub dir/take.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CommandLine::documentPath (c.parameters, cwd), juce::String (c.path)) << c.parameters;
}

TEST (WindowGeometryTest, ARectangleStaysWhereEnoughOfItsTopEdgeShowsElseComesIntoTheMainDisplay)
{
    const juce::Rectangle<int> main (0, 0, 1920, 1040);
    const juce::Array<juce::Rectangle<int>> oneDisplay { main };
    // The second display begins at x 1920, where the first ends. The rectangle from 1800 to 2100
    // tested last thus shows 120 px on one and 180 px on the other, 300 together.
    const juce::Array<juce::Rectangle<int>> twoDisplays { main, { 1920, 0, 1280, 1000 } };

    struct Case { juce::Rectangle<int> saved; const juce::Array<juce::Rectangle<int>>* areas; juce::Rectangle<int> expected; };
    // In the second row 1920 - 1770 leaves 150 px showing, so x becomes 1920 - 1000 = 920 while y
    // stays 50.
    const Case cases[] = {
        { { 100, 100, 1000, 600 }, &oneDisplay, { 100, 100, 1000, 600 } },
        { { 1770, 50, 1000, 600 }, &oneDisplay, { 920, 50, 1000, 600 } },     // 150 px on screen: moved in
        { { 1670, 50, 1000, 600 }, &oneDisplay, { 1670, 50, 1000, 600 } },    // 250 px: stays
        { { 2200, 100, 1000, 600 }, &twoDisplays, { 2200, 100, 1000, 600 } }, // on the second display
        { { 2200, 100, 3000, 1200 }, &oneDisplay, { 0, 0, 1920, 1040 } },     // that display is gone: shrunk
        { { -900, -50, 1000, 600 }, &oneDisplay, { 0, 0, 1000, 600 } },       // above and left of the area
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowGeometry::keepOnScreen (c.saved, *c.areas, main), c.expected) << c.saved.toString();

    // Pieces on two displays count from the leftmost to the rightmost point.
    EXPECT_EQ (WindowGeometry::visibleTopEdge ({ 1800, 10, 300, 400 }, twoDisplays), 300);
}
