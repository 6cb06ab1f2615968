/*
 * Tests the conversion from quarter notes to seconds over a list of tempo points, the beat and bar
 * grid derived from that list, and the process-wide registry of maps with its stored block. The
 * conversion and grid tests use a local HostTempoMap, where the points and the grid's end are set
 * first and a rebuild then derives the times. The registry tests go through functions that take an
 * owner key; some of these create a missing map, others leave it missing. Direct access to the
 * registry takes hostTempoMapLock, and the tests inspect copies made under that lock.
 */
#include "model/HostTempoMap.h"
#include "model/ProjectIdentifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // The first two values give the same position on two scales, in seconds and in quarter notes.
    // Nothing here checks that they fit the tempo, so a test can also build points that make no
    // sense.
    TempoPoint point (double seconds, double quarterNotes, double bpm, int32_t numerator = 4, int32_t denominator = 4,
                      bool initial = false)
    {
        return { seconds, quarterNotes, bpm, numerator, denominator, initial };
    }

    // The order of the fields is part of the stored format. JUCE writes 8 bytes for a double, 4
    // for an int and 1 for a bool, so a point takes 3 * 8 + 2 * 4 + 1 = 33 bytes.
    void writePoint (juce::OutputStream& out, const TempoPoint& p)
    {
        out.writeDouble (p.seconds);
        out.writeDouble (p.quarterNotes);
        out.writeDouble (p.bpm);
        out.writeInt (p.numerator);
        out.writeInt (p.denominator);
        out.writeBool (p.initial);
    }

    // Builds the stored block without HostTempoMap: the number of points, the points, then the
    // flag. The tests can thus check reading and writing each on its own. An empty list gives 4 +
    // 1 = 5 bytes.
    juce::MemoryBlock storedBlock (const std::vector<TempoPoint>& points, bool initialised)
    {
        juce::MemoryOutputStream out;
        out.writeInt (int (points.size()));

        for (const auto& p : points)
            writePoint (out, p);

        out.writeBool (initialised);
        return out.getMemoryBlock();
    }

    // Puts the points into the map as they are, without the filtering and merging of replaceRange.
    // The rebuild has to come last because it reads both fields.
    HostTempoMap gridOf (std::vector<TempoPoint> points, float gridEnd)
    {
        HostTempoMap map;
        map.points = std::move (points);
        map.gridEnd = gridEnd;
        map.rebuildGrid();
        return map;
    }

    // Keys of the process-wide registry, removed again after each test.
    class HostTempoRegistry : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            const juce::ScopedWriteLock lock (hostTempoMapLock);

            // The first two keys are addresses of fixture members. A later test's members can lie
            // at the same addresses and would then find the old map, so the entries go before the
            // members do.
            for (auto key : { HostTempoMap::OwnerKey (&first), HostTempoMap::OwnerKey (&second), HostTempoMap::OwnerKey (nullptr) })
                hostTempoMaps.erase (key);
        }

        // Copies under the lock, so that a test never holds a map pointer unlocked.
        HostTempoMap mapOf (HostTempoMap::OwnerKey key)
        {
            const juce::ScopedReadLock lock (hostTempoMapLock);
            const auto* map = HostTempoMap::find (key);
            // A missing map reads as an empty one here, so a test that has to tell the two apart
            // needs hasMap.
            return map != nullptr ? *map : HostTempoMap {};
        }

        bool hasMap (HostTempoMap::OwnerKey key)
        {
            const juce::ScopedReadLock lock (hostTempoMapLock);
            return HostTempoMap::exists (key);
        }

        ProjectIdentifier first, second;
    };
}

