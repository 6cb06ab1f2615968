#include "MainComponent.h"

#include "analysis/PitchTrackTask.h"
#include "model/Clip.h"
#include "model/RestoredStateRegistry.h"
#include "model/EditRecord.h"
#include "persistence/MidiReference.h"
#include "persistence/TransferRecorder.h"
#include "plugin/HostContentServices.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/ProgressPanel.h"
#include "ui/editor/TrackPanelServices.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"
#include "resynthesis/UpperBandExtractor.h"
#include "resynthesis/VoiceEnginePair.h"

MainComponent::MainComponent()
    : transferRecorder (std::make_unique<TransferRecorder>())
{
    createRenderResources();
    createPreviewRendering();

    if (auto* task = PitchTrackTask::getInstance())
        task->addEditor (*this);

    registerForProcessing();
    MainComponentManager::registerEditor (this);
}

MainComponent::~MainComponent()
{
    // No processing thread may be inside renderAhead once anything it renders goes.
    unregisterFromProcessing();
    MainComponentManager::unregister (this);

    // No analysis job may report to this editor any more, nor its overlay be shown.
    if (auto* task = PitchTrackTask::getInstance())
    {
        task->cancelJobsOfOwner (this);
        task->removeEditor (*this);
    }

    RestoredStateRegistry::forgetEditor (this);

    // Readers of clips that never got a render state belong to nobody else.
    pendingClips.clear();

    // The preview plays render states and model data: it ends before they go.
    previewRendering.reset();

    // Render states go before the clips and sources they play.
    const ScopedRenderLocks locks (this);
    trackRenderers.clear();
    parkedTrackRenderers.clear();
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
