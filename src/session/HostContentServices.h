#pragma once

#include "model/HostObject.h"

#include <cstdint>

/** How the editor tells its host that the document's content changed. The plug-in side (the ARA
    track, or the plug-in object without ARA) implements it and registers with its editor
    (EditingSession::hostContentServices); the standalone program has none. */
class HostContentServices
{
public:
    virtual ~HostContentServices() = default;

    /** Content-update flags of a notice: the timing, tuning and harmonic scopes stay, the audio
        signal and the notes changed. */
    static constexpr int32_t audioAndNotesChanged = 28;

    /** ARA: queues a content-change notice with the flags for the audio modification and for each
        of its playback regions; the host collects them when it next asks for model updates. */
    virtual void queueModificationContentChanged (HostObject audioModification, int32_t contentFlags) = 0;

    /** ARA: the track announces all its content again with every scope changed; with removal also
        every audio modification of the document; with sendNow the notices go out at once. */
    virtual void resyncHostTracks (bool sendNow, bool removal) = 0;

    /** ARA: every track of the document repaints its track panel. */
    virtual void refreshAllTracks() = 0;

    /** Without ARA: the host learns that the plug-in's state changed (under AAX by the flip of the
        save-notification parameter, otherwise by a state-change notice with all change flags). */
    virtual void announceStateChanged() = 0;
};
