#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

/** Held for the whole of every call an ARA host makes into the ARA model: the document
    controller's entry points, the role objects' region and selection calls, and the binding.
    Hosts make those calls on their own main thread, which in a plug-in on Linux is not the
    framework's message thread until the host lends the editor its run loop; the editors, timers and
    asynchronous updates of the model live on the message thread. Locking the message manager
    makes the host's call and the message thread's work take turns. On the message thread itself
    (and on a thread that already holds the lock) it costs nothing. */
class ARAModelCallLock
{
public:
    ARAModelCallLock();
    ~ARAModelCallLock();

    /** Whether this thread may touch the model now: the message thread, or a thread that holds the lock. */
    static bool isHeldByThisThread();

private:
    std::unique_ptr<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (ARAModelCallLock)
};

/** Runs the call with the model call lock held and returns what it returns. */
template <typename Call>
auto withModelCallLock (Call&& call)
{
    const ARAModelCallLock lock;
    return call();
}

/** A base, listed before the ARA extension, of a class whose destruction destroys ARA role objects
    (and maybe the document controller with them): the derived destructor takes the lock, and it
    stays held until the extension's destructor has run. */
class ARAModelCallLockForTeardown
{
protected:
    ARAModelCallLockForTeardown() = default;
    ~ARAModelCallLockForTeardown() = default;

    void holdModelCallLockUntilDestroyed()
    {
        if (! lock.has_value())
            lock.emplace();
    }

private:
    std::optional<ARAModelCallLock> lock;

    JUCE_DECLARE_NON_COPYABLE (ARAModelCallLockForTeardown)
};
