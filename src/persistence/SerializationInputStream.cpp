#include "SerializationInputStream.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <limits>

namespace
{
    constexpr int plainTag = 1;
    constexpr int bodyWithoutDigestTag = 2;
    constexpr int containerTag = 4;
    constexpr int digestBytes = 16;

    // The payload a compressed body may inflate to: deflate reaches a thousand times its input on
    // runs of one byte, real states not a tenth of that; the ceiling keeps any body in memory.
    constexpr juce::int64 payloadBytesPerBodyByte = 32;
    constexpr juce::int64 smallestPayloadLimit = juce::int64 (64) << 20;
    constexpr juce::int64 largestPayloadLimit = juce::int64 (1) << 30;
}

juce::int64 SerializationInputStream::payloadLimitFor (juce::int64 bodyBytes) noexcept
{
    const auto derived = bodyBytes > largestPayloadLimit / payloadBytesPerBodyByte ? largestPayloadLimit
                                                                                   : bodyBytes * payloadBytesPerBodyByte;
    return std::clamp (derived, smallestPayloadLimit, largestPayloadLimit);
}

SerializationInputStream::SerializationInputStream (juce::InputStream& source)
    : activeSource (&source)
{
    tag = source.readInt();

    if (tag != bodyWithoutDigestTag && tag != containerTag)
    {
        if (tag == plainTag)
            source.setPosition (0);
        return;
    }

    juce::MemoryBlock storedDigest;

    if (tag == containerTag && source.readIntoMemoryBlock (storedDigest, digestBytes) != digestBytes)
        damaged = true;

    // Read in pieces up to what the source really delivers, never what it claims to hold.
    constexpr auto maxBody = static_cast<juce::int64> (std::numeric_limits<int>::max());
    source.readIntoMemoryBlock (body, -1);

    if (static_cast<juce::int64> (body.getSize()) >= maxBody)
    {
        damaged = true;
        body.setSize (0);
    }

    if (tag == containerTag && ! damaged)
    {
        // An empty block has no data pointer, which the digest must not be handed.
        const char nothing = 0;
        const void* bytes = body.getSize() > 0 ? body.getData() : &nothing;
        damaged = juce::MD5 (bytes, body.getSize()).getRawChecksumData() != storedDigest;
    }

    payloadLimit = payloadLimitFor (static_cast<juce::int64> (body.getSize()));
    bodyStream = std::make_unique<juce::MemoryInputStream> (body, false);
    decompressor = std::make_unique<juce::GZIPDecompressorInputStream> (bodyStream.get(), false,
                                                                        juce::GZIPDecompressorInputStream::zlibFormat);
    activeSource = decompressor.get();
}

SerializationInputStream::~SerializationInputStream()
{
    decompressor.reset();
    bodyStream.reset();
}

juce::int64 SerializationInputStream::getTotalLength()          { return activeSource->getTotalLength(); }

bool SerializationInputStream::isExhausted()
{
    return activeSource->isExhausted() || (decompressor != nullptr && decompressor->getPosition() >= payloadLimit);
}

int SerializationInputStream::read (void* destBuffer, int n)
{
    if (decompressor != nullptr && n > 0)
    {
        // Inflating further would only fill memory: the payload ends here, as damaged data.
        const auto left = payloadLimit - decompressor->getPosition();

        if (left < n)
        {
            payloadTooLarge = true;
            n = static_cast<int> (std::max<juce::int64> (0, left));

            if (n == 0)
                return 0;
        }
    }

    return activeSource->read (destBuffer, n);
}

juce::int64 SerializationInputStream::getPosition()              { return activeSource->getPosition(); }
bool SerializationInputStream::setPosition (juce::int64 position) { return activeSource->setPosition (position); }
