/*
 * Measures how far the displays show a saved window's top edge and returns the rectangle unchanged
 * from 200 pixels on. Below that it is shrunk and clamped into the main area.
 */
#include "WindowGeometry.h"

#include <algorithm>

int WindowGeometry::visibleTopEdge (juce::Rectangle<int> saved, const juce::Array<juce::Rectangle<int>>& userAreas)
{
    const juce::Rectangle<int> strip (saved.getX(), saved.getY(), saved.getWidth(), 1);
    int left = 0, right = 0;
    bool any = false;

    for (const auto& area : userAreas)
    {
        const auto piece = area.getIntersection (strip);

        if (piece.isEmpty())
            continue;

        // The first piece sets both ends, as the initial 0 is no real edge. Gaps count: pieces 0
        // to 50 and 1000 to 1050 give 1050.
        left = any ? std::min (left, piece.getX()) : piece.getX();
        right = any ? std::max (right, piece.getRight()) : piece.getRight();
        any = true;
    }

    return any ? right - left : 0;
}

juce::Rectangle<int> WindowGeometry::keepOnScreen (juce::Rectangle<int> saved, const juce::Array<juce::Rectangle<int>>& userAreas,
                                                   juce::Rectangle<int> mainUserArea)
{
    if (visibleTopEdge (saved, userAreas) >= minimumVisibleTopEdge)
        return saved;

    const int width = std::min (saved.getWidth(), mainUserArea.getWidth());
    const int height = std::min (saved.getHeight(), mainUserArea.getHeight());
    // With a main area from 0 to 1920, x 1900 and width 800 give 1120. Shrinking first keeps this
    // limit inside the area.
    const int x = saved.getX() < mainUserArea.getX() ? mainUserArea.getX() : std::min (saved.getX(), mainUserArea.getRight() - width);
    const int y = saved.getY() < mainUserArea.getY() ? mainUserArea.getY() : std::min (saved.getY(), mainUserArea.getBottom() - height);
    return { x, y, width, height };
}
