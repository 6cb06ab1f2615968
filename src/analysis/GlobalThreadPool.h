#pragma once

#include "analysis/GlobalThreadPoolJob.h"
#include "analysis/ProcessingThreadGroup.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The process-wide pool that runs every background job: one analysis per audio source under an
    admission limit, and the render jobs of harmony voices and second channels, which bypass it.

    Analysis ("limited") jobs are admitted while fewer than max (1, processors - 1) admitted limited
    jobs exist; the others wait first in, first out. A limited job keeps its slot until it is
    destroyed, not merely until it has run, so whoever owns finished analyses decides when the next
    one starts. Unlimited jobs go to the workers at once. There is always at least one worker more
    than the limit, so that render jobs never queue behind analyses.

    Ownership: a job handed over with addJob is the pool's from then on (it is deleted when it has
    run, when it is removed, or when the pool goes away). A job added with addJobOwnedByCaller stays
    its creator's, who removes it with removeJob() before deleting it. A job may outlive the pool:
    the pool detaches from every job it still knows when it is destroyed.

    The process-wide instance is made and destroyed by the owner of the shared objects through
    createInstance() and deleteInstance(); the free functions below reach it and do nothing without
    it. Tests build their own pools with any processor count.
*/
class GlobalThreadPool : public GlobalThreadPoolJob::DeleteListener
{
public:
    explicit GlobalThreadPool (int numLogicalProcessors = juce::SystemStats::getNumCpus());
    ~GlobalThreadPool() override;

    /** Creates the process-wide pool unless it exists; returns it. */
    static GlobalThreadPool* createInstance (int numLogicalProcessors = juce::SystemStats::getNumCpus());

    /** Clears the process-wide pointer, then destroys the pool; does nothing without one. */
    static void deleteInstance();

    static GlobalThreadPool* getInstance() noexcept;

    /** Hands a job over to the pool, which deletes it when it is done with it. Returns nothing, or
        the job itself when the pool is shutting down and refuses it. */
    std::unique_ptr<GlobalThreadPoolJob> addJob (std::unique_ptr<GlobalThreadPoolJob> job, bool limited);

    /** Adds a job its caller keeps owning; returns false when the pool is shutting down. */
    bool addJobOwnedByCaller (GlobalThreadPoolJob& job, bool limited);

    /** Takes a job out of the waiting list or the workers' queue; a running job is told to stop and
        waited for without a time limit. A job the pool owns is gone afterwards. */
    void removeJob (GlobalThreadPoolJob* job);

    /** True while the job waits for admission, is queued or runs. */
    bool containsJob (const GlobalThreadPoolJob* job) const;

    int getMaxLimitedJobs() const noexcept      { return maxLimitedJobs; }
    int getNumWorkerThreads() const noexcept;

    /** Limited jobs admitted and not yet destroyed. */
    int getRunningLimitedJobs() const;

    /** Limited jobs waiting for admission. */
    int getNumPendingJobs() const;

    /** The threads that keep every editor's playback rings filled; they live as long as the pool. */
    ProcessingThreadGroup& getProcessingThreads() noexcept    { return *processingThreads; }

    static int admissionLimitFor (int numLogicalProcessors) noexcept;
    static int workerCountFor (int numLogicalProcessors) noexcept;

private:
    struct PendingJob
    {
        GlobalThreadPoolJob* job = nullptr;
        std::unique_ptr<GlobalThreadPoolJob> owned;   // the same job when the pool owns it
    };

    void enqueue (GlobalThreadPoolJob* job, std::unique_ptr<GlobalThreadPoolJob> owned, bool limited);
    void startOnWorkers (GlobalThreadPoolJob* job, std::unique_ptr<GlobalThreadPoolJob> owned);
    void jobDeleted (GlobalThreadPoolJob& job) override;
    void admitWaitingJobs();
    void detachFromAllJobs();

    juce::CriticalSection lock;
    std::vector<PendingJob> pendingJobs;
    const int maxLimitedJobs;
    std::vector<GlobalThreadPoolJob*> admittedLimitedJobs;   // runningLimitedJobs is its size
    bool shuttingDown = false;
    std::unique_ptr<juce::ThreadPool> threadPool;
    std::unique_ptr<ProcessingThreadGroup> processingThreads;

    static std::atomic<GlobalThreadPool*> instance;

    JUCE_DECLARE_NON_COPYABLE (GlobalThreadPool)
};

/** Hands a job over to the process-wide pool; returns the job when there is none or it refuses. */
std::unique_ptr<GlobalThreadPoolJob> addJobToGlobalThreadPool (std::unique_ptr<GlobalThreadPoolJob> job, bool limited);

/** Adds a job its caller keeps owning to the process-wide pool; false when there is none. */
bool addJobOwnedByCallerToGlobalThreadPool (GlobalThreadPoolJob& job, bool limited);

/** Runs a job without the admission limit on the process-wide pool, or here and now when there is
    no pool or it refuses the job. Either way the job is deleted once it has run. */
void runOnGlobalThreadPoolOrHere (std::unique_ptr<GlobalThreadPoolJob> job);

/** Removes a job from the process-wide pool; does nothing without one. */
void removeJobFromGlobalThreadPool (GlobalThreadPoolJob* job);

/** Whether the process-wide pool holds the job; false without a pool. */
bool isJobInGlobalThreadPool (const GlobalThreadPoolJob* job);

/** Registers an editor with the process-wide processing threads; nothing without a pool. */
void registerProcessingClient (ProcessingTarget& editor);

/** Unregisters an editor (before anything of it is freed); nothing without a pool. */
void unregisterProcessingClient (ProcessingTarget& editor);

/** Asks for the editor to be served at once; any thread; nothing without a pool. */
void requestProcessing (ProcessingTarget& editor);
