#include "DocumentModel.h"

#include "model/Clip.h"

#include "ui/editor/MainComponent.h"

void DocumentModel::commitTimingRecord (EditRecord record, int32_t focusClipId)
{
    {
        // The same refresh that undo and redo of the record make, so that a redo lands exactly
        // where the commit left the clips.
        const MainComponent::ScopedRenderLocks locks (owner);
        refreshClipsOfSource (record.sourceId);
    }

    pushHistory ({ std::move (record) }, focusClipId);
}
