#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reads the container that SerializationOutputStream writes, and the older forms: tag 2 (body
    without digest), tag 1 (no container: the payload starts at byte 0) and any other tag (the
    uncompressed payload follows the tag).

    The stream never refuses damaged data: callers check isDamaged right after construction. */
class SerializationInputStream : public juce::InputStream
{
public:
    /** For tags other than 2 and 4 the source is read directly and must outlive the stream. */
    explicit SerializationInputStream (juce::InputStream& source);
    ~SerializationInputStream() override;

    /** -1 for compressed bodies; positions are payload positions. */
    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    int getTag() const noexcept { return tag; }

    /** A tag-4 digest that does not match its body, or a container too short to hold one; later
        also a body that would inflate beyond payloadLimitFor (reading then ends at the limit). */
    bool isDamaged() const noexcept { return damaged || payloadTooLarge; }

    /** The most payload bytes a compressed body of that many bytes gives: 32 per body byte, at
        least 64 MiB and at most 1 GiB. */
    static juce::int64 payloadLimitFor (juce::int64 bodyBytes) noexcept;

private:
    int tag = 0;
    bool damaged = false;
    bool payloadTooLarge = false;
    juce::int64 payloadLimit = 0;
    juce::MemoryBlock body;
    std::unique_ptr<juce::MemoryInputStream> bodyStream;
    std::unique_ptr<juce::GZIPDecompressorInputStream> decompressor;
    juce::InputStream* activeSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SerializationInputStream)
};
