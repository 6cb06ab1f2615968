/*
 * Turns stream reads and writes into host archive calls at an explicit offset. The position moves
 * only after the host reports success, and the first failure stops further transfers for good,
 * since nothing here resets the flag.
 */
#include "platform/ara/ArchiveStreams.h"

namespace ara
{
    // A negative size from the host counts as an empty archive.
    ArchiveReader::ArchiveReader (ArchivingController& h, HostArchiveRef a)
        : host (h), archive (a), size (std::max<juce::int64> (0, h.getArchiveSize (a)))
    {
    }

    int ArchiveReader::read (void* destination, int maxBytes)
    {
        if (failed || maxBytes <= 0 || position >= size)
            return 0;

        // Clips the request to what is left: with size 10 and position 8, asking for 4 bytes reads
        // 2, and the next read returns 0.
        const auto count = std::min<juce::int64> (maxBytes, size - position);

        if (! host.readBytesFromArchive (archive, position, count, static_cast<uint8_t*> (destination)))
        {
            failed = true;
            return 0;
        }

        position += count;
        return static_cast<int> (count);
    }

    bool ArchiveReader::setPosition (juce::int64 newPosition)
    {
        // Only a position with a byte to read there: the end itself is refused.
        if (newPosition < 0 || newPosition >= size)
            return false;

        position = newPosition;
        return true;
    }

    bool ArchiveWriter::setPosition (juce::int64 newPosition)
    {
        // Unlike the reader, there is no upper limit, as the writer keeps no size.
        if (newPosition < 0)
            return false;

        position = newPosition;
        return true;
    }

    bool ArchiveWriter::write (const void* data, size_t bytes)
    {
        if (failed)
            return false;

        // An empty write succeeds without calling the host.
        if (bytes == 0)
            return true;

        if (! host.writeBytesToArchive (archive, position, static_cast<int64_t> (bytes), static_cast<const uint8_t*> (data)))
        {
            failed = true;
            return false;
        }

        position += static_cast<juce::int64> (bytes);
        return true;
    }
}
