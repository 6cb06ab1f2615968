#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Painting steps that several looks and buttons share. Colours marked "scaled" go through the
    brightness rule here; the callers pass the raw constants. */
class LookDrawing
{
public:
    /** The popup background: colour identifier fill (alpha kept), 1-pixel outline (opaque). */
    static void popupBackground (juce::Graphics& g, int width, int height, juce::Colour fill, juce::Colour outline);

    /** The 1-pixel frame of a resizable window, scaled opaque. */
    static void resizableFrame (juce::Graphics& g, int width, int height, juce::Colour outline);

    /** The framework's linear slider terms for a one-value slider. */
    struct LinearSliderPoints
    {
        bool horizontal = true;
        float trackWidth = 0.0f;
        juce::Point<float> start, end, thumb;
    };
    static LinearSliderPoints linearSliderPoints (float x, float y, float width, float height, float valuePosition,
                                                  juce::Slider::SliderStyle style);
    static bool isHorizontal (juce::Slider::SliderStyle style);

    /** A straight track stroked with curved joints and rounded ends. */
    static void strokeTrack (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width,
                             juce::Colour colour);

    /** Raised background of the side-bar and burger buttons (scaled). */
    static void raisedBackground (juce::Graphics& g, float w, float h, bool onOrDown);

    /** Background of the voice and harmony buttons (scaled). */
    static void panelBackground (juce::Graphics& g, float w, float h, bool onOrDown);

    /** Gradient fill with a rounded outline, both scaled; the common shape of the own backgrounds. */
    static void gradientBox (juce::Graphics& g, float w, float h, juce::ColourGradient gradient, float fillCorner,
                             juce::Colour outline, float outlineCorner, float outlineWidth);

    /** The rounded transport triangle inside (x1, y1)-(x2, y2) with corner size d; not closed. */
    static juce::Path transportIcon (float x1, float y1, float x2, float y2, float d, bool pointsLeft);

    /** Text centred in the whole component on one line, shortened with an ellipsis. */
    static void centredText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Colour colour,
                             juce::Rectangle<float> area);

    /** A path of zero-width segments stroked with mitred joints and butt ends. */
    static void strokeSegments (juce::Graphics& g, std::initializer_list<juce::Line<float>> segments, float width);
};
