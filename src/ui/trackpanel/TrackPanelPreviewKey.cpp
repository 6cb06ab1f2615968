// The preview key of the track panel (S, held).

#include "ui/trackpanel/TrackPanel.h"

#include "ui/editor/MainComponent.h"

// Starts one preview for a held key and ends it on release. A press schedules the hovered range
// only if the session is not already previewing, and a release resets only a preview this key
// started, as keyPreviewActive records. Repeated calls with the same state return early, so key
// repeat does not restart it.
void TrackPanel::setPreviewKeyDown (bool down)
{
    if (isPreviewBlockedHost() || down == previewKeyDown)
        return;

    if (down)
    {
        const bool previewPlaying = owner != nullptr && owner->getSession().previewActive.load();

        if (! previewPlaying)
        {
            const auto range = computeHoverPreviewRange (true);

            if (! range.isEmpty())
            {
                schedulePreview (range.firstItem, range.lastItem, range.startFrame, range.endFrame, range.clipId, false, true);
                keyPreviewActive = true;
                if (hoveredItem >= 0)
                    lastKeyPreviewItem = hoveredItem;
            }
        }

        // A key press replaces the shaded cycle preview of the handles.
        clearCyclePreview();
    }
    else if (keyPreviewActive)
    {
        if (owner != nullptr)
            owner->resetTransientState();
        previewFirstItem = previewLastItem = -1;
        keyPreviewActive = false;
        repaint();
    }

    previewKeyDown = down;
}
