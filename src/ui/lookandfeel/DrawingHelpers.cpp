/*
 * Measures and draws wrapped text and strokes two small icons. Both text functions build their
 * layout through layoutOf(), one reading its height and the other drawing it. The icons use
 * whatever colour the caller has set on the graphics context.
 */
#include "DrawingHelpers.h"

namespace
{
    // Tall enough that a layout is never cut off.
    constexpr float unlimitedLayoutHeight = 10000000.0f;

    juce::TextLayout layoutOf (const juce::AttributedString& text, float width)
    {
        juce::TextLayout layout;
        layout.createLayout (text, width, unlimitedLayoutHeight);
        return layout;
    }

    juce::PathStrokeType roundStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }
}

float textHeightForWidth (const juce::String& text, const juce::Font& font, float width)
{
    juce::AttributedString attributed;
    attributed.append (text, font);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (0.0f);
    return layoutOf (attributed, width).getHeight();
}

void drawTextLayout (const juce::String& text, const juce::Font& font, juce::Colour colour,
                     juce::Rectangle<float> area, juce::Justification justification, juce::Graphics& g)
{
    juce::AttributedString attributed;
    attributed.setJustification (justification);
    attributed.append (text, font, colour);
    // Just the area's width shapes the layout. Its height serves to place the text, so text taller
    // than the area runs past it instead of being cut.
    layoutOf (attributed, area.getWidth()).draw (g, area);
}

void drawArcIcon (juce::Graphics& g, float x, float y)
{
    constexpr float radiusX = 4.75f, radiusY = 4.5f, sideBottom = 6.75f;
    constexpr float padWidth = 2.0f, padHeight = 5.0f, padCorner = 0.75f, padTop = 4.25f;
    // The pads sit 0.6 px inside each end of the 9.5 px band: the right one ends at 6.9 + 2.0 =
    // 8.9.
    constexpr float leftPad = 0.6f, rightPad = 6.9f;
    const auto halfPi = juce::MathConstants<float>::halfPi;

    juce::Path band;
    band.startNewSubPath (x, y + sideBottom);
    band.lineTo (x, y + radiusY);
    // Passing false continues the current sub-path, which has just reached the arc's left end, so
    // sides and arc form one unbroken stroke.
    band.addCentredArc (x + radiusX, y + radiusY, radiusX, radiusY, 0.0f, -halfPi, halfPi, false);
    band.lineTo (x + 2.0f * radiusX, y + sideBottom);
    g.strokePath (band, roundStroke (1.0f));

    g.fillRoundedRectangle (x + leftPad, y + padTop, padWidth, padHeight, padCorner);
    g.fillRoundedRectangle (x + rightPad, y + padTop, padWidth, padHeight, padCorner);
}

void drawArcArrowIcon (juce::Graphics& g, float x, float y)
{
    constexpr float radius = 4.0f, strokeWidth = 1.7f;
    // The second pair is the first less pi, which gives the half-turn symmetry: 1.906 - 3.142 =
    // -1.235. Each arc spans about 2.24 radians, leaving gaps of 0.9.
    constexpr float firstFrom = -0.3353982f, firstTo = 1.9061944f;
    constexpr float secondFrom = -1.2353982f, secondTo = -3.4769909f;

    juce::Path arcs;
    // Passing true starts a new sub-path; otherwise a straight line would join the two arcs.
    arcs.addCentredArc (x, y, radius, radius, 0.0f, firstFrom, firstTo, true);
    arcs.addCentredArc (x, y, radius, radius, 0.0f, secondFrom, secondTo, true);
    g.strokePath (arcs, roundStroke (strokeWidth));
}
