/*
 * Serves registered editors from a list sorted by due time. Each thread loops in runPasses, where
 * serveOne unlinks the head, renders with the lock released and links the client back at its new
 * due time. A client is thus either linked or held by one thread, and one lock guards the list,
 * the client map and the thread deque. Waiting for a thread to exit happens without that lock,
 * because a thread ending a service needs it.
 */
#include "ProcessingThreadGroup.h"

#include <algorithm>
#include <cmath>

ProcessingThread::ProcessingThread (ProcessingThreadGroup& owner)
    : juce::Thread ({}), group (owner) {}

ProcessingThread::~ProcessingThread()
{
    stop();
}

void ProcessingThread::stop()
{
    signalThreadShouldExit();
    // stopThread does not signal the event that sleepFor waits on, so without this a sleeping
    // thread would notice the exit request only when its time ran out.
    wake();
    stopThread (-1);
}

void ProcessingThread::run()
{
    group.runPasses (*this);
}

// A negative count is raised to 0 because updateThreadCount casts it to size_t, where -1 would
// become a huge limit.
ProcessingThreadGroup::ProcessingThreadGroup (int numLogicalProcessors)
    : numProcessors (std::max (0, numLogicalProcessors)) {}

ProcessingThreadGroup::~ProcessingThreadGroup()
{
    stopAllThreads();
    threads.clear();
}

int64_t ProcessingThreadGroup::now() const
{
    return static_cast<int64_t> (std::llround (juce::Time::getMillisecondCounterHiRes()));
}

void ProcessingThreadGroup::sleepBetweenPasses (ProcessingThread& thread, int milliseconds)
{
    thread.sleepFor (milliseconds);
}

void ProcessingThreadGroup::addClient (ProcessingTarget& editor)
{
    {
        const juce::ScopedLock sl (lock);
        if (clients.count (&editor) != 0)
            return;

        auto client = std::make_unique<ProcessingClient>();
        client->owner = &editor;
        client->dueTime = now();
        client->lastWait = registrationWait;
        insertProcessingClient (*client);
        clients.emplace (&editor, std::move (client));
    }

    updateThreadCount();
}

void ProcessingThreadGroup::removeClient (ProcessingTarget& editor)
{
    // Once the threads have stopped, each service has ended and linked its client back, so no
    // thread still holds the client erased below.
    stopAllThreads();

    {
        const juce::ScopedLock sl (lock);
        if (const auto found = clients.find (&editor); found != clients.end())
        {
            removeProcessingClient (*found->second);
            clients.erase (found);
        }
    }

    startAllThreads();
    updateThreadCount();
}

void ProcessingThreadGroup::requestProcessing (ProcessingTarget& editor)
{
    {
        const juce::ScopedLock sl (lock);
        const auto found = clients.find (&editor);
        if (found == clients.end())
            return;

        auto& client = *found->second;
        // A client being served is off the list; linking it here would make serveOne insert it a
        // second time and corrupt the links.
        if (client.lastWait >= registrationWait && client.servingThread == nullptr)
        {
            removeProcessingClient (client);
            client.dueTime = 0;
            insertProcessingClient (client);
        }
    }

    const juce::ScopedLock sl (lock);
    for (auto& thread : threads)
        thread->wake();
}

int ProcessingThreadGroup::getNumThreads() const
{
    const juce::ScopedLock sl (lock);
    return static_cast<int> (threads.size());
}

int ProcessingThreadGroup::getNumClients() const
{
    const juce::ScopedLock sl (lock);
    return static_cast<int> (clients.size());
}

std::vector<ProcessingTarget*> ProcessingThreadGroup::dueOrder() const
{
    const juce::ScopedLock sl (lock);
    std::vector<ProcessingTarget*> order;
    // Clients being served at this moment are unlinked and so missing from the order.
    for (auto* c = dueList; c != nullptr; c = c->next)
        order.push_back (c->owner);
    return order;
}

ProcessingClient ProcessingThreadGroup::clientState (const ProcessingTarget& editor) const
{
    const juce::ScopedLock sl (lock);
    const auto found = clients.find (&editor);
    return found != clients.end() ? *found->second : ProcessingClient {};
}

