// What the ARA side asks of an editor when host objects leave it, and the parked editor states
// that tracks take over once their region sequence is known.

#include "ui/editor/MainComponent.h"

#include "ui/editor/MainComponentManager.h"
#include "ui/editor/SidePanelServices.h"
#include "ui/trackpanel/TrackPanel.h"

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

    juce::MemoryInputStream stream (block, false);

    if (editor->readState (stream) && editor->isAraMode())
        readTrackChooserRow (editor->ownerKey, editor, stream);
}

void MainComponent::removeHostModification (HostObject modification)
{
    resetTransientState();

    closeUndoRedoHistory();

    if (const auto known = modificationSourceIds.find (modification); known != modificationSourceIds.end())
    {
        const auto sourceId = known->second;
        model.removeSource (sourceId);

        const ScopedRenderLocks locks (this);
        sourceModifications.erase (sourceId);

        for (auto key = sourceKeyIds.begin(); key != sourceKeyIds.end();)
            key = key->second == sourceId ? sourceKeyIds.erase (key) : std::next (key);

        // The source's clips went with it.
        for (auto entry = regionToClipId.begin(); entry != regionToClipId.end();)
            entry = model.getClips().count (entry->second) == 0 ? regionToClipId.erase (entry) : std::next (entry);
    }

    {
        const ScopedRenderLocks locks (this);
        modificationSourceIds.erase (modification);
        modificationNames.erase (modification);
        pendingClips.erase (std::remove_if (pendingClips.begin(), pendingClips.end(),
                                            [modification] (const PendingClipEntry& e) { return e.audioModification == modification; }),
                            pendingClips.end());
    }

    pendingAnalyses.erase (std::remove_if (pendingAnalyses.begin(), pendingAnalyses.end(),
                                           [modification] (const PendingAnalysis& p) { return p.modification == modification; }),
                           pendingAnalyses.end());

    commandStatusChanged();

    if (trackPanel != nullptr)
        getTrackPanelServices()->updateSize();
}

void MainComponent::removePlaybackRegion (HostObject region)
{
    {
        const ScopedRenderLocks locks (this);
        pendingClips.erase (std::remove_if (pendingClips.begin(), pendingClips.end(),
                                            [region] (const PendingClipEntry& e) { return e.hostRegion == region; }),
                            pendingClips.end());
    }

    const auto clip = regionToClipId.find (region);

    if (clip == regionToClipId.end())
        return;

    const auto clipId = clip->second;
    {
        const ScopedRenderLocks locks (this);
        regionToClipId.erase (region);
    }
    deleteClip (clipId);
}
