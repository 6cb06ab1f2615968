/*
 * Stresses the locking of PitchTrackTask with three threads that store and look up results while
 * the test's thread runs three batches of analyses. The threads share the task, a stop flag and a
 * counter of damaged reads. The pool is created before the task's block and deleted after it, and
 * the threads are joined before the final checks.
 */
#include "analysis/GlobalThreadPool.h"
#include "analysis/PitchTrackTask.h"
#include "support/MemoryAudioReader.h"

#include <gtest/gtest.h>

#include <thread>

// Results stored and read from several threads while the message thread queues, cancels and
// reaps analyses: every result read is whole, and the task ends with no job.
TEST (PitchTrackTaskThreads, RequestsCancellationAndResultsFromSeveralThreads)
{
    GlobalThreadPool::createInstance (3);
    {
        PitchTrackTask task;
        std::atomic<bool> running { true };
        std::atomic<int> torn { 0 };
        std::vector<std::thread> threads;

        for (int t = 0; t < 3; ++t)
            threads.emplace_back ([&, t]
            {
                int round = 0;
                // At least 50 rounds run even if the batches end early, so both shared names are
                // certain to be written.
                while (running.load() || round < 50)
                {
                    PitchTrackResult result;
                    result.sourceId = "shared" + juce::String (round % 2);
                    // One value fills all 64 places, 2007 for thread 2 in round 7, so a mixed
                    // curve shows as a difference from its front.
                    result.pitchCurve.assign (64, float (t * 1000 + round));
                    task.addResult (result);

                    const auto read = task.getPitchTrackResult ("shared" + juce::String ((round + 1) % 2));
                    for (float v : read->pitchCurve)
                        torn += v != read->pitchCurve.front() ? 1 : 0;

                    task.hasPitchTrackResult ("job" + juce::String (round % 6));
                    ++round;
                }
            });

        // Requests hold raw addresses; unique_ptr keeps the readers in place when the vector
        // grows.
        std::vector<std::unique_ptr<MemoryAudioReader>> readers;

        for (int batch = 0; batch < 3; ++batch)
        {
            for (int i = 0; i < 6; ++i)
            {
                readers.push_back (std::make_unique<MemoryAudioReader> (makeRandomAudio (1, 3000 + 500 * i, uint32_t (i)), 44100.0));
                PitchTrackResult request;
                request.reader = readers.back().get();
                request.sourceId = "job" + juce::String (i);
                task.queuePitchTrackRequest (request);
            }

            task.startPendingPitchTrackJobs();
            // Either job may already have ended, so the final checks leave job1 and job4 out.
            task.cancelPitchTrackJob ("job1", nullptr);
            task.cancelPitchTrackJob ("job4", nullptr);

            while (task.getNumRunningJobs() > 0)
            {
                std::this_thread::yield();
                task.updateProgress();
            }
        }

        running = false;
        for (auto& thread : threads)
            thread.join();

        EXPECT_EQ (torn.load(), 0);
        EXPECT_EQ (task.getNumRunningJobs(), 0);
        EXPECT_EQ (GlobalThreadPool::getInstance()->getRunningLimitedJobs(), 0);
        EXPECT_TRUE (task.hasPitchTrackResult ("job0"));
        EXPECT_TRUE (task.hasPitchTrackResult ("job5"));
        EXPECT_EQ (task.getPitchTrackResult ("shared0")->pitchCurve.size(), 64u);
    }
    GlobalThreadPool::deleteInstance();
}
