/*
 * Turns pixel widths into label steps through fixed thresholds, so 10 px per second labels every
 * 10 seconds, 100 px apart.
 */
#include "RulerLabelSteps.h"

int timeLabelStepSeconds (float pxPerSecond) noexcept
{
    return pxPerSecond < 3.0f ? 60 : pxPerSecond < 7.5f ? 20 : pxPerSecond < 12.5f ? 10 : pxPerSecond < 50.0f ? 5 : 1;
}

size_t barLabelStep (size_t barCount, float firstBarWidth) noexcept
{
    // A bar width needs two bar starts.
    if (barCount < 2)
        return 1;
    return firstBarWidth < 5.0f ? 16 : firstBarWidth < 10.0f ? 8 : firstBarWidth < 20.0f ? 4 : firstBarWidth < 40.0f ? 2 : 1;
}
