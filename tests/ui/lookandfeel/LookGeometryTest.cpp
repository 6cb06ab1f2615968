#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/TitleBarButtons.h"
#include "ui/lookandfeel/WindowLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    void expectPoint (juce::Point<float> actual, float x, float y)
    {
        EXPECT_NEAR (actual.x, x, 1.0e-4f);
        EXPECT_NEAR (actual.y, y, 1.0e-4f);
    }

    void expectRect (juce::Rectangle<float> actual, float x, float y, float w, float h)
    {
        EXPECT_NEAR (actual.getX(), x, 1.0e-4f);
        EXPECT_NEAR (actual.getY(), y, 1.0e-4f);
        EXPECT_NEAR (actual.getWidth(), w, 1.0e-4f);
        EXPECT_NEAR (actual.getHeight(), h, 1.0e-4f);
    }
}

TEST (LookGeometry, MenuSeparatorAndSmallItemFont)
{
    // A 20 px item: the line is 10 px down, inset 5 px each side.
    EXPECT_EQ (LookGeometry::popupSeparatorRow ({ 0, 0, 100, 20 }), juce::Rectangle<int> (5, 10, 90, 1));
    EXPECT_EQ (LookGeometry::popupSeparatorRow ({ 0, 40, 100, 20 }), juce::Rectangle<int> (5, 50, 90, 1));

    // The font leaves a pixel above and below and 30 % of its height as line gap: a 15 px item
    // takes a 10 px font, a 13 px item 11 / 1.3 = 8.4615 px; from 21 px up the menu's own 14.5 px
    // font fits (a 20 px item would allow only 13.846 px).
    struct Case { int itemHeight; float fontHeight; };
    for (const auto& c : { Case { 15, 10.0f }, Case { 13, 8.461538f }, Case { 20, 13.846154f },
                           Case { 21, 14.5f }, Case { 24, 14.5f } })
        EXPECT_NEAR (LookGeometry::popupItemFontHeight (c.itemHeight, 14.5f), c.fontHeight, 1.0e-4f) << c.itemHeight;
    EXPECT_FLOAT_EQ (LookGeometry::shortcutFontHeight, 12.75f);
}

