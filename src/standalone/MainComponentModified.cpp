// The editor's modified flag, which the standalone program's window shows.

#include "FileManagementPanel.h"
#include "ui/editor/MainComponent.h"

void MainComponent::setModified (bool isModified)
{
    const bool changed = modified.exchange (isModified) != isModified;

    if (! changed || fileManagementPanel == nullptr)
        return;

    // A save may run off the message thread; the window hears of it there, while the editor lives.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        fileManagementPanel->updateDocumentEdited();
        return;
    }

    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (editor != nullptr && editor->fileManagementPanel != nullptr)
            editor->fileManagementPanel->updateDocumentEdited();
    });
}
