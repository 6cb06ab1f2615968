#include "plugin/ARAModelCallLock.h"

ARAModelCallLock::ARAModelCallLock()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager, or once its dispatch loop was stopped (the framework's plug-in
    // message thread ends with the last plug-in instance, and no message is delivered after that),
    // there is no message thread to take turns with: waiting for one would never end.
    if (manager == nullptr || manager->hasStopMessageBeenSent() || manager->currentThreadHasLockedMessageManager())
        return;

    lock = std::make_unique<juce::MessageManagerLock>();
}

ARAModelCallLock::~ARAModelCallLock() = default;

bool ARAModelCallLock::isHeldByThisThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->hasStopMessageBeenSent() || manager->currentThreadHasLockedMessageManager();
}
