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

    if (editor->getSession().readState (stream) && editor->getSession().isAraMode())
        readTrackChooserRow (editor->getSession().ownerKey, editor, stream);
}

void MainComponent::removeHostModification (HostObject modification)
{
    resetTransientState();

    closeUndoRedoHistory();

    if (const auto known = session.modificationSourceIds.find (modification); known != session.modificationSourceIds.end())
    {
        const auto sourceId = known->second;
        session.model.removeSource (sourceId);

        const ScopedRenderLocks locks (&session);
        session.sourceModifications.erase (sourceId);

        for (auto key = session.sourceKeyIds.begin(); key != session.sourceKeyIds.end();)
            key = key->second == sourceId ? session.sourceKeyIds.erase (key) : std::next (key);

        // The source's clips went with it.
        for (auto entry = session.regionToClipId.begin(); entry != session.regionToClipId.end();)
            entry = session.model.getClips().count (entry->second) == 0 ? session.regionToClipId.erase (entry) : std::next (entry);
    }

    {
        const ScopedRenderLocks locks (&session);
        session.modificationSourceIds.erase (modification);
        session.modificationNames.erase (modification);
        session.pendingClips.erase (std::remove_if (session.pendingClips.begin(), session.pendingClips.end(),
                                            [modification] (const PendingClipEntry& e) { return e.audioModification == modification; }),
                            session.pendingClips.end());
    }

    session.pendingAnalyses.erase (std::remove_if (session.pendingAnalyses.begin(), session.pendingAnalyses.end(),
                                           [modification] (const PendingAnalysis& p) { return p.modification == modification; }),
                           session.pendingAnalyses.end());

    commandStatusChanged();

    if (trackPanel != nullptr)
        getTrackPanelServices()->updateSize();
}

void MainComponent::removePlaybackRegion (HostObject region)
{
    {
        const ScopedRenderLocks locks (&session);
        session.pendingClips.erase (std::remove_if (session.pendingClips.begin(), session.pendingClips.end(),
                                            [region] (const PendingClipEntry& e) { return e.hostRegion == region; }),
                            session.pendingClips.end());
    }

    const auto clip = session.regionToClipId.find (region);

    if (clip == session.regionToClipId.end())
        return;

    const auto clipId = clip->second;
    {
        const ScopedRenderLocks locks (&session);
        session.regionToClipId.erase (region);
    }
    session.deleteClip (clipId);
}
