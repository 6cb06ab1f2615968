#include "GlobalThreadPool.h"

#include <algorithm>
#include <mutex>

namespace
{
    // A running job that is removed or shut down is waited for without a time limit: every job
    // tests its stop request between small steps, and a worker killed in the middle of a job would
    // leave its memory and locks in an undefined state.
    constexpr int waitWithoutLimit = -1;

    std::mutex& instanceMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    template <typename Container, typename Job>
    auto findJob (Container& jobs, Job* job)
    {
        return std::find_if (jobs.begin(), jobs.end(), [job] (const auto& entry) { return entry.job == job; });
    }
}

std::atomic<GlobalThreadPool*> GlobalThreadPool::instance { nullptr };

int GlobalThreadPool::admissionLimitFor (int numLogicalProcessors) noexcept
{
    return std::max (1, numLogicalProcessors - 1);
}

int GlobalThreadPool::workerCountFor (int numLogicalProcessors) noexcept
{
    return std::max (numLogicalProcessors, admissionLimitFor (numLogicalProcessors) + 1);
}

GlobalThreadPool::GlobalThreadPool (int numLogicalProcessors)
    : maxLimitedJobs (admissionLimitFor (numLogicalProcessors)),
      threadPool (std::make_unique<juce::ThreadPool> (workerCountFor (numLogicalProcessors))),
      processingThreads (std::make_unique<ProcessingThreadGroup> (numLogicalProcessors))
{
}

GlobalThreadPool::~GlobalThreadPool()
{
    // The processing threads fork render jobs onto this pool: they go first.
    processingThreads.reset();
    detachFromAllJobs();
    threadPool->removeAllJobs (true, waitWithoutLimit);
    threadPool.reset();
}

GlobalThreadPool* GlobalThreadPool::createInstance (int numLogicalProcessors)
{
    const std::lock_guard<std::mutex> guard (instanceMutex());

    if (auto* existing = instance.load())
        return existing;

    auto* pool = new GlobalThreadPool (numLogicalProcessors);
    instance.store (pool);
    return pool;
}

void GlobalThreadPool::deleteInstance()
{
    const std::lock_guard<std::mutex> guard (instanceMutex());
    delete instance.exchange (nullptr);
}

GlobalThreadPool* GlobalThreadPool::getInstance() noexcept
{
    return instance.load();
}

bool GlobalThreadPool::addJob (GlobalThreadPoolJob* job, bool deleteWhenFinished, bool limited)
{
    if (job == nullptr)
        return false;

    const juce::ScopedLock sl (lock);

    if (shuttingDown)
        return false;

    if (! limited)
    {
        threadPool->addJob (job, deleteWhenFinished);
        return true;
    }

    const bool known = findJob (pendingJobs, job) != pendingJobs.end()
                    || std::find (admittedLimitedJobs.begin(), admittedLimitedJobs.end(), job) != admittedLimitedJobs.end();

    if (known)
    {
        jassertfalse;   // a limited job is added once and re-added only after it was destroyed
        return true;
    }

    job->owningPool.store (this);

    if ((int) admittedLimitedJobs.size() < maxLimitedJobs)
    {
        admittedLimitedJobs.push_back (job);
        threadPool->addJob (job, deleteWhenFinished);
    }
    else
    {
        pendingJobs.push_back ({ job, deleteWhenFinished });
    }

    return true;
}

void GlobalThreadPool::removeJob (GlobalThreadPoolJob* job)
{
    if (job == nullptr)
        return;

    bool wasWaiting = false;
    bool poolOwnsJob = false;

    {
        const juce::ScopedLock sl (lock);

        for (auto entry = findJob (pendingJobs, job); entry != pendingJobs.end(); entry = findJob (pendingJobs, job))
        {
            wasWaiting = true;
            poolOwnsJob = poolOwnsJob || entry->deleteWhenFinished;
            pendingJobs.erase (entry);
        }

        // Never admitted: its destruction must not give back a slot it never had.
        if (wasWaiting)
            job->owningPool.store (nullptr);
    }

    if (wasWaiting)
    {
        if (poolOwnsJob)
            delete job;

        return;
    }

    // Outside the pool's lock: a running job may take a while to see its stop request, and its
    // destruction (for jobs the workers delete) takes that lock.
    threadPool->removeJob (job, true, waitWithoutLimit);
}

