#include "GlobalThreadPool.h"

#include <algorithm>
#include <memory>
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

std::unique_ptr<GlobalThreadPoolJob> GlobalThreadPool::addJob (std::unique_ptr<GlobalThreadPoolJob> job, bool limited)
{
    if (job == nullptr)
        return nullptr;

    const juce::ScopedLock sl (lock);

    if (shuttingDown)
        return job;

    auto* added = job.get();
    enqueue (added, std::move (job), limited);
    return nullptr;
}

bool GlobalThreadPool::addJobOwnedByCaller (GlobalThreadPoolJob& job, bool limited)
{
    const juce::ScopedLock sl (lock);

    if (shuttingDown)
        return false;

    enqueue (&job, nullptr, limited);
    return true;
}

void GlobalThreadPool::enqueue (GlobalThreadPoolJob* job, std::unique_ptr<GlobalThreadPoolJob> owned, bool limited)
{
    if (! limited)
    {
        startOnWorkers (job, std::move (owned));
        return;
    }

    const bool known = findJob (pendingJobs, job) != pendingJobs.end()
                    || std::find (admittedLimitedJobs.begin(), admittedLimitedJobs.end(), job) != admittedLimitedJobs.end();

    if (known)
    {
        jassertfalse;   // a limited job is added once and re-added only after it was destroyed
        owned.release();   // whoever added it first has it
        return;
    }

    job->owningPool.store (this);

    if ((int) admittedLimitedJobs.size() < maxLimitedJobs)
    {
        admittedLimitedJobs.push_back (job);
        startOnWorkers (job, std::move (owned));
    }
    else
    {
        pendingJobs.push_back ({ job, std::move (owned) });
    }
}

void GlobalThreadPool::startOnWorkers (GlobalThreadPoolJob* job, std::unique_ptr<GlobalThreadPoolJob> owned)
{
    // The workers' pool takes a plain pointer and deletes the jobs it is told are its own.
    const bool workersOwnJob = owned != nullptr;
    owned.release();
    threadPool->addJob (job, workersOwnJob);
}

void GlobalThreadPool::removeJob (GlobalThreadPoolJob* job)
{
    if (job == nullptr)
        return;

    bool wasWaiting = false;
    std::unique_ptr<GlobalThreadPoolJob> owned;   // deleted outside the pool's lock

    {
        const juce::ScopedLock sl (lock);

        for (auto entry = findJob (pendingJobs, job); entry != pendingJobs.end(); entry = findJob (pendingJobs, job))
        {
            wasWaiting = true;

            if (entry->owned != nullptr)
                owned = std::move (entry->owned);

            pendingJobs.erase (entry);
        }

        // Never admitted: its destruction must not give back a slot it never had.
        if (wasWaiting)
            job->owningPool.store (nullptr);
    }

    if (wasWaiting)
        return;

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
        auto next = std::move (pendingJobs.front());
        pendingJobs.erase (pendingJobs.begin());
        admittedLimitedJobs.push_back (next.job);
        startOnWorkers (next.job, std::move (next.owned));
    }
}

void GlobalThreadPool::detachFromAllJobs()
{
    std::vector<std::unique_ptr<GlobalThreadPoolJob>> ownedWaitingJobs;   // deleted outside the locks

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

            if (entry.owned != nullptr)
                ownedWaitingJobs.push_back (std::move (entry.owned));
        }

        admittedLimitedJobs.clear();
        pendingJobs.clear();
    }
}

std::unique_ptr<GlobalThreadPoolJob> addJobToGlobalThreadPool (std::unique_ptr<GlobalThreadPoolJob> job, bool limited)
{
    if (auto* pool = GlobalThreadPool::getInstance())
        return pool->addJob (std::move (job), limited);

    return job;
}

bool addJobOwnedByCallerToGlobalThreadPool (GlobalThreadPoolJob& job, bool limited)
{
    if (auto* pool = GlobalThreadPool::getInstance())
        return pool->addJobOwnedByCaller (job, limited);

    return false;
}

void runOnGlobalThreadPoolOrHere (std::unique_ptr<GlobalThreadPoolJob> job)
{
    if (auto refused = addJobToGlobalThreadPool (std::move (job), false))
        refused->runJob();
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
