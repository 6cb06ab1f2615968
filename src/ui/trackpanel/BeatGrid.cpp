/*
 * Builds evenly spaced beat lines from a tempo and finds the snap position nearest to a time. A
 * new grid has no snap times, so setSnapDivision must run before snap or nearestSnapIndex has
 * anything to work with; until then snap returns its input.
 */
#include "BeatGrid.h"

#include "model/DefaultTempo.h"
#include "model/SaturatingInt.h"

#include <algorithm>
#include <cmath>

namespace
{
    // A damaged project can ask for any length; no grid needs more beats than this.
    constexpr int maxBeats = 1 << 20;
}

BeatGrid beatGridFromTempo (double bpm, int beatsPerBar, float beatUnit, float lengthSeconds)
{
    constexpr double leastBpm = 0.1, fallbackBpm = DefaultTempo::bpm;
    constexpr int fallbackNumerator = 4;
    constexpr float fallbackUnit = 4.0f;

    const auto unit = beatUnit == 0.0f || ! std::isfinite (beatUnit) ? fallbackUnit : beatUnit;
    // The negated comparison also catches NaN, which fails every ordering test.
    const auto tempo = ! (bpm >= leastBpm) || ! std::isfinite (bpm) ? fallbackBpm : bpm;
    const auto perBar = beatsPerBar == 0 ? fallbackNumerator : std::abs (beatsPerBar);

    BeatGrid grid;
    // The tempo counts quarter notes: 120 BPM gives 0.5 s for unit 4 and 0.25 s for unit 8. A
    // negative unit gives a negative length and so an empty grid.
    const auto beatLength = static_cast<float> (60.0 / tempo) * 4.0f / unit;

    if (! (beatLength > 0.0f) || ! std::isfinite (beatLength))
        return grid;

    const auto length = std::isfinite (lengthSeconds) ? std::max (0.0f, lengthSeconds) : 0.0f;
    const auto beats = std::min (maxBeats, saturatingInt (std::floor (length / beatLength)));
    // For 10 s at 0.5 s a beat in 4, this is 20 + 4, and the inclusive loop makes 25 lines from 0
    // to 12 s.
    const auto last = std::min (maxBeats, beats + perBar);

    for (int i = 0; i <= last; ++i)
    {
        // Multiplying by the index keeps rounding errors from adding up along the timeline.
        const auto t = static_cast<float> (i) * beatLength;
        const auto barStart = i % perBar == 0;
        grid.beatTimes.push_back (t);
        if (barStart)
            grid.barTimes.push_back (t);
        grid.barStarts.push_back (barStart);
    }

    return grid;
}

void BeatGrid::setSnapDivision (int division)
{
    snapTimes.clear();

    if (division <= 1)
    {
        snapTimes = beatTimes;
        return;
    }

    constexpr int finestDivision = 5;
    // Division 3 gives 4 steps, so beats at 0 and 0.5 yield 0, 0.125, 0.25 and 0.375; anything
    // above 5 stays at 16 steps.
    const auto steps = 1 << (std::min (division, finestDivision) - 1);

    for (size_t i = 0; i + 1 < beatTimes.size(); ++i)
    {
        const auto t0 = beatTimes[i];
        const auto step = (beatTimes[i + 1] - t0) / static_cast<float> (steps);
        auto t = t0;
        for (int j = 0; j < steps; ++j, t += step)
            snapTimes.push_back (t);
    }
}

int BeatGrid::nearestSnapIndex (float seconds) const
{
    if (snapTimes.empty())
        return -1;

    // The binary search relies on snapTimes being ascending.
    const auto after = std::lower_bound (snapTimes.begin(), snapTimes.end(), seconds);
    if (after == snapTimes.begin())
        return 0;
    if (after == snapTimes.end())
        return static_cast<int> (snapTimes.size()) - 1;

    const auto index = static_cast<int> (after - snapTimes.begin());
    const auto before = *(after - 1);
    return seconds - before < *after - seconds ? index - 1 : index;
}

float BeatGrid::snap (float seconds) const
{
    const auto index = nearestSnapIndex (seconds);
    return index < 0 ? seconds : snapTimes[static_cast<size_t> (index)];
}
