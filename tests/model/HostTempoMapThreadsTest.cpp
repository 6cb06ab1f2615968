#include "model/HostTempoMap.h"
#include "model/ProjectIdentifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
    constexpr double probeQuarterNotes = 8.0;

    // Every state the writer leaves a map in converts the probe to one of these.
    bool isKnownResult (double seconds)
    {
        return seconds == 0.0 || seconds == 4.0 || seconds == 8.0;
    }

    // A grid read under the lock is whole: one flag per beat, beats ascending at one spacing.
    bool isConsistentGrid (const HostTempoMap& map)
    {
        if (map.barFlags.size() != map.beatTimes.size())
            return false;

        if (map.beatTimes.size() < 2)
            return true;

        const float spacing = map.beatTimes[1] - map.beatTimes[0];

        for (size_t i = 1; i < map.beatTimes.size(); ++i)
            if (std::abs ((map.beatTimes[i] - map.beatTimes[i - 1]) - spacing) > 1.0e-4f)
                return false;

        return spacing == 0.5f || spacing == 1.0f;
    }
}

TEST (HostTempoMapThreads, AudioSideReadsWhileTheMessageSideUpdates)
{
    ProjectIdentifier key, other;
    std::atomic<bool> writerDone { false };
    std::atomic<int> badResults { 0 };
    std::atomic<int> badGrids { 0 };

    std::thread writer ([&]
    {
        for (int i = 0; i < 1500; ++i)
        {
            resetTempoMap (&key);
            HostTempoMap::replaceRange (&key, { { 0.0, 0.0, i % 2 == 0 ? 120.0 : 60.0, 4, 4, false } });

            {
                const juce::ScopedWriteLock lock (hostTempoMapLock);
                HostTempoMap::find (&key)->gridEnd = float (4 + i % 7);
                rebuildTempoGrid (&key);
            }

            HostTempoMap::copyPoints (&key, &other, true);
            resetTempoMap (&other);
        }

        writerDone = true;
    });

    // The audio side never waits: it either reads a whole state or gets nothing.
    std::thread audio ([&]
    {
        while (! writerDone)
            if (const auto seconds = tryBeatsToSeconds (&key, probeQuarterNotes); seconds && ! isKnownResult (*seconds))
                ++badResults;
    });

    // The message side's readers: the blocking conversion (which may create the other key's
    // map) and the track panel's grid.
    std::thread reader ([&]
    {
        while (! writerDone)
        {
            if (! isKnownResult (beatsToSeconds (&key, probeQuarterNotes))
                || ! isKnownResult (beatsToSeconds (&other, probeQuarterNotes)))
                ++badResults;

            const juce::ScopedReadLock lock (hostTempoMapLock);

            if (const auto* map = HostTempoMap::find (&key); map != nullptr && ! isConsistentGrid (*map))
                ++badGrids;
        }
    });

    writer.join();
    audio.join();
    reader.join();

    EXPECT_EQ (badResults.load(), 0);
    EXPECT_EQ (badGrids.load(), 0);
    EXPECT_EQ (tryBeatsToSeconds (&key, probeQuarterNotes), std::optional<double> (8.0));   // the last round: 60 BPM

    const juce::ScopedWriteLock lock (hostTempoMapLock);
    hostTempoMaps.erase (&key);
    hostTempoMaps.erase (&other);
}

TEST (HostTempoMapThreads, ReadersOfMissingKeysNeverWaitForEachOther)
{
    // Several threads find no map at once and create it: none upgrades its read lock, so none
    // waits for another reader to leave.
    constexpr int threadCount = 4;
    constexpr int rounds = 300;
    std::vector<ProjectIdentifier> keys (rounds);
    std::vector<std::thread> threads;
    std::atomic<int> nonZero { 0 };

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&]
        {
            for (auto& key : keys)
                if (beatsToSeconds (&key, 3.0) != 0.0)
                    ++nonZero;
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (nonZero.load(), 0);

    const juce::ScopedWriteLock lock (hostTempoMapLock);

    for (auto& key : keys)
    {
        EXPECT_TRUE (HostTempoMap::exists (&key));
        hostTempoMaps.erase (&key);
    }
}