bool GlobalThreadPool::containsJob (const GlobalThreadPoolJob* job) const
{
    if (job == nullptr)
        return false;

    // Under the pool's lock a job cannot be between the waiting list and the workers' queue.
    const juce::ScopedLock sl (lock);
    return findJob (pendingJobs, job) != pendingJobs.end() || threadPool->contains (job);
}

int GlobalThreadPool::getNumWorkerThreads() const noexcept
{
    return threadPool->getNumThreads();
}

int GlobalThreadPool::getRunningLimitedJobs() const
{
    const juce::ScopedLock sl (lock);
    return (int) admittedLimitedJobs.size();
}

int GlobalThreadPool::getNumPendingJobs() const
{
    const juce::ScopedLock sl (lock);
    return (int) pendingJobs.size();
}

void GlobalThreadPool::jobDeleted (GlobalThreadPoolJob& job)
{
    const juce::ScopedLock sl (lock);

    // A waiting job deleted without being removed first: drop it, it held no slot.
    if (auto entry = findJob (pendingJobs, &job); entry != pendingJobs.end())
    {
        pendingJobs.erase (entry);
        return;
    }

    auto admitted = std::find (admittedLimitedJobs.begin(), admittedLimitedJobs.end(), &job);

    if (admitted == admittedLimitedJobs.end())
        return;

    admittedLimitedJobs.erase (admitted);
    admitWaitingJobs();
}

void GlobalThreadPool::admitWaitingJobs()
{
    while (! shuttingDown && (int) admittedLimitedJobs.size() < maxLimitedJobs && ! pendingJobs.empty())
    {
        const auto next = pendingJobs.front();
        pendingJobs.erase (pendingJobs.begin());
        admittedLimitedJobs.push_back (next.job);
        threadPool->addJob (next.job, next.deleteWhenFinished);
    }
}

void GlobalThreadPool::detachFromAllJobs()
{
    std::vector<GlobalThreadPoolJob*> ownedWaitingJobs;

    {
        // The listener lock first, as in a job's destructor: a job being destroyed on another
        // thread either finishes telling this pool before it detaches, or finds itself detached.
        const juce::ScopedLock jobsSl (GlobalThreadPoolJob::listenerLock());
        const juce::ScopedLock sl (lock);

        shuttingDown = true;

        for (auto* job : admittedLimitedJobs)
            job->owningPool.store (nullptr);

        for (auto& entry : pendingJobs)
        {
            entry.job->owningPool.store (nullptr);

            if (entry.deleteWhenFinished)
                ownedWaitingJobs.push_back (entry.job);
        }

        admittedLimitedJobs.clear();
        pendingJobs.clear();
    }

    for (auto* job : ownedWaitingJobs)
        delete job;
}

bool addJobToGlobalThreadPool (GlobalThreadPoolJob* job, bool deleteWhenFinished, bool limited)
{
    if (auto* pool = GlobalThreadPool::getInstance())
        return pool->addJob (job, deleteWhenFinished, limited);

    return false;
}

void removeJobFromGlobalThreadPool (GlobalThreadPoolJob* job)
{
    if (auto* pool = GlobalThreadPool::getInstance())
        pool->removeJob (job);
}

bool isJobInGlobalThreadPool (const GlobalThreadPoolJob* job)
{
    if (auto* pool = GlobalThreadPool::getInstance())
        return pool->containsJob (job);

    return false;
}

void registerProcessingClient (ProcessingTarget& editor)
{
    if (auto* pool = GlobalThreadPool::getInstance())
        pool->getProcessingThreads().addClient (editor);
}

void unregisterProcessingClient (ProcessingTarget& editor)
{
    if (auto* pool = GlobalThreadPool::getInstance())
        pool->getProcessingThreads().removeClient (editor);
}

void requestProcessing (ProcessingTarget& editor)
{
    if (auto* pool = GlobalThreadPool::getInstance())
        pool->getProcessingThreads().requestProcessing (editor);
}
