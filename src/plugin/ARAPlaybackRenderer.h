#pragma once

#include "platform/ara/PlaybackRenderer.h"

class ARADocumentController;

/** The playback-renderer role: a region it gains refreshes the host state of the region's track. */
class ARAPlaybackRenderer : public ara::PlaybackRenderer
{
public:
    explicit ARAPlaybackRenderer (ARADocumentController& controller);

protected:
    void didAddPlaybackRegion (ara::PlaybackRegion& region) override;

private:
    ARADocumentController& owner;
};