//==============================================================================
TEST (HostTempoMap, ConvertsQuarterNotesToSeconds)
{
    // From the first point a quarter note lasts 0.5 s, so 5.0 gives 1.0 + 3 * 0.5 = 2.5. From the
    // second it lasts 1 s, so 8.0 gives 3.0 + 2 * 1 = 5.0.
    const std::vector<TempoPoint> twoPoints { point (1.0, 2.0, 120.0), point (3.0, 6.0, 60.0) };

    struct Case { std::vector<TempoPoint> points; double quarterNotes; double seconds; };
    // Without points the result is 0. A single point with a tempo of 0 gives 0 as well, not the
    // infinity that dividing by the tempo would.
    const Case cases[] {
        { {}, 5.0, 0.0 },
        // A single point gives its tempo from time 0, whatever its own position.
        { { point (10.0, 7.0, 60.0) }, 3.0, 3.0 },
        { { point (10.0, 7.0, 0.0) }, 3.0, 0.0 },
        { twoPoints, 2.0, 1.0 },
        { twoPoints, 3.0, 1.5 },
        { twoPoints, 5.0, 2.5 },
        // Past the last point at its tempo; before the first 0.
        { twoPoints, 6.0, 3.0 },
        { twoPoints, 8.0, 5.0 },
        { twoPoints, 1.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        HostTempoMap map;
        map.points = c.points;
        EXPECT_DOUBLE_EQ (map.secondsAtQuarterNotes (c.quarterNotes), c.seconds)
            << c.points.size() << " points, quarter note " << c.quarterNotes;
    }
}

TEST (HostTempoMap, GridAcrossATempoChangeKeepsCountingBars)
{
    // Beats lie 0.5 s apart up to the change at 2.0 and 1 s apart after it. The change falls on
    // quarter note 4 and so on a bar. The next bar, quarter note 8, would come at 2 + 4 = 6 s,
    // past the grid's end, which leaves two bars.
    const auto map = gridOf ({ point (0.0, 0.0, 120.0), point (2.0, 4.0, 60.0) }, 5.0f);

    EXPECT_EQ (map.beatTimes, (std::vector<float> { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 5.0f }));
    EXPECT_EQ (map.barTimes, (std::vector<float> { 0.0f, 2.0f }));
    EXPECT_EQ (map.barFlags, (std::vector<bool> { true, false, false, false, true, false, false, false }));
    EXPECT_TRUE (map.reservedTimes.empty());
}

TEST (HostTempoMap, GridWithoutPointsIs120BpmInFourFour)
{
    auto map = gridOf ({}, 4.2f);

    ASSERT_EQ (map.beatTimes.size(), 10u);   // 0 ... 4.5, the first beat at or past the end

    for (size_t i = 0; i < map.beatTimes.size(); ++i)
    {
        EXPECT_FLOAT_EQ (map.beatTimes[i], 0.5f * float (i));
        EXPECT_EQ (map.barFlags[i], i % 4 == 0) << i;
    }

    EXPECT_EQ (map.barTimes, (std::vector<float> { 0.0f, 2.0f, 4.0f }));

    // Put in by hand to show that a rebuild empties this list too.
    map.reservedTimes = { 1.0f };
    map.rebuildGrid();
    EXPECT_TRUE (map.reservedTimes.empty());
}

TEST (HostTempoMap, TimeSignatureChangeStartsABar)
{
    // 4/4 up to quarter note 16 (8 s at 120 BPM), then 3/4.
    const auto map = gridOf ({ point (0.0, 0.0, 120.0, 4, 4), point (8.0, 16.0, 120.0, 3, 4) }, 14.0f);

    std::vector<float> expectedBars;

    // Quarter notes 0, 4, 8 and 12 give bars at 0, 2, 4 and 6 s.
    for (int q = 0; q < 16; q += 4)
        expectedBars.push_back (0.5f * float (q));

    // The bar count starts afresh at the change: quarter notes 16, 19, 22, 25 and 28 give 8, 9.5,
    // 11, 12.5 and 14 s. The last one falls exactly on the grid's end and still belongs to it.
    for (int q = 16; 0.5f * float (q) <= 14.0f; q += 3)
        expectedBars.push_back (0.5f * float (q));

    EXPECT_EQ (map.barTimes, expectedBars);
    // 14 s in steps of 0.5 s are 28 steps, and the beat at 0 makes 29.
    ASSERT_EQ (map.beatTimes.size(), 29u);
    EXPECT_FLOAT_EQ (map.beatTimes.back(), 14.0f);
    EXPECT_TRUE (map.barFlags[16]);
    EXPECT_FALSE (map.barFlags[17]);
}

TEST (HostTempoMap, GridOfOnePointAndOfAnEighthNoteBeat)
{
    // One point: its tempo and signature from quarter note 0 on.
    const auto one = gridOf ({ point (0.0, 0.0, 60.0, 3, 4) }, 6.0f);
    EXPECT_EQ (one.beatTimes, (std::vector<float> { 0, 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ (one.barTimes, (std::vector<float> { 0, 3, 6 }));

    // 6/8 at 120 quarter notes per minute: a beat every 0.25 s, a bar every 1.5 s.
    const auto eighths = gridOf ({ point (0.0, 0.0, 120.0, 6, 8) }, 3.0f);
    // The beat follows the denominator: 0.5 s per quarter note * 4 / 8 = 0.25 s. 3 s hold 12 such
    // steps, plus the beat at 0.
    ASSERT_EQ (eighths.beatTimes.size(), 13u);
    EXPECT_FLOAT_EQ (eighths.beatTimes[1], 0.25f);
    EXPECT_EQ (eighths.barTimes, (std::vector<float> { 0.0f, 1.5f, 3.0f }));
}

TEST (HostTempoMap, NoGridWithoutALength)
{
    // NaN needs a case of its own because each ordered comparison with it is false, so a plain
    // test for an end at or below 0 would let it through.
    for (const float end : { 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        // The map has a filled grid first, so the rebuild must empty the lists and not merely
        // leave them untouched.
        auto map = gridOf ({ point (0.0, 0.0, 120.0) }, 2.0f);
        map.gridEnd = end;
        map.rebuildGrid();
        EXPECT_TRUE (map.beatTimes.empty() && map.barTimes.empty() && map.barFlags.empty()) << end;
    }
}

TEST (HostTempoMap, UnusablePointsTakeNoPartInTheGrid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each point breaks a single rule: the tempo has to be finite and above 0, both numbers of the
    // signature above 0, and both positions finite.
    const std::vector<TempoPoint> bad { point (0.0, 0.0, 0.0), point (0.0, 0.0, -60.0), point (0.0, 0.0, nan),
                                        point (0.0, 0.0, inf), point (0.0, 0.0, 120.0, 0, 4),
                                        point (0.0, 0.0, 120.0, 4, 0), point (0.0, 0.0, 120.0, -4, 4),
                                        point (nan, 0.0, 120.0), point (0.0, inf, 120.0) };

    for (const auto& p : bad)
    {
        EXPECT_FALSE (p.isUsable());
        // Written straight into the list, the point is skipped: the default grid comes out.
        const auto map = gridOf ({ p }, 2.0f);
        EXPECT_EQ (map.beatTimes, (std::vector<float> { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f }));
    }

    // A very slow tempo and the smallest signature still pass.
    EXPECT_TRUE (point (0.0, 0.0, 0.01, 1, 1).isUsable());
}

TEST (HostTempoMap, GridLengthIsBounded)
{
    // A quarter note lasts 0.25 s here, and a beat is 4 / 1048576 of that, just under a
    // microsecond. Up to 1.0e9 s this would come to about 10^15 beats, so the limit has to stop
    // the rebuild long before the end is reached.
    const auto map = gridOf ({ point (0.0, 0.0, 240.0, 4, 1 << 20) }, 1.0e9f);
    EXPECT_EQ (map.beatTimes.size(), HostTempoMap::maxGridBeats);
    EXPECT_EQ (map.barFlags.size(), HostTempoMap::maxGridBeats);
}

//==============================================================================
TEST_F (HostTempoRegistry, BeatsToSecondsCreatesAMissingMap)
{
    EXPECT_FALSE (hasMap (&first));
    // The result is 0 because the new map has no points, but the call leaves that map in the
    // registry.
    EXPECT_EQ (beatsToSeconds (&first, 12.0), 0.0);
    EXPECT_TRUE (hasMap (&first));

    const auto created = mapOf (&first);
    EXPECT_FALSE (created.hostInitialised);
    EXPECT_FALSE (created.pointsLocked);
    EXPECT_TRUE (created.points.empty());
    EXPECT_EQ (created.gridEnd, 0.0f);

    // The audio thread's reader creates nothing.
    EXPECT_EQ (tryBeatsToSeconds (&second, 12.0), std::optional<double> (0.0));
    // A missing map was answered with 0.0, not with an empty optional, and it is still missing.
    EXPECT_FALSE (hasMap (&second));

    HostTempoMap::replaceRange (&first, { point (0.0, 0.0, 60.0) });
    EXPECT_EQ (beatsToSeconds (&first, 12.0), 12.0);
    EXPECT_EQ (tryBeatsToSeconds (&first, 12.0), std::optional<double> (12.0));

    // The null key is a key of its own.
    EXPECT_EQ (beatsToSeconds (nullptr, 12.0), 0.0);
    EXPECT_TRUE (hasMap (nullptr));
}

TEST_F (HostTempoRegistry, ReplaceRangeMergesARecording)
{
    // A placeholder goes, the map is initialised and locked, and the grid follows.
    HostTempoMap::replaceRange (&first, { point (0.0, 0.0, 100.0, 4, 4, true) });
    HostTempoMap::replaceRange (&first, { point (0.0, 0.0, 120.0), point (10.0, 20.0, 90.0), point (20.0, 35.0, 120.0, 3, 4) });

    {
        const juce::ScopedWriteLock lock (hostTempoMapLock);
        // A new map has a grid end of 0 and therefore no grid. The end is set and the grid rebuilt
        // under one write lock, so no other thread sees the new end with the old grid.
        HostTempoMap::find (&first)->gridEnd = 30.0f;
        rebuildTempoGrid (&first);
    }

    auto map = mapOf (&first);
    EXPECT_TRUE (map.hostInitialised);
    EXPECT_TRUE (map.pointsLocked);
    ASSERT_EQ (map.points.size(), 3u);
    EXPECT_EQ (map.points[0].bpm, 120.0);
    EXPECT_FALSE (map.beatTimes.empty());
    EXPECT_FLOAT_EQ (map.beatTimes[1], 0.5f);

    // A span of 10 s to 20 s replaces the points at 10 s up to, not including, 20 s.
    HostTempoMap::replaceRange (&first, { point (10.0, 20.0, 80.0), point (15.0, 27.0, 70.0), point (20.0, 35.0, 100.0) });
    map = mapOf (&first);
    // One of the three points went and three came in: 3 - 1 + 3 = 5. Two points now share the
    // position at 20 s.
    ASSERT_EQ (map.points.size(), 5u);
    EXPECT_EQ (map.points[1].bpm, 80.0);
    EXPECT_EQ (map.points[2].bpm, 70.0);
    EXPECT_EQ (map.points[3].bpm, 120.0);   // the old point at 20 s stays, before the new one
    EXPECT_EQ (map.points[4].bpm, 100.0);

    // A single recorded point removes nothing and goes again as a repeat of the point before it.
    HostTempoMap::replaceRange (&first, { point (12.0, 23.0, 80.0) });
    // The recorded point has the 80 BPM and the 4/4 of the point at 10 s, so it says nothing new,
    // and the count stays at five.
    EXPECT_EQ (mapOf (&first).points.size(), 5u);
}

TEST_F (HostTempoRegistry, ReplaceRangeDropsUnusablePoints)
{
    HostTempoMap::replaceRange (&first, { point (0.0, 0.0, 0.0), point (1.0, 2.0, 120.0, 0, 4) });
    EXPECT_FALSE (hasMap (&first));   // nothing usable: nothing happens

    HostTempoMap::replaceRange (&first, { point (0.0, 0.0, 120.0), point (5.0, 10.0, std::nan ("")),
                                          point (6.0, 12.0, 60.0, 4, 0), point (8.0, 16.0, 60.0) });
    const auto map = mapOf (&first);
    // The points at 5 s and 6 s are dropped for their NaN tempo and their denominator of 0; the
    // usable ones around them are kept.
    ASSERT_EQ (map.points.size(), 2u);
    EXPECT_EQ (map.points[1].seconds, 8.0);
}

TEST_F (HostTempoRegistry, ReadPointsRestoresTheStoredBlock)
{
    const std::vector<TempoPoint> stored { point (4.0, 8.0, 60.0, 3, 4), point (0.0, 0.0, 120.0, 4, 4, true),
                                           point (6.0, 10.0, -1.0) };
    const auto block = storedBlock (stored, true);
    // The count takes 4 bytes, each point 33 and the flag 1: 4 + 99 + 1 = 104.
    EXPECT_EQ (block.getSize(), 4 + 3 * size_t (HostTempoMap::storedPointSize) + 1);

    juce::MemoryInputStream input (block, false);
    EXPECT_TRUE (HostTempoMap::readPoints (&first, input));

    auto map = mapOf (&first);
    EXPECT_TRUE (map.hostInitialised);
    ASSERT_EQ (map.points.size(), 2u);   // the point without a tempo is dropped, the others sorted
    EXPECT_EQ (map.points[0].seconds, 0.0);
    EXPECT_TRUE (map.points[0].initial);
    EXPECT_EQ (map.points[1].numerator, 3);
    // Quarter note 8 lies at 4 s, and from there a quarter note lasts 1 s: 4 + 2 = 6.
    EXPECT_EQ (beatsToSeconds (&first, 10.0), 6.0);

    // After a recording, stored points are skipped.
    HostTempoMap::replaceRange (&first, { point (0.0, 0.0, 90.0) });
    juce::MemoryInputStream again (block, false);
    // The result tells whether the block could be read, not whether its points were taken: it is
    // true here although they are skipped.
    EXPECT_TRUE (HostTempoMap::readPoints (&first, again));
    map = mapOf (&first);
    // Only the recorded point is left, with neither the points restored before it nor those of the
    // second read.
    ASSERT_EQ (map.points.size(), 1u);
    EXPECT_EQ (map.points[0].bpm, 90.0);
}

TEST_F (HostTempoRegistry, WritePointsWritesTheBlockReadPointsTakes)
{
    // A key without a map gets an empty one and writes an empty block.
    juce::MemoryOutputStream empty;
    HostTempoMap::writePoints (&second, empty);
    EXPECT_TRUE (hasMap (&second));
    EXPECT_EQ (empty.getMemoryBlock(), storedBlock ({}, false));

    const std::vector<TempoPoint> sorted { point (0.0, 0.0, 120.0, 4, 4, true), point (4.0, 8.0, 60.0, 3, 4) };
    // The stream has to keep its own copy (true), because the block is a temporary that is gone
    // once this statement ends, before readPoints runs.
    juce::MemoryInputStream input (storedBlock (sorted, true), true);
    ASSERT_TRUE (HostTempoMap::readPoints (&first, input));

    juce::MemoryOutputStream written;
    HostTempoMap::writePoints (&first, written);
    // The points went in sorted and usable, so nothing is dropped or moved and the bytes must
    // match exactly, the initial flag included.
    EXPECT_EQ (written.getMemoryBlock(), storedBlock (sorted, true));
}

TEST_F (HostTempoRegistry, DamagedBlocksChangeNothing)
{
    HostTempoMap::replaceRange (&second, { point (0.0, 0.0, 90.0) });
    const auto good = storedBlock ({ point (0.0, 0.0, 60.0), point (2.0, 2.0, 60.0, 3, 4) }, true);

    std::vector<juce::MemoryBlock> damaged;
    damaged.emplace_back (good.getData(), good.getSize() - 1);    // no trailing flag
    // The whole block has 4 + 2 * 33 + 1 = 71 bytes. The 51 left here hold the first point, which
    // ends at byte 37, and only part of the second.
    damaged.emplace_back (good.getData(), good.getSize() - 20);   // cut inside a point
    damaged.emplace_back (good.getData(), 2);                     // cut inside the count

    for (const int count : { -1, 1000000, std::numeric_limits<int>::max() })
    {
        auto block = good;
        // JUCE streams store integers in little-endian order, so the count is swapped on a
        // big-endian machine before it overwrites the first four bytes. The block still holds two
        // points, fewer than the large counts announce.
        const auto stored = juce::ByteOrder::swapIfBigEndian (uint32_t (count));
        block.copyFrom (&stored, 0, sizeof (stored));
        damaged.push_back (block);
    }

    for (const auto& block : damaged)
    {
        {
            const juce::ScopedWriteLock lock (hostTempoMapLock);
            // Each block starts without a map, so nothing from the round before can influence the
            // result.
            hostTempoMaps.erase (&first);
        }

        juce::MemoryInputStream input (block, false);
        EXPECT_FALSE (HostTempoMap::readPoints (&first, input)) << block.getSize();
        // Passes for a missing map as well as for an empty one; what counts is that no points got
        // in.
        EXPECT_TRUE (mapOf (&first).points.empty());
    }

    juce::MemoryInputStream input (damaged.front(), false);
    EXPECT_FALSE (HostTempoMap::readPoints (&second, input));
    // The first damaged block holds two whole points and lacks only the flag, yet the map keeps
    // the one point it had.
    EXPECT_EQ (mapOf (&second).points.size(), 1u);
}

TEST_F (HostTempoRegistry, CopyPointsAndReset)
{
    HostTempoMap::replaceRange (&first, { point (0.0, 0.0, 60.0) });
    {
        const juce::ScopedWriteLock lock (hostTempoMapLock);
        HostTempoMap::find (&first)->gridEnd = 4.0f;
        rebuildTempoGrid (&first);
    }

    // With true the source keeps its map; the call with false further down gives it up.
    HostTempoMap::copyPoints (&first, &second, true);
    auto copy = mapOf (&second);
    EXPECT_TRUE (copy.hostInitialised);
    // The lock is not copied with the points, although those of the source came from a recording.
    EXPECT_FALSE (copy.pointsLocked);
    EXPECT_EQ (copy.points.size(), 1u);
    EXPECT_EQ (copy.gridEnd, 4.0f);
    EXPECT_EQ (copy.beatTimes, mapOf (&first).beatTimes);

    // A target with a map keeps it; an abandoned source is reset to an empty map.
    HostTempoMap::replaceRange (&first, { point (0.0, 0.0, 120.0, 3, 4) });
    HostTempoMap::copyPoints (&first, &second, false);
    // Still the tempo of the first copy: the 120 BPM recorded for the source since then did not
    // reach the target.
    EXPECT_EQ (mapOf (&second).points.front().bpm, 60.0);
    EXPECT_TRUE (hasMap (&first));
    EXPECT_TRUE (mapOf (&first).points.empty());
    EXPECT_FALSE (mapOf (&first).hostInitialised);

    // Resetting a key without a map creates none.
    resetTempoMap (nullptr);
    EXPECT_FALSE (hasMap (nullptr));
    resetTempoMap (&second);
    EXPECT_TRUE (mapOf (&second).points.empty());
}
