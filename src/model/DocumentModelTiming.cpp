#include "DocumentModel.h"

#include "model/Clip.h"
#include "model/RenderLocks.h"

void DocumentModel::commitTimingRecord (EditRecord record, int32_t focusClipId)
{
    {
        // The same refresh that undo and redo of the record make, so that a redo lands exactly
        // where the commit left the clips.
        const ScopedRenderLocks locks (ownerLocks());
        refreshClipsOfSource (record.sourceId);
    }

    pushHistory ({ std::move (record) }, focusClipId);
}
