#pragma once

// The WAV file class of the ARA test host's examples, with the calls the test host makes: load and
// save WAV files, planar float samples, and the iXML chunk in which ARA keeps audio source archives.

#include <cstdint>
#include <vector>

namespace icstdsp
{
/** Results of Load, SaveWave and Create; 0 is success. */
enum AudioFileResult
{
    NOFILE = -1,     // the file cannot be opened or written
    BADFORMAT = -2,  // not a WAV file, or a damaged one
    NOTSUPPORTED = -3,
    BADARGUMENT = -4
};

class AudioFile
{
public:
    AudioFile() = default;
    AudioFile (AudioFile&&) noexcept = default;
    AudioFile& operator= (AudioFile&&) noexcept = default;
    AudioFile (const AudioFile&) = delete;
    AudioFile& operator= (const AudioFile&) = delete;

    /** Reads a RIFF WAVE file: integer PCM of 8, 16, 24 or 32 bits, float of 32 or 64 bits, plain
        or extensible format, and its iXML chunk. On failure the object is left empty. */
    int Load (const char* path);

    /** Writes a 32-bit float WAV file with the iXML chunk, when there is one. */
    int SaveWave (const char* path);

    /** Makes a silent file of the given length per channel. */
    int Create (unsigned int size, unsigned int channels = 1, unsigned int rate = 44100);

    /** The samples of one channel, or nullptr for a channel the file does not have. */
    float* GetSafePt (unsigned int channel);

    unsigned int GetSize() const noexcept       { return size; }
    unsigned int GetChannels() const noexcept   { return channels; }
    unsigned int GetRate() const noexcept       { return rate; }

    /** The iXML chunk's bytes (nullptr when there is none) and their count. */
    const std::uint8_t* GetiXMLData (unsigned int* length) const;
    void SetiXMLData (const std::uint8_t* data, unsigned int length);

private:
    unsigned int size = 0;
    unsigned int channels = 0;
    unsigned int rate = 0;
    std::vector<float> samples;   // channel after channel
    std::vector<std::uint8_t> iXML;
};
} // namespace icstdsp
