/*
 * Drives a job pool that admits a limited number of analysis jobs at a time and lets other jobs
 * past that limit, and checks admission order, removal, ownership and shutdown. Most tests use
 * gated jobs that stay in runJob() until released or told to stop, so the pool's counts hold still
 * while they are read; a shared log records starts and destructions and lets the test wait for
 * them. A slot is given back when its job is destroyed, not when it finishes, so tests remove a
 * job first and delete it afterwards. The last test replaces the gates with random operations from
 * several threads.
 */
#include "analysis/GlobalThreadPool.h"

#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    /** What the jobs of one test did: start order, how many ran at once, who was destroyed. */
    class JobLog
    {
    public:
        // The start is recorded and the running count and its peak are updated under one lock, so
        // the peak cannot miss an overlap between two jobs.
        void started (int id)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            starts.push_back (id);
            maxRunning = std::max (maxRunning, ++running);
            // Waiters have different conditions on the one variable, so all of them are woken to
            // check their own.
            changed.notify_all();
        }

        void ended()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            --running;
            changed.notify_all();
        }

        void destroyed (int id)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            destructions.push_back (id);
            changed.notify_all();
        }

        // Counts all starts since the log was made, including jobs that have ended. A test that
        // has seen two starts waits for 3 to catch the next one.
        void waitForStarts (size_t count)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [&] { return starts.size() >= count; });
        }

        // Returns once the destructor of GatedJob has reported the id; the base class destructor
        // may still be running then.
        void waitForDestruction (int id)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [&] { return std::count (destructions.begin(), destructions.end(), id) > 0; });
        }

        // The getters return copies made under the lock, so a test can inspect them while jobs go
        // on logging.
        std::vector<int> getStarts()         { const std::lock_guard<std::mutex> guard (mutex); return starts; }
        std::vector<int> getDestructions()   { const std::lock_guard<std::mutex> guard (mutex); return destructions; }
        int getMaxRunning()                  { const std::lock_guard<std::mutex> guard (mutex); return maxRunning; }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<int> starts, destructions;
        int running = 0, maxRunning = 0;
    };

    /** A job that runs until it is released or told to stop. */
    class GatedJob : public GlobalThreadPoolJob, private juce::Thread::Listener
    {
    public:
        // The log is held by reference and written to from the destructor, so it must outlive the
        // job. With startReleased the gate is open from the start and runJob() passes straight
        // through.
        GatedJob (int jobId, JobLog& jobLog, bool startReleased = false)
            : id (jobId), log (jobLog), released (startReleased)
        {
            addListener (this);
        }

        ~GatedJob() override
        {
            // Stop listening while the mutex and condition variable that exitSignalSent() uses
            // still exist.
            removeListener (this);
            log.destroyed (id);
        }

        void release()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            released = true;
            wake.notify_all();
        }

        bool sawStopRequest() const { return stopped.load(); }

        JobStatus runJob() override
        {
            log.started (id);

            {
                std::unique_lock<std::mutex> lock (mutex);
                // The gate opens on either event. Testing both in the predicate also covers a
                // release or stop request that arrived before the job began to wait.
                wake.wait (lock, [this] { return released || shouldExit(); });
            }

            // A snapshot taken as the gate opens, so sawStopRequest() means something only after
            // runJob() has got this far. The tests read it once removal or pool shutdown has
            // returned.
            stopped = shouldExit();
            log.ended();
            return jobHasFinished;
        }

    private:
        // The stop flag is already set when this is called. Taking the mutex before notifying
        // closes the gap between the predicate check and the wait in runJob(); without it the
        // wake-up could fall into that gap and be lost.
        void exitSignalSent() override
        {
            const std::lock_guard<std::mutex> guard (mutex);
            wake.notify_all();
        }

        const int id;
        JobLog& log;
        std::mutex mutex;
        std::condition_variable wake;
        bool released;
        std::atomic<bool> stopped { false };
    };

    /** Finishes a job a test still owns: release, wait until it left the pool, delete. */
    void finishAndDelete (GlobalThreadPool& pool, std::unique_ptr<GatedJob>& job)
    {
        // Tests delete some jobs early and then pass the whole list for clean-up, so empty entries
        // are skipped.
        if (job == nullptr)
            return;

        // The order matters: the release lets a running job end, removeJob() waits until no worker
        // uses it, and the deletion then gives back its slot, which may admit the next waiting
        // job.
        job->release();
        pool.removeJob (job.get());
        job.reset();
    }

    void finishAndDelete (GlobalThreadPool& pool, std::vector<std::unique_ptr<GatedJob>>& jobs)
    {
        // Deleting one job may start a later one in the list. That one blocks at its own gate
        // until the loop reaches it.
        for (auto& job : jobs)
            finishAndDelete (pool, job);
    }

    // Ids count up from firstId, so with the default the id of a job is also its index in the
    // list.
    std::vector<std::unique_ptr<GatedJob>> makeJobs (int count, JobLog& log, int firstId = 0)
    {
        std::vector<std::unique_ptr<GatedJob>> jobs;

        for (int i = 0; i < count; ++i)
            jobs.push_back (std::make_unique<GatedJob> (firstId + i, log));

        return jobs;
    }
}

