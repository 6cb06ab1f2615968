#include "plugin/ARAEditorRenderer.h"

#include "plugin/ARADocumentController.h"

ARAEditorRenderer::ARAEditorRenderer (ARADocumentController& documentController)
    : ara::EditorRenderer (documentController), owner (documentController)
{
}

void ARAEditorRenderer::didAddRegionSequence (ara::RegionSequence& sequence)
{
    owner.adoptRendererTrack (*this, sequence);
}
