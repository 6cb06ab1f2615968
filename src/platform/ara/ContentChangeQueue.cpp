/*
 * Collects content changes and reports them to the host in one go. Notices are merged per object,
 * so an object changed several times between two deliveries is reported once, with the combined
 * flags. Content notices go out before the one for document data.
 */
#include "platform/ara/ContentChangeQueue.h"

#include <algorithm>

namespace ara
{
    void ContentChangeQueue::add (Kind kind, const void* object, HostRef hostRef, ContentUpdateFlags flags)
    {
        // The object's address serves only as its identity; a repeated notice keeps the kind and
        // host reference of the first.
        const auto known = std::find_if (notices.begin(), notices.end(),
                                         [object] (const Notice& n) { return n.object == object; });

        // Flags 3 (signal and notes unchanged) followed by 6 (notes and timing unchanged) leave 2:
        // only the notes are still unchanged.
        if (known != notices.end())
            known->flags &= flags;
        else
            notices.push_back ({ kind, object, hostRef, flags & ContentUpdate::allUnchanged });
    }

    void ContentChangeQueue::forget (const void* object)
    {
        notices.erase (std::remove_if (notices.begin(), notices.end(),
                                       [object] (const Notice& n) { return n.object == object; }),
                       notices.end());
    }

    void ContentChangeQueue::deliver (ModelUpdateController* host)
    {
        // Taken first: a host may call back into the controller while it is told.
        auto sending = std::exchange (notices, {});
        const bool dataChanged = std::exchange (documentDataChanged, false);

        // Without a host the pending notices are dropped, not kept for later, because the queue
        // has already been emptied.
        if (host == nullptr)
            return;

        for (const auto& n : sending)
        {
            switch (n.kind)
            {
                case Kind::audioSource:       host->notifyAudioSourceContentChanged (n.hostRef, nullptr, n.flags); break;
                case Kind::audioModification: host->notifyAudioModificationContentChanged (n.hostRef, nullptr, n.flags); break;
                case Kind::playbackRegion:    host->notifyPlaybackRegionContentChanged (n.hostRef, nullptr, n.flags); break;
            }
        }

        if (dataChanged)
            host->notifyDocumentDataChanged();
    }
}
