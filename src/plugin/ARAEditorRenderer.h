#pragma once

#include "platform/ara/EditorRenderer.h"

class ARADocumentController;

/** The editor-renderer role: a region sequence the host adds to it takes over the track its
    editor has been showing, replacing any track the sequence had. */
class ARAEditorRenderer : public ara::EditorRenderer
{
public:
    explicit ARAEditorRenderer (ARADocumentController& controller);

protected:
    void didAddRegionSequence (ara::RegionSequence& sequence) override;

private:
    ARADocumentController& owner;
};
