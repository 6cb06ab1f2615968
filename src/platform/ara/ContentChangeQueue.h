#pragma once

#include "platform/ara/HostInterfaces.h"

#include <vector>

namespace ara
{
    /** Content-change notices that wait for the host's next model-update call. Several notices for
        one object become one: its flags are and-ed (a scope stays unchanged only when no notice
        changed it) and it keeps the place of its first notice. The document-data flag is sent
        after the content notices. Message thread. */
    class ContentChangeQueue
    {
    public:
        enum class Kind { audioSource, audioModification, playbackRegion };

        struct Notice
        {
            Kind kind = Kind::audioSource;
            const void* object = nullptr;
            HostRef hostRef = nullptr;
            ContentUpdateFlags flags = ContentUpdate::everythingChanged;
        };

        void add (Kind kind, const void* object, HostRef hostRef, ContentUpdateFlags flags);

        /** Drops the notices of an object the host is destroying. */
        void forget (const void* object);

        void markDocumentDataChanged() noexcept   { documentDataChanged = true; }

        bool isEmpty() const noexcept             { return notices.empty() && ! documentDataChanged; }
        const std::vector<Notice>& pending() const noexcept { return notices; }
        bool isDocumentDataChanged() const noexcept { return documentDataChanged; }

        /** Sends everything to the host (when it has a model-update interface) and empties the queue. */
        void deliver (ModelUpdateController* host);

    private:
        std::vector<Notice> notices;
        bool documentDataChanged = false;
    };
}
