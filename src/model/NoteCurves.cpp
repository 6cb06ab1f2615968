#include "NoteCurves.h"

#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float transitionCurveExponent = 1.3f;

    /** The first (rising) or last (falling) half of a symmetric Hann window of 2 x length points. */
    std::vector<float> transitionHalf (int32_t length, bool rising)
    {
        if (length <= 0)
            return {};

        const auto window = makeHannWindow (2 * length, true);
        const auto first = rising ? window.begin() : window.begin() + length;
        std::vector<float> half (first, first + length);

        for (auto& value : half)
            value = std::pow (value, transitionCurveExponent);

        return half;
    }
}

NoteCurves makeNoteCurves (const NoteSegment& segment)
{
    return { transitionHalf (segment.attackLength(), true), transitionHalf (segment.releaseLength(), false) };
}
