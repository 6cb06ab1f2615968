// The preview key of the track panel (S, held).

#include "ui/trackpanel/TrackPanel.h"

#include "ui/editor/MainComponent.h"

void TrackPanel::setPreviewKeyDown (bool down)
{
    if (isPreviewBlockedHost() || down == previewKeyDown)
        return;

    if (down)
    {
        // A key press replaces the shaded cycle preview of the handles.
        cyclePreviewStart = -1.0f;
        cyclePreviewEnd = -1.0f;
    }
    else if (keyPreviewActive)
    {
        if (owner != nullptr)
            owner->resetTransientState();
        keyPreviewActive = false;
        repaint();
    }

    previewKeyDown = down;
}
