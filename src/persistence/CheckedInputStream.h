#pragma once

#include <juce_core/juce_core.h>

/** Passes every read to its source and remembers the first one that came back short. The block
    readers consume exactly what the writers wrote, so a short read means the stored data ended
    early or was cut: the reader then reports the block as damaged. */
class CheckedInputStream : public juce::InputStream
{
public:
    /** The source is not owned. */
    explicit CheckedInputStream (juce::InputStream& sourceStream) noexcept : source (sourceStream) {}

    juce::int64 getTotalLength() override           { return source.getTotalLength(); }
    bool isExhausted() override                      { return source.isExhausted(); }
    juce::int64 getPosition() override               { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const auto got = source.read (destBuffer, maxBytesToRead);

        if (got < maxBytesToRead)
            ranShort = true;

        return got;
    }

    /** A zero-terminated UTF-8 string; bytes that are no valid UTF-8 read as an empty string and
        mark the data damaged, since the string functions downstream trust their encoding. */
    juce::String readString() override
    {
        juce::MemoryOutputStream bytes;

        for (;;)
        {
            char c = 0;

            if (read (&c, 1) != 1 || c == 0)
                break;

            bytes.writeByte (c);
        }

        const auto* data = static_cast<const char*> (bytes.getData());
        const auto size = static_cast<int> (bytes.getDataSize());

        if (! juce::CharPointer_UTF8::isValidString (data, size))
        {
            markDamaged();
            return {};
        }

        return juce::String::fromUTF8 (data, size);
    }

    /** Marks the data damaged for a reason the reader found itself. */
    void markDamaged() noexcept { ranShort = true; }

    bool isDamaged() const noexcept { return ranShort; }

private:
    juce::InputStream& source;
    bool ranShort = false;

    JUCE_DECLARE_NON_COPYABLE (CheckedInputStream)
};
