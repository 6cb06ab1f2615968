#pragma once

#include <juce_events/juce_events.h>

#include <memory>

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
