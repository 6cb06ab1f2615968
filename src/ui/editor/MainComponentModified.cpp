// The editor's modified flag, which the standalone program's window shows.

#include "ui/editor/MainComponent.h"

#include "session/DocumentPanelServices.h"

void MainComponent::modifiedChanged()
{
    if (fileManagementPanel == nullptr)
        return;

    // A save may run off the message thread: the window then hears of it there.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        fileManagementPanel->updateDocumentEdited();
    else
        fileManagementPanel->updateDocumentEditedAsync();
}
