// The editor's modified flag, which the standalone program's window shows.

#include "FileManagementPanel.h"
#include "ui/editor/MainComponent.h"

void MainComponent::setModified (bool isModified)
{
    const bool changed = modified.exchange (isModified) != isModified;

    if (! changed || fileManagementPanel == nullptr)
        return;

    // A save may run off the message thread: the window then hears of it there.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        fileManagementPanel->updateDocumentEdited();
    else
        fileManagementPanel->updateDocumentEditedAsync();
}