TEST (GlobalThreadPool, AdmissionLimitAndWorkersFollowTheProcessorCount)
{
    // The expected values fit limit = max (1, processors - 1) and workers = limit + 1: 8
    // processors give 7 and 8, and a count of 0 gives 1 and 2.
    struct Case { int processors, limit, workers; };

    // One or two processors still get a worker beside the admitted analysis, for render jobs.
    for (const auto& c : { Case { 1, 1, 2 }, Case { 2, 1, 2 }, Case { 8, 7, 8 }, Case { 0, 1, 2 }, Case { 15, 14, 15 } })
    {
        SCOPED_TRACE (c.processors);
        GlobalThreadPool pool (c.processors);
        EXPECT_EQ (pool.getMaxLimitedJobs(), c.limit);
        EXPECT_EQ (pool.getNumWorkerThreads(), c.workers);
    }
}

TEST (GlobalThreadPool, AddingTwoMoreThanTheLimitStartsOnlyTheLimit)
{
    for (int processors : { 1, 2, 8 })
    {
        SCOPED_TRACE (processors);
        GlobalThreadPool pool (processors);
        JobLog log;
        const int limit = pool.getMaxLimitedJobs();
        auto jobs = makeJobs (limit + 2, log);

        for (auto& job : jobs)
            EXPECT_TRUE (pool.addJobOwnedByCaller (*job, true));

        // Adding a job returns before a worker has picked it up, hence the wait. With 8 processors
        // 9 jobs are added, 7 start and 2 stay pending.
        log.waitForStarts ((size_t) limit);
        EXPECT_EQ (pool.getRunningLimitedJobs(), limit);
        EXPECT_EQ (pool.getNumPendingJobs(), 2);

        // The pool contains admitted and waiting jobs alike.
        for (auto& job : jobs)
            EXPECT_TRUE (pool.containsJob (job.get()));

        finishAndDelete (pool, jobs);
        // This peak covers the clean-up too, where each deletion could admit a waiting job.
        EXPECT_EQ (log.getMaxRunning(), limit);
    }
}

TEST (GlobalThreadPool, WaitingJobsStartInOrderWhenAdmittedJobsAreDestroyed)
{
    GlobalThreadPool pool (3);
    ASSERT_EQ (pool.getMaxLimitedJobs(), 2);
    JobLog log;
    // With a limit of 2, jobs 0 and 1 start, and 2, 3 and 4 wait.
    auto jobs = makeJobs (5, log);

    for (auto& job : jobs)
        pool.addJobOwnedByCaller (*job, true);

    log.waitForStarts (2);

    // A finished job keeps its slot until it is destroyed.
    jobs[1]->release();
    pool.removeJob (jobs[1].get());
    EXPECT_FALSE (pool.containsJob (jobs[1].get()));
    EXPECT_EQ (pool.getRunningLimitedJobs(), 2);
    EXPECT_EQ (pool.getNumPendingJobs(), 3);

    // Destroying job 1 frees the slot: job 2 starts and leaves 3 and 4 pending.
    jobs[1].reset();
    log.waitForStarts (3);
    EXPECT_EQ (pool.getNumPendingJobs(), 2);

    finishAndDelete (pool, jobs[0]);
    log.waitForStarts (4);

    finishAndDelete (pool, jobs[2]);
    log.waitForStarts (5);

    const auto starts = log.getStarts();
    ASSERT_EQ (starts.size(), 5u);
    // Two workers pick up jobs 0 and 1 at the same time, so either may log first. The later starts
    // were awaited one by one, so their order is exact.
    EXPECT_EQ (std::min (starts[0], starts[1]), 0);
    EXPECT_EQ (std::max (starts[0], starts[1]), 1);
    EXPECT_EQ (std::vector<int> (starts.begin() + 2, starts.end()), (std::vector<int> { 2, 3, 4 }));

    finishAndDelete (pool, jobs);
    EXPECT_EQ (log.getMaxRunning(), 2);
}

