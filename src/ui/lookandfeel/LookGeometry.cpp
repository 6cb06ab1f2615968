/*
 * Turns component sizes and positions into rectangles, points and paths without painting or
 * keeping mutable state. Most functions stand alone, but the curve icons work in three steps: a
 * 20-value curve, a CurveLayout for the component's size, and curvePath, which combines the two.
 * verticalRangeEndTriangle likewise builds on rangeEndTriangle. Several functions clamp their
 * results so that very small components do not give negative sizes.
 */
#include "ui/lookandfeel/LookGeometry.h"

#include <cmath>

juce::Rectangle<int> LookGeometry::popupSeparatorRow (juce::Rectangle<int> itemArea)
{
    auto r = itemArea.reduced (5, 0);
    // Removes the space above the middle row, then returns that row. For a height of 9 this takes
    // 4 pixels off the top and leaves 4 below the line.
    r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
    return r.removeFromTop (1);
}

float LookGeometry::popupItemFontHeight (int itemAreaHeight, float menuFontHeight)
{
    // Caps the font so that 1.3 times its height fits with 2 pixels to spare: an area 15 high
    // allows 10, so a 17-pixel menu font shrinks to 10.
    const auto maxHeight = (float) (itemAreaHeight - 2) / 1.3f;
    return juce::jmin (menuFontHeight, maxHeight);
}

std::array<int, 3> LookGeometry::documentWindowButtonXs (int titleBarWidth)
{
    // The step of 36 leaves 4 pixels between buttons 32 wide. A title bar of 400 gives 292, 328
    // and 364, and the last button ends at 396.
    return { titleBarWidth - 108, titleBarWidth - 72, titleBarWidth - 36 };
}

juce::Rectangle<float> LookGeometry::sideBarTickBox (int buttonHeight, bool compact)
{
    const auto tick = compact ? 14.0f : 15.0f;
    return { 4.0f, ((float) buttonHeight - tick) * 0.5f, tick, tick };
}

int LookGeometry::sideBarToggleTextX (bool compact)
{
    // Repeats the tick sizes of sideBarTickBox, so both must change together. The box starts at x
    // = 4, which leaves 6 pixels before the text in either mode, for example 25 - (4 + 15).
    return (compact ? 14 : 15) + 10;
}

juce::Rectangle<float> LookGeometry::sideBarTickFill (juce::Rectangle<float> box)
{
    // A 15-pixel box gets a fill of 8 by 6; boxes too small for the margins get zero instead of a
    // negative size.
    return { box.getX() + 3.5f, box.getY() + 4.5f, juce::jmax (0.0f, box.getWidth() - 7.0f),
             juce::jmax (0.0f, box.getHeight() - 9.0f) };
}

float LookGeometry::linearTrackWidth (float thickness)
{
    return juce::jmin (6.0f, thickness * 0.25f);
}

int LookGeometry::sliderThumbSize (int crossSize)
{
    return juce::jmin (12, crossSize / 2);
}

juce::Rectangle<float> LookGeometry::zoomThumb (juce::Point<float> centre, float thumbSize, bool horizontal)
{
    const auto w = horizontal ? 0.6f * thumbSize : thumbSize;
    const auto h = horizontal ? thumbSize : 0.6f * thumbSize;
    return juce::Rectangle<float> (w, h).withCentre (centre);
}

std::array<juce::Point<float>, 3> LookGeometry::rangeEndTriangle (float position, float centreY, float areaHeight,
                                                                  bool pointsLeft)
{
    // The flat side sits at position and the tip half an area height outside it. With position 50,
    // centreY 10 and areaHeight 20, pointing left gives the tip (40, 10) and the corners (50, 3)
    // and (50, 17).
    const auto tipX = pointsLeft ? position - areaHeight * 0.5f : position + areaHeight * 0.5f;
    return { juce::Point<float> { tipX, centreY }, juce::Point<float> { position, centreY - 0.35f * areaHeight },
             juce::Point<float> { position, centreY + 0.35f * areaHeight } };
}

std::array<juce::Point<float>, 3> LookGeometry::verticalRangeEndTriangle (float position, float centreX,
                                                                          float areaWidth, bool pointsUp)
{
    // Computes the horizontal triangle with the axes exchanged, then swaps x and y. Pointing left
    // means a smaller coordinate, which becomes pointing up after the swap.
    auto corners = rangeEndTriangle (position, centreX, areaWidth, pointsUp);

    for (auto& corner : corners)
        corner = { corner.y, corner.x };

    return corners;
}

juce::Rectangle<int> LookGeometry::crossFaderSliderBounds (int width, int height)
{
    return { crossFaderIconRoom, 0, juce::jmax (0, width - 2 * crossFaderIconRoom), juce::jmax (0, height) };
}

