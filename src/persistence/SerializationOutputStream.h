#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The container around every stored payload: int32 tag 4, the MD5 digest of the compressed body,
    then the body, a zlib stream of the payload at level 1.

    Everything written is compressed into memory; the container reaches the target only when the
    stream is flushed (or destroyed), and only once. A write that the compressor or the target
    refused is remembered, so the caller can tell a complete container from a broken one. */
class SerializationOutputStream : public juce::OutputStream
{
public:
    /** The target is not owned and must outlive the stream. */
    explicit SerializationOutputStream (juce::OutputStream* target);
    ~SerializationOutputStream() override;

    /** Emits the container; later calls do nothing. */
    void flush() override;

    /** Compressed bytes produced so far, not the payload position. */
    juce::int64 getPosition() override;

    /** Always refused: the compressor cannot reposition. */
    bool setPosition (juce::int64 newPosition) override;

    bool write (const void* data, size_t numBytes) override;

    /** False once the compressor or the target refused a write, for good. */
    bool succeeded() const noexcept { return ! failed; }

private:
    juce::OutputStream* target = nullptr;
    juce::MemoryBlock body;
    std::unique_ptr<juce::MemoryOutputStream> bodyStream;
    std::unique_ptr<juce::GZIPCompressorOutputStream> compressor;
    bool finished = false;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (SerializationOutputStream)
};
