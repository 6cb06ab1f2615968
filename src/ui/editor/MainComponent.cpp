#include "MainComponent.h"

#include "model/Clip.h"
#include "model/EditRecord.h"
#include "ui/editor/HostContentServices.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/TrackPanelServices.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/TrackRenderState.h"
#include "resynthesis/UpperBandExtractor.h"
#include "resynthesis/VoiceEnginePair.h"

MainComponent::MainComponent()
{
    createRenderResources();
    createPreviewRendering();
    registerForProcessing();
    MainComponentManager::registerEditor (this);
}

MainComponent::~MainComponent()
{
    MainComponentManager::unregister (this);

    // No processing thread may be inside renderAhead once anything it renders goes.
    unregisterFromProcessing();

    // The preview plays render states and model data: it ends before they go.
    previewRendering.reset();

    // Render states go before the clips and sources they play.
    const ScopedRenderLocks locks (this);
    trackRenderers.clear();
    parkedTrackRenderers.clear();
}

MainComponent::ScopedRenderLocks::ScopedRenderLocks (MainComponent* editorToLock) noexcept
    : editor (editorToLock)
{
    if (editor != nullptr)
    {
        editor->renderLockB.enter();
        editor->renderLockA.enter();
    }
}

MainComponent::ScopedRenderLocks::~ScopedRenderLocks()
{
    if (editor != nullptr)
    {
        editor->renderLockA.exit();
        editor->renderLockB.exit();
    }
}

void MainComponent::deleteClip (int32_t clipId)
{
    // The preview may be playing the clip's render state; reassigning the engine lanes joins this
    // once that exists.
    resetTransientState();
    const ScopedRenderLocks locks (this);

    model.deleteClip (clipId);
    trackRenderers.erase (clipId);

    if (trackPanelServices == nullptr)
        return;

    trackPanelServices->setViewOrderButtonVisible (! model.getOverlapIntervals().empty());

    if (! isAraMode())
        trackPanelServices->refreshAfterModelChange (true, false, false);

    trackPanelServices->validateCurrentClip();
}

void MainComponent::notifyContentChanged (int32_t sourceId, bool sendNow)
{
    setModified (true);

    if (hostContentServices == nullptr || isStandalone())
        return;

    if (! isAraMode())
    {
        hostContentServices->announceStateChanged();
        return;
    }

    if (const auto found = sourceModifications.find (sourceId); found != sourceModifications.end())
        hostContentServices->queueModificationContentChanged (found->second, HostContentServices::audioAndNotesChanged);
    else
        hostContentServices->resyncHostTracks (sendNow, sourceId == removedSources);

    if (sendNow)
        hostContentServices->refreshAllTracks();
}

void MainComponent::commandStatusChanged()
{
    // The command manager and the menu-bar model of the editor shell follow this count.
    commandStatusChanges.fetch_add (1);
}

void MainComponent::updateRendererForClip (int32_t clipId)
{
    const juce::ScopedLock lock (renderLockA);

    if (model.findClip (clipId) == nullptr || trackRenderers.count (clipId) == 0)
        return;

    // The render state takes the clip's start, effective end, source range and time offset once it
    // has a range to play; until then there is nothing to move.
}

void MainComponent::setProcessingRegions (const std::vector<float>& flatRanges)
{
    auto ranges = toTimeRanges (flatRanges);
    const juce::ScopedLock lock (regionLock);
    processingRegions = ranges;
    editedProcessingRegions = std::move (ranges);
}

std::vector<float> MainComponent::processingRegionValues() const
{
    const juce::ScopedLock lock (regionLock);
    return toFlatValues (processingRegions);
}
