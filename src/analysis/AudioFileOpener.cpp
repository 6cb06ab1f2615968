#include "AudioFileOpener.h"

#include "analysis/AudioFormats.h"
#include "analysis/BufferedAudioReader.h"
#include "analysis/FiniteSampleReader.h"
#include "analysis/SequentialAudioReader.h"
#include "model/RegularFile.h"

#include <algorithm>

namespace
{
    uint32_t readLittle32 (const uint8_t* p) noexcept
    {
        return uint32_t (p[0]) | uint32_t (p[1]) << 8 | uint32_t (p[2]) << 16 | uint32_t (p[3]) << 24;
    }

    uint32_t readBig32 (const uint8_t* p) noexcept
    {
        return uint32_t (p[3]) | uint32_t (p[2]) << 8 | uint32_t (p[1]) << 16 | uint32_t (p[0]) << 24;
    }

    bool hasId (const uint8_t* p, const char* id) noexcept
    {
        return std::equal (p, p + 4, id);
    }

    /** Walks the chunks of a RIFF or IFF file to its sample chunk; returns the bytes of sample data
        it declares and really holds (the smaller), 0 when it has none, -1 when not such a file. */
    int64_t sampleBytesOf (juce::InputStream& in)
    {
        uint8_t header[12] {};

        if (in.read (header, 12) != 12)
            return -1;

        const bool riff = hasId (header, "RIFF") && hasId (header + 8, "WAVE");
        const bool iff = hasId (header, "FORM") && (hasId (header + 8, "AIFF") || hasId (header + 8, "AIFC"));

        if (! riff && ! iff)
            return -1;

        const int64_t fileSize = in.getTotalLength();
        int64_t position = 12;

        while (position + 8 <= fileSize && in.setPosition (position))
        {
            uint8_t chunk[16] {};
            const auto got = in.read (chunk, 16);

            if (got < 8)
                break;

            const int64_t size = riff ? readLittle32 (chunk + 4) : readBig32 (chunk + 4);
            const int64_t body = position + 8;

            if (riff && hasId (chunk, "data"))
                return std::clamp<int64_t> (std::min (size, fileSize - body), 0, fileSize);

            if (iff && hasId (chunk, "SSND"))
            {
                // The sound chunk starts with an offset to the samples and a block size.
                if (got < 16)
                    return 0;

                const int64_t start = body + 8 + (int64_t) readBig32 (chunk + 8);
                return std::clamp<int64_t> (std::min (size - 8 - (int64_t) readBig32 (chunk + 8), fileSize - start), 0, fileSize);
            }

            position = body + size + (size & 1);
        }

        return 0;
    }

    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        const auto name = reader.getFormatName();
        return name.containsIgnoreCase ("WAV") || name.containsIgnoreCase ("AIFF");
    }

    std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        AudioFormats::registerAll (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        // A file named for another format (or for none) is still tried by its content, by the
        // formats that recognise their files by a signature.
        if (reader == nullptr)
        {
            juce::AudioFormatManager signedFormats;
            AudioFormats::registerSignedFormats (signedFormats);
            reader.reset (signedFormats.createReaderFor (std::make_unique<juce::FileInputStream> (file)));
        }

        return reader;
    }

    void refuse (AudioFileOpener::Opened& opened, const juce::File& file, const juce::String& reason)
    {
        opened.reason = reason;
        opened.error = "cannot use " + file.getFullPathName() + ": " + reason;
    }

    /** Why no format reads the file: it cannot be read at all, it is damaged (its extension names
        a format this program reads) or it is of a format the program does not read. */
    juce::String unreadableReason (const juce::File& file)
    {
        if (juce::FileInputStream in (file); ! in.openedOk())
            return "the file cannot be opened for reading (" + in.getStatus().getErrorMessage().trim() + ")";

        if (file.getSize() == 0)
            return "the file is empty";

        juce::AudioFormatManager formats;
        AudioFormats::registerAll (formats);
        const auto extension = file.getFileExtension();

        if (extension.isNotEmpty() && formats.findFormatForFileExtension (extension) != nullptr)
            return "the file is damaged, or not a " + extension.substring (1).toUpperCase() + " file that Pelinor can decode";

        return "not an audio file of a format Pelinor reads (" + AudioFormats::readableExtensions().joinIntoString (", ") + ")";
    }
}

int64_t AudioFileOpener::framesInDataChunk (const juce::File& file, int64_t bytesPerFrame)
{
    juce::FileInputStream in (file);

    if (! in.openedOk() || bytesPerFrame <= 0)
        return -1;

    const auto bytes = sampleBytesOf (in);
    return bytes < 0 ? -1 : bytes / bytesPerFrame;
}

AudioFileOpener::Opened AudioFileOpener::open (const juce::File& file)
{
    Opened opened;

    if (! file.exists())
    {
        refuse (opened, file, file.isDirectory() ? "a folder, not a file" : "the file was not found");
        return opened;
    }

    // Opening a FIFO or a device blocks or never ends; only regular files are read.
    if (! isRegularFile (file))
    {
        refuse (opened, file, file.isDirectory() ? "a folder, not a file" : "not a regular file (a pipe or a device)");
        return opened;
    }

    auto reader = readerFor (file);

    if (reader == nullptr)
    {
        refuse (opened, file, unreadableReason (file));
        return opened;
    }

    if (reader->numChannels == 0 || reader->numChannels > maxChannels)
    {
        refuse (opened, file, juce::String (reader->numChannels) + " channels (1 or 2 are supported)");
        return opened;
    }

    if (! EngineGeometry::isSupportedRate (reader->sampleRate))
    {
        refuse (opened, file, "a sample rate of " + juce::String (reader->sampleRate) + " Hz (" + EngineGeometry::rateRangeInKilohertz() + " are supported)");
        return opened;
    }

    const auto declared = reader->lengthInSamples;

    if (isUncompressed (*reader))
    {
        const auto bytesPerFrame = (int64_t) reader->numChannels * std::max (1u, reader->bitsPerSample / 8);
        const auto frames = framesInDataChunk (file, bytesPerFrame);

        if (frames >= 0)
            reader->lengthInSamples = std::min<int64_t> (reader->lengthInSamples, frames);
    }

    if (reader->lengthInSamples < minimumFrames)
    {
        if (reader->lengthInSamples < declared)
            refuse (opened, file, "the file is damaged or truncated: it holds " + juce::String (reader->lengthInSamples)
                                      + " of the " + juce::String (declared) + " sample frames its header declares");
        else
            refuse (opened, file, reader->lengthInSamples <= 0 ? juce::String ("the file holds no audio")
                                                               : "the file holds too little audio to edit ("
                                                                     + juce::String (reader->lengthInSamples) + " sample frames)");
        return opened;
    }

    // Compressed readers decode forward only; one cache shared by every block reader keeps
    // their reads close together, so that few of them go back to the start.
    const bool forwardOnly = ! isUncompressed (*reader);

    if (forwardOnly)
        reader = std::make_unique<BufferedAudioReader> (
            std::make_unique<SequentialAudioReader> (std::move (reader), [file] { return readerFor (file); }));

    auto finite = std::make_unique<FiniteSampleReader> (std::move (reader));
    finite->setReadsForwardOnly (forwardOnly);
    opened.nonFiniteSamples = finite->getNonFiniteCounter();
    opened.reader = std::move (finite);
    return opened;
}
