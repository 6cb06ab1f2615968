#include "ui/editor/MainComponent.h"

#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/PreviewRendering.h"
#include "ui/editor/MainComponentManager.h"

void MainComponent::createPreviewRendering()
{
    previewRing = std::make_unique<PlaybackRingBuffer>();
    previewRendering = std::make_unique<PreviewRendering> (previewRing.get(), &previewRingLock, &previewRingReady);
}

void MainComponent::resetTransientState()
{
    // Only the preview that borrowed the shared engines gives them back: another editor's preview
    // may be playing with them.
    if (previewRendering != nullptr && previewRendering->stop())
        MainComponentManager::releaseSharedEngines();
}