TEST (GlobalThreadPool, RemovedWaitingJobFreesNoSlot)
{
    GlobalThreadPool pool (2);
    JobLog log;
    auto jobs = makeJobs (3, log);

    for (auto& job : jobs)
        pool.addJobOwnedByCaller (*job, true);

    log.waitForStarts (1);
    ASSERT_EQ (log.getStarts(), std::vector<int> { 0 });

    // Job 1 was never admitted, so neither removing nor deleting it may let job 2 in: one job
    // stays admitted and one pending.
    pool.removeJob (jobs[1].get());
    EXPECT_FALSE (pool.containsJob (jobs[1].get()));
    jobs[1].reset();

    EXPECT_EQ (pool.getRunningLimitedJobs(), 1);
    EXPECT_EQ (pool.getNumPendingJobs(), 1);

    finishAndDelete (pool, jobs[0]);
    log.waitForStarts (2);
    EXPECT_EQ (log.getStarts(), (std::vector<int> { 0, 2 }));

    finishAndDelete (pool, jobs);
    EXPECT_EQ (log.getMaxRunning(), 1);
}

TEST (GlobalThreadPool, WaitingJobDeletedWithoutRemovalLeavesTheQueue)
{
    GlobalThreadPool pool (2);
    JobLog log;
    auto jobs = makeJobs (3, log);

    for (auto& job : jobs)
        pool.addJobOwnedByCaller (*job, true);

    log.waitForStarts (1);
    // The destructor alone has to take the job out of the queue. This suits a job that no worker
    // has started; a running one still uses its own mutex and must go through removeJob() first.
    jobs[1].reset();
    EXPECT_EQ (pool.getNumPendingJobs(), 1);
    EXPECT_EQ (pool.getRunningLimitedJobs(), 1);

    finishAndDelete (pool, jobs[0]);
    log.waitForStarts (2);
    EXPECT_EQ (log.getStarts(), (std::vector<int> { 0, 2 }));
    finishAndDelete (pool, jobs);
}

TEST (GlobalThreadPool, RenderJobsBypassTheLimitAndAreDeletedByThePool)
{
    for (int processors : { 2, 8 })
    {
        SCOPED_TRACE (processors);
        GlobalThreadPool pool (processors);
        JobLog log;
        const int limit = pool.getMaxLimitedJobs();
        // The analyses have ids 0 to limit, so the one left waiting has id limit. With 8
        // processors, 0 to 6 run and 7 waits.
        auto analyses = makeJobs (limit + 1, log);

        for (auto& job : analyses)
            pool.addJobOwnedByCaller (*job, true);

        log.waitForStarts ((size_t) limit);

        const int renderJobs = 3;

        for (int i = 0; i < renderJobs; ++i)
        {
            const int id = 100 + i;
            // addJob() hands back a job it does not take, so null means that the pool now owns it.
            // The job starts released and needs no further action from the test.
            ASSERT_EQ (pool.addJob (std::make_unique<GatedJob> (id, log, true), false), nullptr);
            log.waitForDestruction (id);
        }

        // Render jobs ran while the limit was reached, and their deletion admitted nobody.
        EXPECT_EQ (pool.getNumPendingJobs(), 1);
        EXPECT_EQ (pool.getRunningLimitedJobs(), limit);
        // With 8 processors that is 7 analyses and 3 render jobs, 10 starts.
        EXPECT_EQ ((int) log.getStarts().size(), limit + renderJobs);

        const auto starts = log.getStarts();
        EXPECT_EQ (std::count (starts.begin(), starts.end(), limit), 0) << "the waiting analysis must not start";

        finishAndDelete (pool, analyses);
    }
}

TEST (GlobalThreadPool, RemovingARunningJobStopsItAndWaitsForIt)
{
    GlobalThreadPool pool (2);
    JobLog log;
    auto jobs = makeJobs (2, log);

    pool.addJobOwnedByCaller (*jobs[0], true);
    pool.addJobOwnedByCaller (*jobs[1], true);
    log.waitForStarts (1);

    // Job 0 is not released here, so only the stop request from removeJob() can open its gate.
    // sawStopRequest() can be read straight afterwards because removal waits for runJob() to end.
    pool.removeJob (jobs[0].get());
    EXPECT_TRUE (jobs[0]->sawStopRequest());
    EXPECT_FALSE (pool.containsJob (jobs[0].get()));
    EXPECT_EQ (pool.getNumPendingJobs(), 1) << "a removed admitted job keeps its slot until destroyed";

    jobs[0].reset();
    log.waitForStarts (2);
    EXPECT_EQ (log.getStarts(), (std::vector<int> { 0, 1 }));
    finishAndDelete (pool, jobs);
}

