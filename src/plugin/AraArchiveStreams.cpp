/*
 * Maps JUCE stream calls onto the ARA host's archive calls, which take an explicit offset. Both
 * classes pass their own position to the host and move it on only after the host reports success.
 * Once a host call fails, the flag stays set: later reads give 0 bytes and later writes give
 * false.
 */
#include "plugin/AraArchiveStreams.h"

AraArchiveInputStream::AraArchiveInputStream (ARA::PlugIn::HostArchiveReader& hostReader)
    : reader (hostReader),
      size (juce::int64 (std::min<ARA::ARASize> (hostReader.getArchiveSize(), ARA::ARASize (std::numeric_limits<juce::int64>::max()))))
{
}

int AraArchiveInputStream::read (void* destination, int maxBytes)
{
    if (failed || maxBytes <= 0 || position >= size)
        return 0;

    // With 10 bytes left and maxBytes 64, count is 10. It cannot exceed maxBytes, so the cast back
    // to int loses nothing.
    const auto count = std::min<juce::int64> (maxBytes, size - position);

    if (! reader.readBytesFromArchive (ARA::ARASize (position), ARA::ARASize (count), static_cast<ARA::ARAByte*> (destination)))
    {
        failed = true;
        return 0;
    }

    position += count;
    return static_cast<int> (count);
}

bool AraArchiveInputStream::setPosition (juce::int64 newPosition)
{
    // Only a position with a byte to read there: the end itself is refused.
    if (newPosition < 0 || newPosition >= size)
        return false;

    position = newPosition;
    return true;
}

bool AraArchiveOutputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0)
        return false;

    // No upper bound: the next write goes to the host at this offset.
    position = newPosition;
    return true;
}

bool AraArchiveOutputStream::write (const void* data, size_t bytes)
{
    if (failed)
        return false;

    if (bytes == 0)
        return true;

    if (! writer.writeBytesToArchive (ARA::ARASize (position), ARA::ARASize (bytes), static_cast<const ARA::ARAByte*> (data)))
    {
        failed = true;
        return false;
    }

    position += static_cast<juce::int64> (bytes);
    return true;
}
