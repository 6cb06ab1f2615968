/*
 * Draws icons and text into a small transparent image and judges them by the alpha of its pixels.
 * paint() runs one drawing call and returns the image; paintedArea() then gives the extent of what
 * is at least half covered, and alphaAt() probes single points. Icons are placed at the image's
 * middle, so paint that strays to any side still lands on a pixel that can be checked. Text height
 * is measured without an image.
 */
#include "ui/lookandfeel/DrawingHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    constexpr int imageSize = 40;
    constexpr float origin = 20.0f;

    juce::Image paint (const std::function<void (juce::Graphics&)>& draw)
    {
        // The last argument clears the image to transparent, so a pixel with alpha above 0 was
        // touched by the drawing call.
        juce::Image image (juce::Image::ARGB, imageSize, imageSize, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        draw (g);
        return image;
    }

    // The extent of the pixels painted at least half opaque (whole pixels, inclusive).
    juce::Rectangle<int> paintedArea (const juce::Image& image)
    {
        juce::Rectangle<int> area;
        bool any = false;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= 128)
                {
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    area = any ? area.getUnion (pixel) : pixel;
                    any = true;
                }

        return area;
    }

    float alphaAt (const juce::Image& image, float x, float y)
    {
        // A point belongs to the pixel that contains it, so 21.6 reads pixel 21.
        return image.getPixelAt ((int) std::floor (x), (int) std::floor (y)).getFloatAlpha();
    }

    class DrawingHelpers : public ::testing::Test
    {
    protected:
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

TEST_F (DrawingHelpers, ArcArrowIconStaysWithinItsRadiusAndLeavesTwoOppositeGaps)
{
    const auto image = paint ([] (juce::Graphics& g) { drawArcArrowIcon (g, origin, origin); });

    // The radius is 4 and the stroke 1.7 wide, so ink ends at 4.85 from the centre. Distances are
    // taken to pixel centres, which can lie half a diagonal, about 0.71, farther out; 0.75 covers
    // that.
    constexpr float reach = 4.0f + 1.7f / 2.0f;
    for (int y = 0; y < imageSize; ++y)
        for (int x = 0; x < imageSize; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                // The farthest corner of a touched pixel may lie a pixel diagonal beyond the stroke.
                const auto distance = std::hypot ((float) x + 0.5f - origin, (float) y + 0.5f - origin);
                EXPECT_LE (distance, reach + 0.75f) << x << ", " << y;
            }

    // Angles clockwise from 12 o'clock: the arcs cover 0.3 and 4.0 rad, the gaps centre on 2.36 and 5.50.
    const auto at = [&] (float angle) { return alphaAt (image, origin + 4.0f * std::sin (angle), origin - 4.0f * std::cos (angle)); };
    EXPECT_GT (at (0.3f), 0.5f);
    EXPECT_GT (at (0.3f + juce::MathConstants<float>::pi), 0.5f);
    EXPECT_LT (at (2.356f), 0.1f);
    EXPECT_LT (at (2.356f + juce::MathConstants<float>::pi), 0.1f);
}

TEST_F (DrawingHelpers, ArcIconSpansNineAndAHalfByNineAndAQuarterPixels)
{
    const auto image = paint ([] (juce::Graphics& g) { drawArcIcon (g, origin, origin); });
    const auto area = paintedArea (image);

    // Pixels at least half covered: 9.5 px of band plus half its stroke across, 9.25 px down.
    EXPECT_EQ (area, juce::Rectangle<int> ((int) origin, (int) origin, 10, 9));

    // Nothing at all beyond the span and the stroke's half pixel.
    const juce::Rectangle<int> limit ((int) origin - 1, (int) origin - 1, 12, 11);
    for (int y = 0; y < imageSize; ++y)
        for (int x = 0; x < imageSize; ++x)
        {
            if (! limit.contains (x, y))
            {
                EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            }
        }

    // The two ear pads are solid, the space between them empty.
    EXPECT_GT (alphaAt (image, origin + 1.6f, origin + 7.0f), 0.9f);
    EXPECT_GT (alphaAt (image, origin + 7.9f, origin + 7.0f), 0.9f);
    EXPECT_LT (alphaAt (image, origin + 4.75f, origin + 7.0f), 0.1f);
}

TEST_F (DrawingHelpers, TextHeightGrowsWithTheLinesTheWidthForces)
{
    const juce::Font font (14.0f);
    const juce::String text ("one two three four five six seven eight nine ten");

    const auto oneLine = textHeightForWidth ("one", font, 1000.0f);
    const auto wide = textHeightForWidth (text, font, 1000.0f);
    // At 60 wide the ten words must break into three lines or more, while at 1000 they fit on one.
    // The half pixel allows for rounding of line heights.
    const auto narrow = textHeightForWidth (text, font, 60.0f);

    EXPECT_GT (oneLine, 0.0f);
    EXPECT_FLOAT_EQ (wide, oneLine);
    EXPECT_GE (narrow, 3.0f * oneLine - 0.5f);
    EXPECT_EQ (textHeightForWidth ({}, font, 100.0f), 0.0f);
}

TEST_F (DrawingHelpers, TextLayoutDrawsInsideItsAreaWithTheJustification)
{
    const juce::Rectangle<float> area (0.0f, 10.0f, 40.0f, 20.0f);
    const auto image = paint ([&] (juce::Graphics& g)
    {
        drawTextLayout ("I", juce::Font (14.0f), juce::Colours::white, area, juce::Justification::centred, g);
    });

    const auto painted = paintedArea (image);
    ASSERT_FALSE (painted.isEmpty());
    // The area is widened by one pixel for smoothed glyph edges. Centring is checked loosely,
    // within 2 of x = 20, since a glyph need not sit in the exact middle of its advance width.
    EXPECT_TRUE (area.toNearestInt().expanded (1).contains (painted));
    EXPECT_NEAR (painted.getCentreX(), 20, 2);
}