TEST (GlobalThreadPool, JobsThePoolOwnsAreDeletedExactlyOnceWhenRemoved)
{
    GlobalThreadPool pool (2);   // limit 1, two workers
    JobLog log;

    // This job holds the only slot and one of the two workers for the rest of the test, so one
    // worker is left for the jobs below.
    auto analysis = std::make_unique<GatedJob> (0, log);
    pool.addJobOwnedByCaller (*analysis, true);
    log.waitForStarts (1);

    // Handed over, the jobs are known to the test by their addresses alone.
    const auto handOver = [&pool] (std::unique_ptr<GatedJob> job, bool limited)
    {
        // Read before the move empties the pointer. Once the pool has deleted the job, the address
        // must no longer be dereferenced.
        auto* address = job.get();
        EXPECT_EQ (pool.addJob (std::move (job), limited), nullptr);
        return address;
    };

    // Waiting for admission.
    auto* waiting = handOver (std::make_unique<GatedJob> (1, log), true);
    // No worker has touched this job, so it is deleted before removeJob() returns and the log can
    // be checked without waiting.
    pool.removeJob (waiting);
    EXPECT_EQ (log.getDestructions(), std::vector<int> { 1 });

    // Running on the second worker, then queued behind it.
    auto* running = handOver (std::make_unique<GatedJob> (2, log), false);
    log.waitForStarts (2);
    // Both workers are now held by gated jobs, so job 3 passes the limit but cannot start.
    auto* queued = handOver (std::make_unique<GatedJob> (3, log), false);
    ASSERT_TRUE (pool.containsJob (queued));

    pool.removeJob (queued);
    EXPECT_EQ (log.getDestructions(), (std::vector<int> { 1, 3 }));

    pool.removeJob (running);
    // A running job may be deleted later than removeJob() returns, so the test waits for it.
    log.waitForDestruction (2);
    EXPECT_EQ (log.getDestructions(), (std::vector<int> { 1, 3, 2 }));

    finishAndDelete (pool, analysis);
    EXPECT_EQ (log.getDestructions(), (std::vector<int> { 1, 3, 2, 0 }));
    EXPECT_EQ (pool.getRunningLimitedJobs(), 0);
}

TEST (GlobalThreadPool, JobsMayOutliveThePool)
{
    JobLog log;
    auto jobs = makeJobs (3, log);
    auto pool = std::make_unique<GlobalThreadPool> (3);   // limit 2

    pool->addJobOwnedByCaller (*jobs[0], true);
    pool->addJobOwnedByCaller (*jobs[1], true);
    pool->addJobOwnedByCaller (*jobs[2], true);
    pool->addJob (std::make_unique<GatedJob> (3, log), true);
    log.waitForStarts (2);

    // Job 0 has run and left the pool but still holds its slot; job 1 runs; 2 and 3 wait.
    jobs[0]->release();
    pool->removeJob (jobs[0].get());

    // Destroying the pool stops job 1 and drops the waiting jobs without starting them, so the log
    // still shows two starts.
    pool.reset();

    EXPECT_TRUE (jobs[1]->sawStopRequest());
    EXPECT_EQ (log.getDestructions(), std::vector<int> { 3 }) << "a waiting job the pool owned is deleted with it";
    EXPECT_EQ (log.getStarts().size(), 2u);

    for (auto& job : jobs)
    {
        // Added as limited, yet no longer marked so: the jobs have been cut loose from the pool
        // before their own destructors run.
        EXPECT_FALSE (job->isLimited());
        job.reset();
    }

    EXPECT_EQ (log.getDestructions().size(), 4u);
}

