/*
 * Compresses the payload into memory as it is written and hands tag, digest and body to the target
 * in a single flush. The digest stands before the body and covers all of it, so nothing can go out
 * earlier. Flushing closes the compressor, after which a write is refused and marks the stream as
 * failed.
 */
#include "SerializationOutputStream.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
    constexpr int containerTag = 4;
    constexpr int compressionLevel = 1;
    constexpr int zlibWindowBits = 15;
}

SerializationOutputStream::SerializationOutputStream (juce::OutputStream* targetStream)
    : target (targetStream),
      bodyStream (std::make_unique<juce::MemoryOutputStream> (body, false)),
      compressor (std::make_unique<juce::GZIPCompressorOutputStream> (*bodyStream, compressionLevel, zlibWindowBits))
{
    failed = target == nullptr;
}

SerializationOutputStream::~SerializationOutputStream()
{
    flush();
    // The compressor writes into bodyStream by reference, so it must go first.
    compressor.reset();
    bodyStream.reset();
}

void SerializationOutputStream::flush()
{
    if (finished)
        return;

    // Set ahead of the null-target return, so the destructor's flush does nothing after an
    // explicit one in either case.
    finished = true;
    compressor->flush();   // closes the zlib stream
    bodyStream->flush();

    if (target == nullptr)
        return;

    const auto size = bodyStream->getDataSize();
    const juce::MD5 digest (bodyStream->getData(), size);
    const auto& digestBytes = digest.getRawChecksumData();

    bool written = target->writeInt (containerTag);
    // The call stands left of the && so that each part is still attempted after an earlier one
    // failed.
    written = target->write (digestBytes.getData(), digestBytes.getSize()) && written;
    written = target->write (bodyStream->getData(), size) && written;
    target->flush();

    if (! written)
        failed = true;
}

juce::int64 SerializationOutputStream::getPosition()
{
    return compressor->getPosition();
}

bool SerializationOutputStream::setPosition (juce::int64 newPosition)
{
    return compressor->setPosition (newPosition);
}

bool SerializationOutputStream::write (const void* data, size_t numBytes)
{
    // The compressor is closed once the container is out.
    const bool accepted = ! finished && compressor->write (data, numBytes);

    if (! accepted)
        failed = true;

    return accepted;
}
