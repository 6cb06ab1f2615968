/*
 * Runs the thread group against fake editors that answer a fixed wait, and checks how many threads
 * it keeps, whom it serves next and how long it pauses. A test adds editors, the group's threads
 * call back into them, and the test waits on a service counter or on recorded pauses, so it needs
 * no guessed delays. The due list is tested with no threads and a standing clock, which makes
 * every due time exact. A stress test then mixes adding, removing and requesting across threads.
 * The last test takes the route through the process-wide pool.
 */
#include "analysis/GlobalThreadPool.h"
#include "analysis/ProcessingThreadGroup.h"

#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    /** An editor whose render-ahead answers a fixed wait and counts its services. */
    class FakeEditor : public ProcessingTarget
    {
    public:
        explicit FakeEditor (int64_t waitToAnswer = 0, bool active = true) : wait (waitToAnswer), renderActive (active) {}

        bool isRenderAheadActive() const override   { return renderActive; }

        int64_t renderAhead() override
        {
            // A client is never served by two threads at once, nor after its removal.
            EXPECT_FALSE (inService.exchange (true));
            EXPECT_FALSE (removed.load());
            inService = false;

            {
                // Counting under the mutex keeps a waiter from missing the change between testing
                // its condition and going to sleep.
                const std::lock_guard<std::mutex> guard (mutex);
                ++services;
            }
            // Notifying after the lock is released lets the woken thread take the mutex without
            // blocking on this one.
            served.notify_all();
            return wait;
        }

        /** Blocks until the editor was served at least count times. */
        void waitForServices (int count)
        {
            std::unique_lock<std::mutex> guard (mutex);
            // The condition also covers services that happened before the call, which then returns
            // at once. There is no timeout, so a count that is never reached blocks the test.
            served.wait (guard, [&] { return services >= count; });
        }

        // Group threads read both values without a lock, which works because they are fixed at
        // construction.
        const int64_t wait;
        const bool renderActive;
        std::atomic<bool> inService { false };
        std::atomic<bool> removed { false };

    private:
        std::mutex mutex;
        std::condition_variable served;
        int services = 0;
    };

    /** Records the pauses between passes instead of taking them in full. */
    class WatchedGroup : public ProcessingThreadGroup
    {
    public:
        using ProcessingThreadGroup::ProcessingThreadGroup;
        using ProcessingThreadGroup::serveOne;

        // Nothing is ever taken out of registered, so an editor that a test has already removed is
        // passed to removeClient a second time here. The editors must outlive the group, which is
        // why tests declare them before it.
        ~WatchedGroup() override
        {
            // Threads must stop while the overrides are still there.
            for (auto* editor : registered)
                removeClient (*editor);
        }

        void add (FakeEditor& editor)
        {
            registered.push_back (&editor);
            addClient (editor);
        }

        // Returns a copy made under the lock, because a running thread may append while the caller
        // reads.
        std::vector<int> sleeps() const
        {
            const std::lock_guard<std::mutex> guard (mutex);
            return recorded;
        }

        // Neither field is atomic although now() reads both, so set them before adding clients.
        // The one test that uses them has a group without threads.
        int64_t clock = 1000;
        bool useClock = false;

    protected:
        // Notes the pause the group asked for but sleeps only 1 ms, so cases with pauses of 100 ms
        // finish quickly. The lock ends before the sleep, so sleeps() never has to wait for it.
        void sleepBetweenPasses (ProcessingThread& thread, int milliseconds) override
        {
            {
                const std::lock_guard<std::mutex> guard (mutex);
                recorded.push_back (milliseconds);
            }
            thread.sleepFor (1);
        }

        int64_t now() const override   { return useClock ? clock : ProcessingThreadGroup::now(); }

    private:
        mutable std::mutex mutex;
        std::vector<int> recorded;
        std::vector<FakeEditor*> registered;
    };
}

TEST (ProcessingThreadGroup, ThreadCountIsProcessorsOrClientsWhicheverIsFewer)
{
    // The editors are inactive, so the expected counts follow from registration alone and not from
    // work waiting to be rendered.
    std::vector<std::unique_ptr<FakeEditor>> editors;
    for (int i = 0; i < 12; ++i)
        editors.push_back (std::make_unique<FakeEditor> (0, false));

    ProcessingThreadGroup group (8);
    group.addClient (*editors[0]);
    EXPECT_EQ (group.getNumThreads(), 1);

    group.addClient (*editors[1]);
    group.addClient (*editors[2]);
    EXPECT_EQ (group.getNumThreads(), 3);

    for (int i = 3; i < 12; ++i)
        group.addClient (*editors[size_t (i)]);
    // Twelve clients exceed the limit of 8 given to the constructor, so the thread count stops
    // there while all clients stay registered.
    EXPECT_EQ (group.getNumThreads(), 8);
    EXPECT_EQ (group.getNumClients(), 12);

    for (int i = 11; i >= 1; --i)
        group.removeClient (*editors[size_t (i)]);
    EXPECT_EQ (group.getNumThreads(), 1);

    group.removeClient (*editors[0]);
    EXPECT_EQ (group.getNumThreads(), 0) << "removing the only editor leaves no thread";
    EXPECT_EQ (group.getNumClients(), 0);
}

