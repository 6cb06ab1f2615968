/*
 * Holds stateless drawing steps that paint into the caller's graphics context. The background and
 * frame methods scale their colours through BrightnessManager, with raisedBackground and
 * panelBackground both ending in gradientBox. strokeTrack and centredText use the colour exactly
 * as given, and strokeSegments sets none. linearSliderPoints and transportIcon draw nothing and
 * only return geometry for the caller to paint.
 */
#include "ui/lookandfeel/LookDrawing.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookGeometry.h"
#include "ui/lookandfeel/Palette.h"

void LookDrawing::popupBackground (juce::Graphics& g, int width, int height, juce::Colour fill, juce::Colour outline)
{
    // fillAll covers the whole clip region, so width and height size only the outline, which has
    // to come second to stay visible.
    g.fillAll (BrightnessManager::scaledKeepingAlpha (fill));
    g.setColour (BrightnessManager::scaled (outline));
    g.drawRect (0, 0, width, height, 1);
}

void LookDrawing::resizableFrame (juce::Graphics& g, int width, int height, juce::Colour outline)
{
    g.setColour (BrightnessManager::scaled (outline));
    g.drawRect (0, 0, width, height, 1);
}

bool LookDrawing::isHorizontal (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
        || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

// valuePosition is a pixel coordinate along the track, not a proportion, and goes into the thumb
// point unchanged. A horizontal area of 100 by 20 at the origin gives a track from (0, 10) to
// (100, 10), 5 wide.
LookDrawing::LinearSliderPoints LookDrawing::linearSliderPoints (float x, float y, float width, float height,
                                                                 float valuePosition, juce::Slider::SliderStyle style)
{
    LinearSliderPoints p;
    p.horizontal = isHorizontal (style);
    p.trackWidth = LookGeometry::linearTrackWidth (p.horizontal ? height : width);
    if (p.horizontal)
    {
        p.start = { x, y + height * 0.5f };
        p.end = { x + width, y + height * 0.5f };
        p.thumb = { valuePosition, y + height * 0.5f };
    }
    else
    {
        // A vertical track starts at the bottom, so a stroke from start to thumb grows upwards.
        p.start = { x + width * 0.5f, y + height };
        p.end = { x + width * 0.5f, y };
        p.thumb = { x + width * 0.5f, valuePosition };
    }
    return p;
}

void LookDrawing::strokeTrack (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width,
                               juce::Colour colour)
{
    juce::Path track;
    track.startNewSubPath (from);
    track.lineTo (to);
    g.setColour (colour);
    g.strokePath (track, { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

void LookDrawing::gradientBox (juce::Graphics& g, float w, float h, juce::ColourGradient gradient, float fillCorner,
                               juce::Colour outline, float outlineCorner, float outlineWidth)
{
    // The gradient was passed by value, so scaling its colours leaves the caller's copy alone; the
    // positions of the colour stops stay as they were.
    for (int i = 0; i < gradient.getNumColours(); ++i)
        gradient.setColour (i, BrightnessManager::scaled (gradient.getColour (i)));
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, fillCorner);
    g.setColour (BrightnessManager::scaled (outline));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, outlineCorner, outlineWidth);
}

void LookDrawing::raisedBackground (juce::Graphics& g, float w, float h, bool onOrDown)
{
    const auto first = juce::Colour (onOrDown ? Palette::grey2D : Palette::grey3C);
    const auto second = juce::Colour (onOrDown ? Palette::grey28 : Palette::grey37);
    gradientBox (g, w, h, { first, 0.0f, 0.0f, second, 4.0f, 20.0f, false }, 1.0f, juce::Colour (Palette::grey28), 3.0f,
                 1.6f);
}

void LookDrawing::panelBackground (juce::Graphics& g, float w, float h, bool onOrDown)
{
    // The active gradient runs slightly diagonally and ends at y = 20, while the idle one is
    // vertical and stretches over the full height h.
    const auto gradient = onOrDown
        ? juce::ColourGradient (juce::Colour (Palette::grey2D), 0.0f, 0.0f, juce::Colour (Palette::grey28), 4.0f, 20.0f, false)
        : juce::ColourGradient (juce::Colour (Palette::grey37), 0.0f, 0.0f, juce::Colour (Palette::grey2D), 0.0f, h, false);
    gradientBox (g, w, h, gradient, 1.0f, juce::Colour (Palette::grey28), 3.0f, 1.6f);
}

// Traces the outline as one line with three arcs of radius d / 2; each arc is joined to the
// previous point by a straight edge. Angles run clockwise from twelve o'clock, so the falling
// angles of the right-pointing icon go anticlockwise: down the left edge, round the bottom corner,
// round the tip at midY and back over the top. The left-pointing branch mirrors this with x1 and
// x2 exchanged and the signs reversed.
juce::Path LookDrawing::transportIcon (float x1, float y1, float x2, float y2, float d, bool pointsLeft)
{
    using juce::MathConstants;
    const auto pi = MathConstants<float>::pi;
    const auto r = d / 2.0f;
    const auto midY = (y1 + y2) / 2.0f;
    juce::Path p;
    if (! pointsLeft)
    {
        p.startNewSubPath (x1, y1 + d);
        p.lineTo (x1, y2 - d);
        p.addCentredArc (x1 + r, y2 - r, r, r, 0.0f, -pi / 2.0f, -5.0f * pi / 4.0f);
        p.addCentredArc (x2 - r, midY, r, r, 0.0f, -5.0f * pi / 4.0f, -7.0f * pi / 4.0f);
        p.addCentredArc (x1 + r, y1 + r, r, r, 0.0f, pi / 4.0f, -pi / 2.0f);
        p.lineTo (x1, y1 + d);
    }
    else
    {
        p.startNewSubPath (x2, y1 + d);
        p.lineTo (x2, y2 - d);
        p.addCentredArc (x2 - r, y2 - r, r, r, 0.0f, pi / 2.0f, 5.0f * pi / 4.0f);
        p.addCentredArc (x1 + r, midY, r, r, 0.0f, 5.0f * pi / 4.0f, 7.0f * pi / 4.0f);
        p.addCentredArc (x2 - r, y1 + r, r, r, 0.0f, -pi / 4.0f, pi / 2.0f);
        p.lineTo (x2, y1 + d);
    }
    return p;
}

void LookDrawing::centredText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Colour colour,
                               juce::Rectangle<float> area)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, juce::Justification::centred, true);
}

// The stroke uses whatever colour or fill the caller last set on g, so that must be set
// beforehand.
void LookDrawing::strokeSegments (juce::Graphics& g, std::initializer_list<juce::Line<float>> segments, float width)
{
    juce::Path path;
    for (const auto& segment : segments)
        path.addLineSegment (segment, 0.0f);
    g.strokePath (path, juce::PathStrokeType (width));
}