TEST (LookGeometry, TitleBarButtonsSitAtTheRight)
{
    juce::ScopedJuceInitialiser_GUI gui;
    WindowLookAndFeel look;
    MinimizeButton minimise;
    MaximizeButton maximise (nullptr);
    CloseButton close;
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);

    look.positionDocumentWindowButtons (window, 17, 3, 400, 40, &minimise, &maximise, &close, true);
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (292, 6, 32, 20));
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (328, 6, 32, 20));
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (364, 6, 32, 20));

    // Without a close button nothing moves.
    minimise.setBounds (0, 0, 1, 1);
    look.positionDocumentWindowButtons (window, 0, 0, 200, 40, &minimise, nullptr, nullptr, false);
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));

    std::unique_ptr<juce::Button> made (look.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    EXPECT_NE (dynamic_cast<CloseButton*> (made.get()), nullptr);
    made.reset (look.createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
    EXPECT_NE (dynamic_cast<MinimizeButton*> (made.get()), nullptr);
    made.reset (look.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    EXPECT_NE (dynamic_cast<MaximizeButton*> (made.get()), nullptr);
}

TEST (LookGeometry, TickBoxes)
{
    expectRect (LookGeometry::sideBarTickBox (20, false), 4.0f, 2.5f, 15.0f, 15.0f);
    expectRect (LookGeometry::sideBarTickBox (20, true), 4.0f, 3.0f, 14.0f, 14.0f);
    EXPECT_EQ (LookGeometry::sideBarToggleTextX (false), 25);
    EXPECT_EQ (LookGeometry::sideBarToggleTextX (true), 24);
    expectRect (LookGeometry::sideBarTickFill ({ 4.0f, 2.5f, 15.0f, 15.0f }), 7.5f, 7.0f, 8.0f, 6.0f);
    expectRect (LookGeometry::sideBarTickFill ({ 0.0f, 0.0f, 5.0f, 5.0f }), 3.5f, 4.5f, 0.0f, 0.0f);

    // The preview toggle keeps its box at the right end.
    expectRect (LookGeometry::previewToggleTextArea (60, 16), 0.0f, 1.0f, 38.0f, 16.0f);
    expectRect (LookGeometry::previewToggleBox (60, 16, true), 43.5f, 0.5f, 15.0f, 15.0f);
    expectRect (LookGeometry::previewToggleBox (60, 16, false), 0.5f, 0.5f, 15.0f, 15.0f);
}

TEST (LookGeometry, SliderFigures)
{
    EXPECT_FLOAT_EQ (LookGeometry::linearTrackWidth (20.0f), 5.0f);
    EXPECT_FLOAT_EQ (LookGeometry::linearTrackWidth (40.0f), 6.0f);
    EXPECT_EQ (LookGeometry::sliderThumbSize (20), 10);
    EXPECT_EQ (LookGeometry::sliderThumbSize (31), 12);
    EXPECT_EQ (LookGeometry::sliderThumbSize (15), 7);

    expectRect (LookGeometry::zoomThumb ({ 50.0f, 10.0f }, 10.0f, true), 47.0f, 5.0f, 6.0f, 10.0f);
    expectRect (LookGeometry::zoomThumb ({ 10.0f, 50.0f }, 10.0f, false), 5.0f, 47.0f, 10.0f, 6.0f);

    // The 120 x 18 range slider over 0..100: tips at the component's ends, 12.6 px tall triangles.
    const auto left = LookGeometry::rangeEndTriangle (9.0f, 9.0f, 18.0f, true);
    const auto right = LookGeometry::rangeEndTriangle (111.0f, 9.0f, 18.0f, false);
    expectPoint (left[0], 0.0f, 9.0f);
    expectPoint (right[0], 120.0f, 9.0f);
    EXPECT_NEAR (left[2].y - left[1].y, 12.6f, 1.0e-4f);
    EXPECT_NEAR (right[2].y - right[1].y, 12.6f, 1.0e-4f);

    // Stood on end (18 x 120, minimum at the bottom): the same triangles, transposed.
    const auto bottom = LookGeometry::verticalRangeEndTriangle (111.0f, 9.0f, 18.0f, false);
    const auto top = LookGeometry::verticalRangeEndTriangle (9.0f, 9.0f, 18.0f, true);
    expectPoint (bottom[0], 9.0f, 120.0f);
    expectPoint (top[0], 9.0f, 0.0f);
    EXPECT_NEAR (bottom[2].x - bottom[1].x, 12.6f, 1.0e-4f);
    EXPECT_FLOAT_EQ (top[1].y, 9.0f);
    EXPECT_FLOAT_EQ (top[2].y, 9.0f);

    EXPECT_EQ (LookGeometry::crossFaderSliderBounds (150, 20), juce::Rectangle<int> (22, 0, 106, 20));
    EXPECT_EQ (LookGeometry::crossFaderSliderBounds (30, 20), juce::Rectangle<int> (22, 0, 0, 20));
}

TEST (LookGeometry, ComboArrowPoints)
{
    const auto combo = LookGeometry::comboArrow (100, 20, false);
    expectPoint (combo[0], 81.0f, 8.0f);
    expectPoint (combo[1], 86.0f, 13.0f);
    expectPoint (combo[2], 91.0f, 8.0f);
    const auto preview = LookGeometry::comboArrow (100, 20, true);
    expectPoint (preview[0], 85.0f, 8.0f);
    expectPoint (preview[1], 90.0f, 13.0f);
    expectPoint (preview[2], 95.0f, 8.0f);
    // Odd heights use integer halves.
    expectPoint (LookGeometry::comboArrow (100, 21, false)[1], 86.0f, 13.0f);
}

TEST (LookGeometry, TooltipOpensAwayFromThePointer)
{
    const juce::Rectangle<int> area { 0, 0, 1000, 800 };
    EXPECT_EQ (LookGeometry::tooltipBounds ({ 800, 600 }, 100, 30, area), juce::Rectangle<int> (688, 564, 100, 30));
    EXPECT_EQ (LookGeometry::tooltipBounds ({ 100, 100 }, 100, 30, area), juce::Rectangle<int> (124, 106, 100, 30));
    // Kept inside the parent area.
    EXPECT_EQ (LookGeometry::tooltipBounds ({ 450, 790 }, 100, 30, area), juce::Rectangle<int> (474, 754, 100, 30));
    EXPECT_EQ (LookGeometry::tooltipBounds ({ 10, 10 }, 990, 30, area).getRight(), 1000);
}

TEST (LookGeometry, IconCurves)
{
    // The line-mode curve is the rounded logistic step; the free-draw curve rises monotonically.
    const auto& line = LookGeometry::lineModeCurve();
    EXPECT_FLOAT_EQ (line.front(), 0.000335f);
    EXPECT_FLOAT_EQ (line.back(), 0.999665f);
    for (size_t i = 0; i < line.size(); ++i)
        EXPECT_NEAR (line[i], 1.0 / (1.0 + std::exp (8.0 - 16.0 * (double) i / 19.0)), 5.0e-7) << i;
    const auto& draw = LookGeometry::freeDrawCurve();
    for (size_t i = 1; i < draw.size(); ++i)
        EXPECT_GT (draw[i], draw[i - 1]) << i;

    // The line-mode icon keeps a 7 px margin and steps a twentieth of the rest: 34 x 24 gives 1 px
    // steps, so the 20 points span x 7 .. 26, and the 10 px usable height puts the curve's ends at
    // y 7 + 10 * (1 - 0.999665) = 7.00335 and 7 + 10 * (1 - 0.000335) = 16.99665.
    const auto linePath = LookGeometry::curvePath (line, LookGeometry::lineModeCurveLayout (34.0f, 24.0f));
    expectRect (linePath.getBounds(), 7.0f, 7.00335f, 19.0f, 9.9933f);
    // 54 px wide: 2 px steps, x 7 .. 45.
    const auto widePath = LookGeometry::curvePath (line, LookGeometry::lineModeCurveLayout (54.0f, 24.0f));
    EXPECT_NEAR (widePath.getBounds().getRight(), 45.0f, 1.0e-4f);

    // The free-draw icon starts at 10.5 px and steps (width - 20) / 21.5: 41.5 x 24 gives 1 px steps,
    // x 10.5 .. 29.5; 8 px top margin and 8 px usable height, so y runs from 8 + 8 * (1 - 0.998379)
    // = 8.012968 down to 16 (the curve starts at 0).
    const auto drawPath = LookGeometry::curvePath (draw, LookGeometry::freeDrawCurveLayout (41.5f, 24.0f));
    expectRect (drawPath.getBounds(), 10.5f, 8.012968f, 19.0f, 7.987032f);

    const auto hann = LookGeometry::hannCurve();
    EXPECT_FLOAT_EQ (hann[0], 0.0f);
    EXPECT_NEAR (hann[5], 0.5f, 1.0e-6f);
    EXPECT_NEAR (hann[10], 1.0f, 1.0e-6f);
    EXPECT_NEAR (hann[15], 0.5f, 1.0e-6f);
    EXPECT_GT (hann[19], 0.0f);
}

TEST (LookGeometry, VolumeSegmentsAndZoomMenuSize)
{
    EXPECT_EQ (LookGeometry::volumeLitSegments (1.0f, 1.2, 28), 23);
    EXPECT_EQ (LookGeometry::volumeLitSegments (1.7f, 1.2, 28), 23);
    EXPECT_EQ (LookGeometry::volumeLitSegments (-0.2f, 1.2, 28), 0);
    EXPECT_EQ (LookGeometry::volumeLitSegments (0.5f, 1.2, 28), 12);

    // 195 px wide; the first toggle at 28 px, one every 20 px, 8 px below the last.
    EXPECT_EQ (LookGeometry::zoomMenuSize (6), juce::Rectangle<int> (0, 0, 195, 156));
    EXPECT_EQ (LookGeometry::zoomMenuSize (7), juce::Rectangle<int> (0, 0, 195, 176));
    EXPECT_EQ (LookGeometry::zoomMenuSize (8), juce::Rectangle<int> (0, 0, 195, 196));
}
