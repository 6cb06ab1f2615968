/*
 * Passes the host's region additions and removals on to the JUCE base class with the model call
 * lock held, and after an addition lets the track of the region's sequence update its host state.
 */
#include "plugin/ARAPlaybackRenderer.h"

#include "plugin/ARADocumentController.h"
#include "plugin/ARATrack.h"

ARAPlaybackRenderer::ARAPlaybackRenderer (ARADocumentController& documentController)
    : juce::ARAPlaybackRenderer (&documentController), owner (documentController)
{
}

void ARAPlaybackRenderer::addPlaybackRegion (ARA::ARAPlaybackRegionRef region) noexcept
{
    withModelCallLock ([&] { juce::ARAPlaybackRenderer::addPlaybackRegion (region); });
}

void ARAPlaybackRenderer::removePlaybackRegion (ARA::ARAPlaybackRegionRef region) noexcept
{
    withModelCallLock ([&] { juce::ARAPlaybackRenderer::removePlaybackRegion (region); });
}

void ARAPlaybackRenderer::didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept
{
    // A sequence without a track is passed over.
    if (auto* track = owner.trackForRegionSequence (region->getRegionSequence()))
        track->updateHostState();
}
