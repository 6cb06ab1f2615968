/*
 * Checks two searches for the nearest entry of an ascending table: one clamps to the ends, the
 * other answers -1 outside the table. Fixed values come first, then empty and one-entry tables,
 * and last random tables compared with a linear scan. The scan settles ties as the fixed cases do,
 * towards the later index.
 */
#include "model/FrameCurve.h"
#include "model/NearestIndex.h"

#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    /** Linear scan: the nearest entry, the later one on a tie; -1 outside the table when asked. */
    int32_t naiveNearest (const std::vector<float>& table, float x, bool onlyInside)
    {
        // Both comparisons with the ends are strict, so a value equal to the first or last entry
        // still counts as inside.
        if (table.empty() || (onlyInside && (table.size() < 2 || x < table.front() || x > table.back())))
            return -1;

        int32_t best = 0;
        // With <=, the table { 0, 1 } and x = 0.5 move best from 0 to 1, and a run of equal
        // entries ends at its last index.
        for (size_t i = 1; i < table.size(); ++i)
            if (std::abs (table[i] - x) <= std::abs (table[static_cast<size_t> (best)] - x))
                best = static_cast<int32_t> (i);
        return best;
    }
}

TEST (NearestIndex, TableOfCases)
{
    // Whole numbers and their midpoints are exact in float, so 0.5, 1.5 and 2.5 are true ties.
    const std::vector<float> table { 0.0f, 1.0f, 2.0f, 3.0f };

    struct Case { float value; int32_t nearest; int32_t inRange; };
    const Case cases[] {
        { -1.0f, 0, -1 }, { 0.0f, 0, 0 }, { 0.49f, 0, 0 },
        { 0.5f, 1, 1 },      // an exact tie takes the later index
        { 0.51f, 1, 1 }, { 1.5f, 2, 2 }, { 2.5f, 3, 3 }, { 3.0f, 3, 3 },
        { 3.01f, 3, -1 }, { 100.0f, 3, -1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (nearestFrameIndex (table, c.value), c.nearest) << c.value;
        EXPECT_EQ (nearestIndexInRange (table, c.value), c.inRange) << c.value;
    }
}

TEST (NearestIndex, TinyTables)
{
    const std::vector<float> empty, single { 5.0f };

    for (float value : { -10.0f, 5.0f, 10.0f })
    {
        EXPECT_EQ (nearestFrameIndex (empty, value), -1);
        EXPECT_EQ (nearestIndexInRange (empty, value), -1);
        EXPECT_EQ (nearestFrameIndex (single, value), 0) << "one entry always gives 0";
        EXPECT_EQ (nearestIndexInRange (single, value), -1) << "fewer than two entries hold no bracket";
    }
}

TEST (NearestIndex, AgreesWithALinearScanOnUnevenTables)
{
    SeededRandom random (7);

    for (int trial = 0; trial < 50; ++trial)
    {
        std::vector<float> table;
        float t = static_cast<float> (random.uniform (-1.0, 1.0));
        // The 1 + keeps the table non-empty, which front() and back() below rely on.
        const auto count = 1 + static_cast<int> (random.uniform() * 40.0);

        for (int i = 0; i < count; ++i)
        {
            table.push_back (t);
            // A step is zero or positive, so the table stays ascending, as the searches need.
            t += random.uniform() < 0.2 ? 0.0f : static_cast<float> (random.uniform (0.001, 0.3));   // repeats too
        }

        const FrameCurve<float> curve (table);

        for (int probe = 0; probe < 60; ++probe)
        {
            // Probe exact entries, midpoints and random values, inside and outside.
            float x = static_cast<float> (random.uniform (table.front() - 0.5, table.back() + 0.5));
            if (probe % 3 == 0)
                x = table[static_cast<size_t> (probe) % table.size()];
            if (probe % 3 == 1 && table.size() > 1)
            {
                // Probe 4 in a table of 10 takes the midpoint of entries 4 and 5. A one-entry
                // table has no midpoint and keeps the random value.
                const auto i = static_cast<size_t> (probe) % (table.size() - 1);
                x = 0.5f * (table[i] + table[i + 1]);
            }

            const auto expected = naiveNearest (table, x, false);
            const auto found = nearestFrameIndex (table, x);

            // Among repeated entries any equally near index is right; compare the distances.
            EXPECT_EQ (std::abs (table[static_cast<size_t> (found)] - x), std::abs (table[static_cast<size_t> (expected)] - x));
            EXPECT_EQ (nearestFrameIndex (curve, x), found) << "a frame curve searches like a vector";

            // The scan decides only whether x is inside; the index must then match the clamping
            // search, even among repeated entries.
            const auto inside = nearestIndexInRange (table, x);
            if (naiveNearest (table, x, true) < 0)
                EXPECT_EQ (inside, -1);
            else
                EXPECT_EQ (inside, found);
        }
    }
}
