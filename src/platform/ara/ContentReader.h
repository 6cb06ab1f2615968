#pragma once

#include <cstdint>

namespace ara
{
    /** A plug-in content reader the host created and destroys through the document controller:
        a fixed list of events read one at a time. */
    class ContentReader
    {
    public:
        virtual ~ContentReader() = default;
        virtual int64_t getEventCount() const = 0;
        /** The event at the index (0 to count - 1), or null outside. */
        virtual const void* getDataForEvent (int64_t eventIndex) const = 0;
    };
}
