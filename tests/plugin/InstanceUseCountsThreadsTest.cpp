#include "plugin/InstanceUseCounts.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Audio threads change the counter of a listed editor while the message thread lists and drops
// other editors: no count may be lost, and the threads never create an entry.
TEST (InstanceUseCountsThreads, CountersSurviveEntriesComingAndGoingBeside)
{
    constexpr int audioThreads = 4;
    constexpr int servesPerThread = 20000;
    constexpr int listingRounds = 2000;

    const juce::ScopedJuceInitialiser_GUI juce;
    const MainComponent served, coming, neverListed;
    const auto sizeBefore = InstanceUseCounts::size();
    InstanceUseCounts::add (&served);

    std::atomic<bool> start { false };
    std::atomic<int> refusedForUnlisted { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < audioThreads; ++t)
        threads.emplace_back ([&]
        {
            while (! start.load())
                std::this_thread::yield();

            for (int i = 0; i < servesPerThread; ++i)
            {
                InstanceUseCounts::increment (&served);
                InstanceUseCounts::read (&coming);
                InstanceUseCounts::decrement (&served);
            }

            if (! InstanceUseCounts::increment (&neverListed))
                refusedForUnlisted.fetch_add (1);

            InstanceUseCounts::increment (&served);   // one serve left open per thread
        });

    start = true;

    for (int i = 0; i < listingRounds; ++i)
    {
        InstanceUseCounts::add (&coming);
        InstanceUseCounts::erase (&coming);
    }

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (InstanceUseCounts::read (&served), audioThreads);
    EXPECT_EQ (refusedForUnlisted.load(), audioThreads);
    EXPECT_EQ (InstanceUseCounts::read (&neverListed), -1);

    InstanceUseCounts::erase (&served);
    EXPECT_EQ (InstanceUseCounts::size(), sizeBefore);
}
