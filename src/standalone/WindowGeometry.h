#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where a saved window rectangle comes back: where it was when enough of its top edge lies on
    some display's user area, else pulled into the main display's user area, shrunk to fit. */
class WindowGeometry
{
public:
    static juce::Rectangle<int> keepOnScreen (juce::Rectangle<int> saved, const juce::Array<juce::Rectangle<int>>& userAreas,
                                              juce::Rectangle<int> mainUserArea);

    /** The horizontal extent of what the user areas show of the one-pixel strip along the top
        edge, from the leftmost to the rightmost point shown; 0 when none shows. */
    static int visibleTopEdge (juce::Rectangle<int> saved, const juce::Array<juce::Rectangle<int>>& userAreas);

    static constexpr int minimumVisibleTopEdge = 200;
};
