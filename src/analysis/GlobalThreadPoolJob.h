#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class GlobalThreadPool;

/** The base of every job that runs on the GlobalThreadPool.

    Subclasses implement runJob() and test shouldExit() between steps: the pool's stop request is
    the only cancellation there is. A job added as a limited (analysis) job remembers the pool that
    admitted it and tells it from its destructor, which is what frees the admission slot. Jobs added
    without the limit (render jobs) keep no such link.
*/
class GlobalThreadPoolJob : public juce::ThreadPoolJob
{
public:
    /** What a limited job tells its pool when it is destroyed. */
    class DeleteListener
    {
    public:
        virtual ~DeleteListener() = default;

        /** Called from the destructor of a limited job, on the thread that deletes it. The derived
            parts of the job are already gone: only its address may be used. */
        virtual void jobDeleted (GlobalThreadPoolJob& job) = 0;
    };

    GlobalThreadPoolJob();
    ~GlobalThreadPoolJob() override;

    /** True while a pool counts this job against its admission limit (waiting or admitted). */
    bool isLimited() const noexcept { return owningPool.load() != nullptr; }

private:
    friend class GlobalThreadPool;

    /** Serialises the destruction of limited jobs against a pool that detaches from its jobs,
        so that a job never calls a listener that is being destroyed. */
    static juce::CriticalSection& listenerLock();

    std::atomic<DeleteListener*> owningPool { nullptr };

    JUCE_DECLARE_NON_COPYABLE (GlobalThreadPoolJob)
};
