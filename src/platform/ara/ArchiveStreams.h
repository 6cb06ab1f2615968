/*
 * Lets code written for JUCE streams load from and save to a host's archive. Both classes keep
 * their own position and pass it to the host with each transfer, so no data is buffered here.
 * Failure is kept apart from the stream results: after reading or writing, the caller asks
 * hasFailed to learn whether the host refused a transfer.
 */
#pragma once

#include "platform/ara/HostInterfaces.h"

#include <juce_core/juce_core.h>

namespace ara
{
    /** A host archive read as a stream. A failed host read marks the reader failed and ends it. */
    class ArchiveReader : public juce::InputStream
    {
    public:
        ArchiveReader (ArchivingController& h, HostArchiveRef a);

        juce::String getArchiveId() const            { return host.getDocumentArchiveId (archive); }
        /* A read returns 0 both at the end and after a failure, and isExhausted is true for both;
           only this tells them apart. */
        bool hasFailed() const noexcept              { return failed; }
        void reportProgress (float value)            { host.notifyDocumentUnarchivingProgress (value); }

        juce::int64 getTotalLength() override        { return size; }
        bool isExhausted() override                  { return failed || position >= size; }
        int read (void* destination, int maxBytes) override;
        juce::int64 getPosition() override           { return position; }
        bool setPosition (juce::int64 newPosition) override;

    private:
        /* Held by reference, so the controller must outlive the stream. */
        ArchivingController& host;
        HostArchiveRef archive;
        /* Asked from the host once, at construction; later reads are bounded by this value. */
        juce::int64 size = 0;
        juce::int64 position = 0;
        bool failed = false;

        JUCE_DECLARE_NON_COPYABLE (ArchiveReader)
    };

    /** A host archive written as a stream; a failed host write marks the writer failed. */
    class ArchiveWriter : public juce::OutputStream
    {
    public:
        ArchiveWriter (ArchivingController& h, HostArchiveRef a) : host (h), archive (a) {}

        bool hasFailed() const noexcept              { return failed; }
        void reportProgress (float value)            { host.notifyDocumentArchivingProgress (value); }

        /* Nothing to do, since each write has already gone to the host. */
        void flush() override {}
        bool setPosition (juce::int64 newPosition) override;
        juce::int64 getPosition() override           { return position; }
        bool write (const void* data, size_t bytes) override;

    private:
        ArchivingController& host;
        HostArchiveRef archive;
        juce::int64 position = 0;
        bool failed = false;

        JUCE_DECLARE_NON_COPYABLE (ArchiveWriter)
    };
}
