#include "GlobalThreadPoolJob.h"

GlobalThreadPoolJob::GlobalThreadPoolJob() : juce::ThreadPoolJob ({})
{
}

GlobalThreadPoolJob::~GlobalThreadPoolJob()
{
    // Unlimited jobs never have a listener, so the many short render jobs skip the lock.
    if (owningPool.load() == nullptr)
        return;

    const juce::ScopedLock sl (listenerLock());

    // Read again under the lock: a pool that is going away may have detached meanwhile.
    if (auto* listener = owningPool.exchange (nullptr))
        listener->jobDeleted (*this);
}

juce::CriticalSection& GlobalThreadPoolJob::listenerLock()
{
    static juce::CriticalSection lock;
    return lock;
}