TEST (GlobalThreadPool, ProcessWideOperationsDoNothingWithoutAPool)
{
    // The checks below need a process without a global pool, so a test that creates one has to
    // delete it again.
    ASSERT_EQ (GlobalThreadPool::getInstance(), nullptr);
    JobLog log;
    GatedJob job (0, log, true);

    EXPECT_FALSE (addJobOwnedByCallerToGlobalThreadPool (job, true));
    EXPECT_FALSE (isJobInGlobalThreadPool (&job));
    removeJobFromGlobalThreadPool (&job);
    EXPECT_FALSE (job.isLimited());

    // A job handed over comes back; one to run runs here and now.
    auto refused = std::make_unique<GatedJob> (10, log, true);
    auto* refusedAddress = refused.get();
    // The returned pointer is a temporary that dies at the end of this statement, which is why job
    // 10 is already logged as destroyed on the next line.
    EXPECT_EQ (addJobToGlobalThreadPool (std::move (refused), true).get(), refusedAddress);
    EXPECT_EQ (log.getDestructions(), std::vector<int> { 10 });

    runOnGlobalThreadPoolOrHere (std::make_unique<GatedJob> (11, log, true));
    // No wait is needed: without a pool, job 11 ran and was deleted on this thread before the call
    // returned.
    EXPECT_EQ (log.getStarts(), std::vector<int> { 11 });
    EXPECT_EQ (log.getDestructions(), (std::vector<int> { 10, 11 }));

    auto* pool = GlobalThreadPool::createInstance (4);
    // A second call returns the existing pool and its count has no effect: the limit stays at 4 -
    // 1 = 3.
    EXPECT_EQ (GlobalThreadPool::createInstance (2), pool);
    EXPECT_EQ (pool->getMaxLimitedJobs(), 3);

    // With a pool a job to run runs on a worker, which deletes it.
    runOnGlobalThreadPoolOrHere (std::make_unique<GatedJob> (12, log, true));
    log.waitForDestruction (12);

    GatedJob held (1, log);
    EXPECT_TRUE (addJobOwnedByCallerToGlobalThreadPool (held, true));
    EXPECT_TRUE (isJobInGlobalThreadPool (&held));
    // The third start is that of held, after jobs 11 and 12.
    log.waitForStarts (3);

    // held belongs to the test, so deleting the pool stops it but leaves the object usable for the
    // checks that follow.
    GlobalThreadPool::deleteInstance();
    EXPECT_EQ (GlobalThreadPool::getInstance(), nullptr);
    EXPECT_TRUE (held.sawStopRequest());
    EXPECT_FALSE (isJobInGlobalThreadPool (&held));
    EXPECT_FALSE (addJobOwnedByCallerToGlobalThreadPool (held, true));
    // Deleting again with no instance left must be accepted.
    GlobalThreadPool::deleteInstance();
}

namespace
{
    /** Blocks the calling threads until all of them have arrived. */
    class Barrier
    {
    public:
        explicit Barrier (int parties) : remaining (parties) {}

        // The last thread to arrive brings the count to zero and wakes the others. The predicate
        // keeps a spurious wake-up from letting a thread through early.
        void arriveAndWait()
        {
            std::unique_lock<std::mutex> lock (mutex);

            if (--remaining == 0)
                allArrived.notify_all();
            else
                allArrived.wait (lock, [this] { return remaining == 0; });
        }

    private:
        std::mutex mutex;
        std::condition_variable allArrived;
        int remaining;
    };

    // Shared by all jobs of a round, and must outlive them because their destructors count here
    // too. limitedInside covers only analysis jobs that are inside runJob().
    struct StressCounters
    {
        std::atomic<int> constructed { 0 }, destroyed { 0 };
        std::atomic<int> limitedInside { 0 }, maxLimitedInside { 0 };
    };

    class StressJob : public GlobalThreadPoolJob
    {
    public:
        // isAnalysis must match the limited flag given to the pool, otherwise the peak would count
        // jobs that the limit does not cover.
        StressJob (StressCounters& c, bool isAnalysis, int steps) : counters (c), analysis (isAnalysis), work (steps)
        {
            ++counters.constructed;
        }

        ~StressJob() override { ++counters.destroyed; }

        JobStatus runJob() override
        {
            if (analysis)
            {
                const int inside = ++counters.limitedInside;
                int previous = counters.maxLimitedInside.load();

                // Raises the peak to inside without a lock. A failed exchange reloads previous: if
                // inside is 3 and another thread has just stored 3, the loop ends with nothing to
                // write.
                while (inside > previous && ! counters.maxLimitedInside.compare_exchange_weak (previous, inside))
                {
                }
            }

            // The stop request is checked at each step, so removing a running job need not wait
            // for all its work.
            for (int i = 0; i < work && ! shouldExit(); ++i)
                value = value * 1664525u + 1013904223u;

            if (analysis)
                --counters.limitedInside;

            return jobHasFinished;
        }

