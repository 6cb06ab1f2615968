#include "MainComponent.h"

#include "ui/editor/TrackPanelServices.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/PublishedHarmonyTimelines.h"
#include "resynthesis/TrackRenderState.h"
#include "resynthesis/UpperBandExtractor.h"
#include "resynthesis/VoiceEnginePair.h"

MainComponent::MainComponent()
{
    createRenderResources();
}

MainComponent::~MainComponent()
{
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
    // Stopping the preview and reassigning the engine lanes join this once those exist.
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
