#include "ui/editor/MainComponent.h"

#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/PreviewRendering.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/trackpanel/TrackPanel.h"

void MainComponent::resetTransientState()
{
    // Only the preview that borrowed the shared engines gives them back: another editor's preview
    // may be playing with them.
    if (previewRendering != nullptr && previewRendering->stop())
        MainComponentManager::releaseSharedEngines();

    previewActive = false;
    previewPlayTime = -1.0f;
    previewedClipId = -1;

    // A start the panel posted and that has not run yet never will.
    if (trackPanel != nullptr)
        trackPanel->previewPending = false;
}