TEST (ProcessingThreadGroup, DueListOrderAndRequests)
{
    // No threads: the lists alone, served by hand.
    FakeEditor a (500), b (100), c (500);
    WatchedGroup group (0);
    // The clock stands at 1000 throughout, so a client's due time after a service is 1000 plus its
    // answer.
    group.useClock = true;
    group.add (a);
    group.add (b);
    EXPECT_EQ (group.dueOrder(), (std::vector<ProcessingTarget*> { &b, &a })) << "equal due times: the later first";
    // Before its first service a client has no answer of its own, so registration fills in 180.
    EXPECT_EQ (group.clientState (a).lastWait, 180);

    // Serves only as the argument of serveOne; the calls below run on the test's own thread, one
    // client at a time from the front of the list.
    ProcessingThread thread (group);
    EXPECT_EQ (group.serveOne (thread), 100);   // b, now due at 1100
    EXPECT_EQ (group.serveOne (thread), 500);   // a, now due at 1500
    EXPECT_EQ (group.dueOrder(), (std::vector<ProcessingTarget*> { &b, &a }));

    // A well-buffered client asked for moves to the front; one that answered 100 ms stays put.
    group.requestProcessing (a);
    EXPECT_EQ (group.dueOrder(), (std::vector<ProcessingTarget*> { &a, &b }));
    // Due time 0 lies before any time of the clock, which keeps a requested client ahead of those
    // with an ordinary due time such as b at 1100.
    EXPECT_EQ (group.clientState (a).dueTime, 0);

    group.requestProcessing (b);
    EXPECT_EQ (group.dueOrder(), (std::vector<ProcessingTarget*> { &a, &b }));

    // Another request goes in front of other clients due at 0.
    group.add (c);   // lastWait 180 at registration
    // c has not been served, so the request sees the 180 from registration and not the 500 it
    // would answer.
    group.requestProcessing (c);
    EXPECT_EQ (group.dueOrder(), (std::vector<ProcessingTarget*> { &c, &a, &b }));

    FakeEditor stranger;
    group.requestProcessing (stranger);   // not registered: nothing happens
    EXPECT_EQ (group.dueOrder().size(), 3u);
}

TEST (ProcessingThreadGroup, AnsweredWaitChoosesThePause)
{
    // An empty allowedSleeps means that no pause may be recorded; otherwise its single value is
    // the only pause accepted.
    struct Case { int64_t wait; bool active; std::vector<int> allowedSleeps; };

    // The cases sit around the limits: 150 runs on without a pause, 180 already pauses for 5 ms
    // like 200, and 12000 takes 100 ms. The inactive editor has wait 0, which would mean no pause
    // if it were active, so its 100 ms comes from being inactive.
    for (const auto& [wait, active, allowed] : { Case { 150, true, {} }, Case { 200, true, { 5 } },
                                                 Case { 180, true, { 5 } }, Case { 0, false, { 100 } },
                                                 Case { 12000, true, { 100 } } })
    {
        FakeEditor editor (wait, active);
        WatchedGroup group (8);
        group.add (editor);

        if (active)
        {
            // Fifty services leave many gaps between passes, so a pause would have been recorded
            // by now.
            editor.waitForServices (50);
        }
        else
        {
            // The service counter is no use for an editor that is not rendering ahead, so progress
            // is measured by the recorded pauses.
            while (group.sleeps().size() < 5)
                std::this_thread::yield();
        }

        // Read before the removal: while it restarts the threads, one may briefly run without
        // clients and take the idle pause.
        const auto sleeps = group.sleeps();
        group.removeClient (editor);

        if (allowed.empty())
        {
            EXPECT_TRUE (sleeps.empty()) << "wait " << wait << ": continuous passes";
        }
        else
        {
            EXPECT_FALSE (sleeps.empty()) << "wait " << wait;
            for (const auto ms : sleeps)
                EXPECT_EQ (ms, allowed.front()) << "wait " << wait;
        }
    }
}

