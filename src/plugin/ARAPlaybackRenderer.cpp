#include "plugin/ARAPlaybackRenderer.h"

#include "plugin/ARADocumentController.h"
#include "plugin/ARATrack.h"

ARAPlaybackRenderer::ARAPlaybackRenderer (ARADocumentController& documentController)
    : ara::PlaybackRenderer (documentController), owner (documentController)
{
}

void ARAPlaybackRenderer::didAddPlaybackRegion (ara::PlaybackRegion& region)
{
    if (auto* track = owner.trackForRegionSequence (region.getRegionSequence()))
        track->updateHostState();
}
