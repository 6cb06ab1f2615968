#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A host's document archive read as a stream through the ARA library's archive reader. A failed
    host read marks the stream failed and ends it. */
class AraArchiveInputStream : public juce::InputStream
{
public:
    explicit AraArchiveInputStream (ARA::PlugIn::HostArchiveReader& hostReader);

    bool hasFailed() const noexcept              { return failed; }
    void reportProgress (float value)            { reader.notifyDocumentUnarchivingProgress (value); }

    juce::int64 getTotalLength() override        { return size; }
    bool isExhausted() override                  { return failed || position >= size; }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override           { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    ARA::PlugIn::HostArchiveReader& reader;
    juce::int64 size = 0;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (AraArchiveInputStream)
};

/** A host's document archive written as a stream; a failed host write marks the stream failed. */
class AraArchiveOutputStream : public juce::OutputStream
{
public:
    explicit AraArchiveOutputStream (ARA::PlugIn::HostArchiveWriter& hostWriter) : writer (hostWriter) {}

    bool hasFailed() const noexcept              { return failed; }
    void reportProgress (float value)            { writer.notifyDocumentArchivingProgress (value); }

    void flush() override {}
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override           { return position; }
    bool write (const void* data, size_t bytes) override;

private:
    ARA::PlugIn::HostArchiveWriter& writer;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (AraArchiveOutputStream)
};