TEST (ProcessingThreadGroup, ZeroMeansServeAgainAtOnce)
{
    FakeEditor editor (0);
    WatchedGroup group (1);
    group.add (editor);
    // One thread and one editor: twenty services have to follow each other without a recorded
    // pause.
    editor.waitForServices (20);
    group.removeClient (editor);
    EXPECT_TRUE (group.sleeps().empty());
}

TEST (ProcessingThreadGroupThreads, EditorsComeAndGoWhileServedAndRequested)
{
    // Editors are added and removed while the threads serve them and other threads ask for
    // processing; a removed editor is never served again and no client is served twice at once.
    ProcessingThreadGroup group (4);
    // Fixed seeds repeat the same sequence of additions and removals in each run; only the
    // interleaving of the threads varies.
    SeededRandom random (17);
    // Removed editors are kept in gone, so a late service would meet a live object and fail the
    // check on its removed flag instead of touching freed memory.
    std::vector<std::unique_ptr<FakeEditor>> live, gone;
    std::atomic<bool> stop { false };
    std::mutex liveMutex;

    std::vector<std::thread> requesters;
    for (int r = 0; r < 3; ++r)
        requesters.emplace_back ([&, r]
        {
            SeededRandom mine (uint32_t (100 + r));
            while (! stop.load())
            {
                {
                    // Held across the request as well, so the main thread cannot take the chosen
                    // editor out of live and remove it in between.
                    const std::lock_guard<std::mutex> guard (liveMutex);
                    if (! live.empty())
                        group.requestProcessing (*live[size_t (mine.uniform() * double (live.size()))]);
                }
                std::this_thread::yield();
            }
        });

    for (int step = 0; step < 60; ++step)
    {
        // Below 2 editors always adds, at 10 always removes, and in between adds with probability
        // 0.6. Reading live without the lock is fine here because only this thread changes it.
        if (live.size() < 2 || (live.size() < 10 && random.uniform() < 0.6))
        {
            auto editor = std::make_unique<FakeEditor> (int64_t (random.uniform() * 300.0), random.uniform() < 0.8);
            // Registered before it appears in live, so requesters only pick editors the group
            // already knows.
            group.addClient (*editor);
            const std::lock_guard<std::mutex> guard (liveMutex);
            live.push_back (std::move (editor));
        }
        else
        {
            std::unique_ptr<FakeEditor> editor;
            {
                const std::lock_guard<std::mutex> guard (liveMutex);
                const auto index = size_t (random.uniform() * double (live.size()));
                editor = std::move (live[index]);
                live.erase (live.begin() + long (index));
            }
            // The editor has left live by now, so no requester can still name it. The lock is
            // released first, so requesters carry on with other editors during the removal.
            group.removeClient (*editor);
            // Set as soon as removeClient returns, so that call must not return while a service of
            // this editor is running or still to come; otherwise renderAhead fails its check.
            editor->removed = true;
            gone.push_back (std::move (editor));
        }

        EXPECT_LE (group.getNumThreads(), 4);
        // Only this thread adds and removes clients, so both counts hold still between the two
        // calls.
        EXPECT_EQ (group.getNumThreads(), std::min (4, group.getNumClients()));
    }

    // Requesters are joined before the last removals, after which live can be read without its
    // mutex.
    stop = true;
    for (auto& t : requesters)
        t.join();

    // The vectors are declared after the group and so destroyed before it; every editor must be
    // unregistered by then.
    for (auto& editor : live)
        group.removeClient (*editor);
    EXPECT_EQ (group.getNumThreads(), 0);
}

TEST (ProcessingThreadGroup, ReachedThroughTheProcessWidePool)
{
    FakeEditor editor (200);
    // Relies on no pool being left over from an earlier test. The count of 1 below confirms that
    // this early call registered nothing.
    registerProcessingClient (editor);      // no pool: nothing happens
    requestProcessing (editor);

    GlobalThreadPool::createInstance (4);
    registerProcessingClient (editor);
    auto& group = GlobalThreadPool::getInstance()->getProcessingThreads();
    EXPECT_EQ (group.getNumClients(), 1);
    EXPECT_EQ (group.getNumThreads(), 1);
    editor.waitForServices (3);

    // Destroying the pool stops the processing threads before anything else.
    GlobalThreadPool::deleteInstance();
    // The editor was still registered when the pool went away, so unregistering must cope with a
    // missing pool. The group reference above is dangling by now and must not be used.
    unregisterProcessingClient (editor);
}