void ProcessingThreadGroup::runPasses (ProcessingThread& thread)
{
    while (! thread.threadShouldExit())
    {
        int64_t smallestWait = idleWait;
        size_t services = 0;

        // A pass makes as many services as there are clients, whether or not the head is due yet:
        // due times only set the order.
        while (! thread.threadShouldExit())
        {
            smallestWait = std::min (smallestWait, serveOne (thread));
            ++services;

            // With no clients the pass ends after its one empty service, so an idle thread sleeps
            // instead of spinning.
            size_t clientCount = 0;
            {
                const juce::ScopedLock sl (lock);
                clientCount = clients.size();
            }

            if (services >= clientCount)
                break;
        }

        if (thread.threadShouldExit())
            break;

        // Answers of 10000 and 250 give a minimum of 250 and the 5 ms sleep; with a 120 among them
        // the next pass starts at once.
        if (smallestWait >= idleWait)
            sleepBetweenPasses (thread, longSleep);
        else if (smallestWait >= registrationWait)
            sleepBetweenPasses (thread, shortSleep);
    }
}

int64_t ProcessingThreadGroup::serveOne (ProcessingThread& thread)
{
    ProcessingClient* client = nullptr;

    {
        const juce::ScopedLock sl (lock);
        client = dueList;
        if (client == nullptr)
            return idleWait;

        removeProcessingClient (*client);
        client->servingThread = &thread;
    }

    // The client cannot go away while served: removal stops every thread first.
    int64_t wait = idleWait;
    if (client->owner->isRenderAheadActive())
    {
        // An answer of 0 gets one immediate second try, whose answer stands even if it is 0 again,
        // so one client cannot keep the thread here.
        wait = client->owner->renderAhead();
        if (wait == 0)
            wait = client->owner->renderAhead();
    }

    const juce::ScopedLock sl (lock);
    client->lastWait = wait;
    // The clock is read after rendering: a wait of 300 for a service ending at 5000 gives 5300,
    // behind a client due at 5200.
    client->dueTime = wait + now();
    client->servingThread = nullptr;
    insertProcessingClient (*client);
    return wait;
}

void ProcessingThreadGroup::updateThreadCount()
{
    // Starts and stops happen here, on the message thread, without the lock held while waiting.
    size_t target = 0;
    {
        const juce::ScopedLock sl (lock);
        // With 8 processors, 3 clients get 3 threads; with 2 processors they share 2.
        target = std::min (static_cast<size_t> (numProcessors), clients.size());
    }

    for (;;)
    {
        std::unique_ptr<ProcessingThread> surplus;
        {
            const juce::ScopedLock sl (lock);
            if (threads.size() <= target)
                break;
            surplus = std::move (threads.back());
            threads.pop_back();
        }
        surplus->stop();
    }

    for (;;)
    {
        ProcessingThread* started = nullptr;
        {
            const juce::ScopedLock sl (lock);
            if (threads.size() >= target)
                break;
            threads.push_back (std::make_unique<ProcessingThread> (*this));
            started = threads.back().get();
        }
        started->startThread (threadPriority);
    }
}

std::vector<ProcessingThread*> ProcessingThreadGroup::currentThreads() const
{
    const juce::ScopedLock sl (lock);
    std::vector<ProcessingThread*> result;
    for (auto& thread : threads)
        result.push_back (thread.get());
    return result;
}

void ProcessingThreadGroup::stopAllThreads()
{
    const auto running = currentThreads();

    for (auto* thread : running)
    {
        // Signalling all threads before waiting for the first lets their last services end in
        // parallel instead of one after another.
        thread->signalThreadShouldExit();
        thread->wake();
    }
    for (auto* thread : running)
        thread->stop();
}

void ProcessingThreadGroup::startAllThreads()
{
    for (auto* thread : currentThreads())
        thread->startThread (threadPriority);
}

void ProcessingThreadGroup::insertProcessingClient (ProcessingClient& client)
{
    ProcessingClient* before = nullptr;
    ProcessingClient* after = dueList;

    // Only strictly earlier clients are passed, so a newcomer goes ahead of its equals: 200
    // inserted into 100, 200, 300 lands before the old 200.
    while (after != nullptr && after->dueTime < client.dueTime)
    {
        before = after;
        after = after->next;
    }

    client.previous = before;
    client.next = after;
    if (after != nullptr)
        after->previous = &client;
    if (before != nullptr)
        before->next = &client;
    else
        dueList = &client;
}

void ProcessingThreadGroup::removeProcessingClient (ProcessingClient& client)
{
    // A client without a predecessor is either the head or not linked at all; the head test keeps
    // the list unchanged in the second case.
    if (client.previous != nullptr)
        client.previous->next = client.next;
    else if (dueList == &client)
        dueList = client.next;

    if (client.next != nullptr)
        client.next->previous = client.previous;

    // Cleared links mark the client as unlinked, so removing it again changes nothing.
    client.previous = client.next = nullptr;
}
