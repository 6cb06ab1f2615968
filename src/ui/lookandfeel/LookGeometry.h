#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The pure figures behind the looks and buttons, kept apart from the painting so that they can be
    checked without drawing anything. Coordinates are in pixels inside the component. */
class LookGeometry
{
public:
    /** The 1-pixel row a menu separator fills inside its item area. */
    static juce::Rectangle<int> popupSeparatorRow (juce::Rectangle<int> itemArea);

    /** The menu font height used in an item area of that height. */
    static float popupItemFontHeight (int itemAreaHeight, float menuFontHeight);

    static constexpr float shortcutFontHeight = 17.0f * 0.75f;

    /** x of the minimise, maximise and close buttons in a title bar of width W. */
    static std::array<int, 3> documentWindowButtonXs (int titleBarWidth);
    static constexpr int titleButtonY = 6, titleButtonWidth = 32, titleButtonHeight = 20;

    /** The side-bar toggle's tick box and where its text starts. */
    static juce::Rectangle<float> sideBarTickBox (int buttonHeight, bool compact);
    static int sideBarToggleTextX (bool compact);

    /** Where the tick fills a tick box (x, y, w, h). */
    static juce::Rectangle<float> sideBarTickFill (juce::Rectangle<float> box);

    /** min(6, a quarter of the thickness). */
    static float linearTrackWidth (float thickness);

    /** The framework's thumb size: min(12, half the cross size, truncated). */
    static int sliderThumbSize (int crossSize);

    /** The zoom look's thumb: 0.6 r by r (horizontal) or r by 0.6 r, centred on the point. */
    static juce::Rectangle<float> zoomThumb (juce::Point<float> centre, float thumbSize, bool horizontal);

    /** The two outward triangles of the range slider: tip, upper and lower corner each. */
    static std::array<juce::Point<float>, 3> rangeEndTriangle (float position, float centreY, float areaHeight,
                                                               bool pointsLeft);

    /** The same for a vertical range slider, transposed: centred on the vertical centre line and
        as deep as the area is wide; tip, left and right corner each. */
    static std::array<juce::Point<float>, 3> verticalRangeEndTriangle (float position, float centreX, float areaWidth,
                                                                       bool pointsUp);

    /** The cross-fader's slider area inside a component of W by H. */
    static juce::Rectangle<int> crossFaderSliderBounds (int width, int height);
    static constexpr int crossFaderIconRoom = 22;

    /** The three points of a combo box's arrow; the preview look sits 4 px further right. */
    static std::array<juce::Point<float>, 3> comboArrow (int width, int height, bool preview);

    /** The preview toggle's text area (empty without text) and its box. */
    static juce::Rectangle<float> previewToggleTextArea (int width, int height);
    static juce::Rectangle<float> previewToggleBox (int width, int height, bool hasText);

    /** Where a tooltip of that size opens for a screen position inside the parent area. */
    static juce::Rectangle<int> tooltipBounds (juce::Point<int> position, int width, int height,
                                               juce::Rectangle<int> parentArea);

    /** Lit segments of the volume meter for a level (clamped to 0..1). */
    static int volumeLitSegments (float level, double rangeMaximum, int segmentCount);

    /** The periodic 20-point Hann curve of the amplitude switch's icon. */
    static std::array<float, 20> hannCurve();

    /** The pitch-transition step of the line-mode icon and the drawing curve of the free-draw icon. */
    static const std::array<float, 20>& lineModeCurve();
    static const std::array<float, 20>& freeDrawCurve();

    /** The icon polyline for a curve: first point, x step, usable height and top. */
    struct CurveLayout { float x0, xStep, top, usableHeight; };
    static CurveLayout lineModeCurveLayout (float width, float height);
    static CurveLayout freeDrawCurveLayout (float width, float height);
    static juce::Path curvePath (const std::array<float, 20>& curve, CurveLayout layout);

    /** Size of the vertical auto-zoom popup for that many shown option toggles. */
    static juce::Rectangle<int> zoomMenuSize (int shownToggles);
    static constexpr int zoomMenuFirstToggleY = 28, zoomMenuToggleStep = 20;
};