std::array<juce::Point<float>, 3> LookGeometry::comboArrow (int width, int height, bool preview)
{
    const auto left = (float) (width - (preview ? 18 : 22));
    // The integer division comes before the cast, so the centre is a whole pixel: a height of 21
    // gives 10.
    const auto centre = (float) (height / 2);
    return { juce::Point<float> { left + 3.0f, centre - 2.0f }, juce::Point<float> { left + 8.0f, centre + 3.0f },
             juce::Point<float> { left + 13.0f, centre - 2.0f } };
}

juce::Rectangle<float> LookGeometry::previewToggleTextArea (int width, int height)
{
    const auto s = juce::jmin (width, height);
    return { 0.0f, 1.0f, (float) (width - s - 6), (float) height };
}

juce::Rectangle<float> LookGeometry::previewToggleBox (int width, int height, bool hasText)
{
    const auto s = (float) juce::jmin (width, height);
    // With text the box moves to the right edge. At 100 by 20 it starts at 79.5 and is 19 wide,
    // clear of the text area that ends at 74.
    const auto left = hasText ? (float) width - s - 0.5f : 0.5f;
    return { left, 0.5f, s - 1.0f, s - 1.0f };
}

juce::Rectangle<int> LookGeometry::tooltipBounds (juce::Point<int> p, int w, int h, juce::Rectangle<int> area)
{
    // The tooltip opens towards the roomier side of the area. In an area from 0 to 1000, a
    // 100-wide tip for x = 800 starts at 688, and for x = 200 at 224. The final constraint pulls
    // it back inside if it still sticks out.
    const auto x = p.x > area.getX() + area.getWidth() / 2 ? p.x - w - 12 : p.x + 24;
    const auto y = p.y > area.getY() + area.getHeight() / 2 ? p.y - h - 6 : p.y + 6;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (area);
}

int LookGeometry::volumeLitSegments (float level, double rangeMaximum, int segmentCount)
{
    const auto clamped = juce::jlimit (0.0f, 1.0f, level);
    // One segment stands for rangeMaximum / segmentCount, so level 0.5 with a maximum of 1.0 and
    // 20 segments lights 10.
    return juce::roundToInt (clamped / (rangeMaximum / segmentCount));
}

std::array<float, 20> LookGeometry::hannCurve()
{
    std::array<float, 20> v {};
    // Dividing by 20 and not 19 makes the curve periodic: it starts at 0, peaks at 1 for i = 10
    // and ends near 0.024, one step before the next zero.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / 20.0f));
    return v;
}

const std::array<float, 20>& LookGeometry::lineModeCurve()
{
    // The values are point-symmetric: entries i and 19 - i add up to 1. The static array outlives
    // the call, so the returned reference stays valid.
    static const std::array<float, 20> curve { 0.000335f, 0.000778f, 0.001804f, 0.004178f, 0.009645f,
                                               0.022108f, 0.049861f, 0.108586f, 0.220431f, 0.396265f,
                                               0.603735f, 0.779569f, 0.891414f, 0.950139f, 0.977892f,
                                               0.990355f, 0.995822f, 0.998196f, 0.999222f, 0.999665f };
    return curve;
}

const std::array<float, 20>& LookGeometry::freeDrawCurve()
{
    static const std::array<float, 20> curve { 0.0f,      0.006475f, 0.025732f, 0.057272f, 0.100279f,
                                               0.153638f, 0.215968f, 0.285654f, 0.360891f, 0.439732f,
                                               0.520133f, 0.600013f, 0.677302f, 0.75f,     0.816223f,
                                               0.874255f, 0.922595f, 0.95999f,  0.985471f, 0.998379f };
    return curve;
}

LookGeometry::CurveLayout LookGeometry::lineModeCurveLayout (float width, float height)
{
    return { 7.0f, (width - 14.0f) / 20.0f, 7.0f, height - 14.0f };
}

LookGeometry::CurveLayout LookGeometry::freeDrawCurveLayout (float width, float height)
{
    return { 10.5f, (width - 20.0f) / 21.5f, 8.0f, height - 16.0f };
}

juce::Path LookGeometry::curvePath (const std::array<float, 20>& curve, CurveLayout layout)
{
    juce::Path path;
    for (size_t i = 0; i < curve.size(); ++i)
    {
        // Screen y grows downwards, hence 1 - curve[i]: with top 7 and usable height 20, a value
        // of 0 lands at y = 27 and a value of 1 at y = 7.
        const juce::Point<float> point { layout.x0 + (float) i * layout.xStep,
                                         layout.top + layout.usableHeight * (1.0f - curve[i]) };
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    return path;
}

juce::Rectangle<int> LookGeometry::zoomMenuSize (int shownToggles)
{
    // Three toggles give a height of 28 + 3 * 20 + 8 = 96; the width is fixed.
    return { 0, 0, 195, zoomMenuFirstToggleY + zoomMenuToggleStep * shownToggles + 8 };
}
