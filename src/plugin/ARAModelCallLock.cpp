#include "plugin/ARAModelCallLock.h"

ARAModelCallLock::ARAModelCallLock()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager == nullptr || manager->currentThreadHasLockedMessageManager())
        return;

    // Once the dispatch loop was stopped (the framework's plug-in message thread ends with the
    // last plug-in instance, and no message is delivered after that) there is no message thread
    // to take turns with, and waiting for one would never end: the host's thread is the only one
    // left to touch the model, so it becomes the message thread.
    if (manager->hasStopMessageBeenSent())
    {
        manager->setCurrentThreadAsMessageThread();
        return;
    }

    lock = std::make_unique<juce::MessageManagerLock>();
}

ARAModelCallLock::~ARAModelCallLock() = default;

bool ARAModelCallLock::isHeldByThisThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->currentThreadHasLockedMessageManager();
}
