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

    /** Marks the data damaged for a reason the reader found itself. */
    void markDamaged() noexcept { ranShort = true; }

    bool isDamaged() const noexcept { return ranShort; }

private:
    juce::InputStream& source;
    bool ranShort = false;

    JUCE_DECLARE_NON_COPYABLE (CheckedInputStream)
};
