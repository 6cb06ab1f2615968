/*
 * Runs each of the host's region and sequence changes under the model call lock and leaves the
 * bookkeeping to the JUCE base class. Adding a sequence makes the base class call
 * didAddRegionSequence while the lock is still held, and the document controller then ties the
 * renderer's track to that sequence.
 */
#include "plugin/ARAEditorRenderer.h"

#include "plugin/ARADocumentController.h"

ARAEditorRenderer::ARAEditorRenderer (ARADocumentController& documentController)
    : juce::ARAEditorRenderer (&documentController), owner (documentController)
{
}

void ARAEditorRenderer::addPlaybackRegion (ARA::ARAPlaybackRegionRef region) noexcept
{
    withModelCallLock ([&] { juce::ARAEditorRenderer::addPlaybackRegion (region); });
}

void ARAEditorRenderer::removePlaybackRegion (ARA::ARAPlaybackRegionRef region) noexcept
{
    withModelCallLock ([&] { juce::ARAEditorRenderer::removePlaybackRegion (region); });
}

void ARAEditorRenderer::addRegionSequence (ARA::ARARegionSequenceRef sequence) noexcept
{
    withModelCallLock ([&] { juce::ARAEditorRenderer::addRegionSequence (sequence); });
}

void ARAEditorRenderer::removeRegionSequence (ARA::ARARegionSequenceRef sequence) noexcept
{
    withModelCallLock ([&] { juce::ARAEditorRenderer::removeRegionSequence (sequence); });
}

void ARAEditorRenderer::didAddRegionSequence (ARA::PlugIn::RegionSequence* sequence) noexcept
{
    owner.adoptRendererTrack (*this, *sequence);
}
