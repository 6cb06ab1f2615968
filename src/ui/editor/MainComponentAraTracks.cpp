// The editor's part when host objects leave its session, and the parked editor states that tracks
// take over once their region sequence is known.

#include "ui/editor/MainComponent.h"

#include "ui/editor/MainComponentManager.h"

void MainComponent::restoreParkedState (int32_t trackKey, MainComponent* editor)
{
    auto* manager = MainComponentManager::getInstance();

    if (manager == nullptr || editor == nullptr)
        return;

    const auto found = manager->parkedStates.find (trackKey);

    if (found == manager->parkedStates.end())
        return;

    // Taken out first: reading may reach code that looks at the parked states again.
    const auto block = std::move (found->second);
    manager->parkedStates.erase (found);

    editor->getSession().restoreParkedState (block);
}

void MainComponent::readTrackEntry (juce::InputStream& input)
{
    readTrackChooserRow (session.ownerKey, this, input);
}

void MainComponent::hostSourceWillBeRemoved()
{
    resetTransientState();
    closeUndoRedoHistory();
}