    private:
        StressCounters& counters;
        const bool analysis;
        const int work;
        uint32_t value = 1;
    };

    /** One client thread's jobs: still possibly in the pool, and removed but not yet deleted. */
    struct ClientJobs
    {
        std::vector<std::unique_ptr<StressJob>> owned;
        std::vector<std::unique_ptr<StressJob>> removed;
    };

    void runClientOperations (GlobalThreadPool& pool, StressCounters& counters, ClientJobs& jobs, uint32_t seed)
    {
        // Each client has its own generator, so its choices repeat from run to run even though the
        // thread timing does not.
        SeededRandom random (seed);
        const int operations = 250;

        for (int op = 0; op < operations; ++op)
        {
            // Out of 1: 0.3 adds an analysis the client owns, 0.1 an analysis the pool owns, 0.2 a
            // render job, 0.25 removes an owned job and the rest deletes a finished one. With no
            // owned jobs, the last two do nothing.
            const double choice = random.uniform();
            const int steps = (int) random.uniform (0.0, 4000.0);

            if (choice < 0.3)
            {
                jobs.owned.push_back (std::make_unique<StressJob> (counters, true, steps));
                pool.addJobOwnedByCaller (*jobs.owned.back(), true);
            }
            else if (choice < 0.4)
            {
                pool.addJob (std::make_unique<StressJob> (counters, true, steps), true);
            }
            else if (choice < 0.6)
            {
                pool.addJob (std::make_unique<StressJob> (counters, false, steps), false);
            }
            else if (choice < 0.85 && ! jobs.owned.empty())
            {
                const auto index = (size_t) (random.uniform() * (double) jobs.owned.size());
                auto job = std::move (jobs.owned[index]);
                jobs.owned.erase (jobs.owned.begin() + (long) index);
                // The job may be running, so it has to leave the pool before it can be deleted.
                pool.removeJob (job.get());

                // About half of the removed jobs are kept and the others are deleted at the end of
                // this block. A kept job that had been admitted goes on holding its slot.
                if (random.uniform() < 0.5)
                    jobs.removed.push_back (std::move (job));
            }
            else if (! jobs.owned.empty())
            {
                // Delete a job that has left the pool on its own.
                auto finished = std::find_if (jobs.owned.begin(), jobs.owned.end(),
                                              [&] (const auto& job) { return ! pool.containsJob (job.get()); });

                // A job the pool no longer contains is not in use by a worker, so it can be
                // deleted without removeJob().
                if (finished != jobs.owned.end())
                    jobs.owned.erase (finished);
            }

            // Checked after each operation while the other clients go on adding and removing.
            EXPECT_LE (pool.getRunningLimitedJobs(), pool.getMaxLimitedJobs());
        }
    }
}

TEST (GlobalThreadPoolThreads, RandomAddRemoveAndDestroyKeepsTheLimitAndFreesEveryJobOnce)
{
    const int clients = 4;

    for (uint32_t round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        StressCounters counters;
        auto pool = std::make_unique<GlobalThreadPool> (4);
        const int limit = pool->getMaxLimitedJobs();
        std::vector<ClientJobs> jobs ((size_t) clients);
        // The main thread takes part in both barriers, hence clients + 1. The first keeps the pool
        // alive until no client calls it any more, the second keeps owned jobs alive until the
        // pool is gone.
        Barrier operationsDone (clients + 1), poolGone (clients + 1);
        std::vector<std::thread> threads;

        for (int c = 0; c < clients; ++c)
        {
            threads.emplace_back ([&, c]
            {
                auto& mine = jobs[(size_t) c];
                // The seeds differ across clients and rounds: client 3 in round 2 gets 2004.
                runClientOperations (*pool, counters, mine, 1000u * round + (uint32_t) c + 1u);
                operationsDone.arriveAndWait();

                // Removed jobs are deleted while the pool is being destroyed on the main thread.
                mine.removed.clear();
                poolGone.arriveAndWait();

                // These jobs may still have been queued or running when the pool was destroyed.
                // Deleting them any earlier could pull a job from under its worker.
                mine.owned.clear();
            });
        }

        operationsDone.arriveAndWait();
        pool.reset();
        poolGone.arriveAndWait();

        for (auto& thread : threads)
            thread.join();

        EXPECT_LE (counters.maxLimitedInside.load(), limit);
        // After the joins each list is empty and the pool is gone, so a leaked job would leave
        // constructed above destroyed and a double deletion would push it below.
        EXPECT_EQ (counters.constructed.load(), counters.destroyed.load());
    }
}
