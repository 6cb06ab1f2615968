/*
 * Reads WAV files into planar float samples and writes them back as 32-bit float, carrying the
 * iXML chunk along. Load reads the whole file into memory, walks its chunks, checks the format and
 * only then decodes, so it fills the object only on success. SaveWave builds the complete file in
 * a string before it touches the disk. Samples lie channel after channel in one vector, so sample
 * i of channel c is at c * size + i, and whatever changes size or channels must change the vector
 * too.
 */
#include "AudioFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace icstdsp
{
namespace
{
constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t floatFormat = 3;
constexpr std::uint16_t extensibleFormat = 0xfffe;
// Load and Create share this limit, so a file made by Create and saved can be loaded again. It
// also keeps the block size within its 16-bit field: 64 channels of 4 bytes are 256.
constexpr unsigned int maxChannels = 64;
constexpr std::size_t chunkHeaderSize = 8;
constexpr std::size_t plainFormatSize = 16;
constexpr std::size_t extensibleFormatSize = 40;
constexpr std::size_t subFormatOffset = 24;   // the extensible format's sub-format GUID starts with the format tag
constexpr std::uint64_t riffSizeLimit = std::numeric_limits<std::uint32_t>::max();

// WAV numbers are little-endian. Putting them together byte by byte works on any host byte order
// and at odd addresses; 0x80 0xbb gives 0xbb80, which is 48000.
std::uint16_t readUint16 (const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t> (bytes[0] | (bytes[1] << 8));
}

std::uint32_t readUint32 (const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t> (bytes[0]) | (static_cast<std::uint32_t> (bytes[1]) << 8)
         | (static_cast<std::uint32_t> (bytes[2]) << 16) | (static_cast<std::uint32_t> (bytes[3]) << 24);
}

void writeUint16 (std::string& out, std::uint16_t value)
{
    out += static_cast<char> (value & 0xff);
    out += static_cast<char> (value >> 8);
}

void writeUint32 (std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char> ((value >> shift) & 0xff);
}

struct WaveFormat
{
    std::uint16_t tag = 0;
    unsigned int channels = 0;
    unsigned int rate = 0;
    unsigned int blockAlign = 0;
    unsigned int bits = 0;

    // The block size must match exactly, for example 2 * 24 / 8 = 6. Load relies on this: it
    // divides by blockAlign, which is thus never zero, and steps through the data by it.
    bool isSupported() const
    {
        const bool pcm = tag == pcmFormat && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        const bool ieee = tag == floatFormat && (bits == 32 || bits == 64);
        return (pcm || ieee) && channels >= 1 && channels <= maxChannels && rate > 0
            && blockAlign == channels * bits / 8;
    }
};

// Fails on a chunk too short for its kind: 16 bytes, or 40 for the extensible format, whose real
// tag replaces the placeholder. Whether the values make sense is left to isSupported.
bool parseFormat (const std::uint8_t* body, std::size_t length, WaveFormat& format)
{
    if (length < plainFormatSize)
        return false;
    format.tag = readUint16 (body);
    format.channels = readUint16 (body + 2);
    format.rate = readUint32 (body + 4);
    format.blockAlign = readUint16 (body + 12);
    format.bits = readUint16 (body + 14);
    if (format.tag == extensibleFormat)
    {
        if (length < extensibleFormatSize)
            return false;
        format.tag = readUint16 (body + subFormatOffset);
    }
    return true;
}

// Expects a format that passed isSupported and bits / 8 readable bytes. Integer samples are scaled
// to -1 up to just below 1; float samples are not clamped.
float decodeSample (const std::uint8_t* bytes, const WaveFormat& format)
{
    if (format.tag == floatFormat)
    {
        if (format.bits == 32)
        {
            const std::uint32_t raw = readUint32 (bytes);
            float value;
            std::memcpy (&value, &raw, sizeof value);
            return value;
        }
        const std::uint64_t raw = readUint32 (bytes) | (static_cast<std::uint64_t> (readUint32 (bytes + 4)) << 32);
        double value;
        std::memcpy (&value, &raw, sizeof value);
        return static_cast<float> (value);
    }
    switch (format.bits)
    {
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
        // gives about 0.992.
        case 8:  return (static_cast<float> (bytes[0]) - 128.0f) / 128.0f;
        case 16: return static_cast<float> (static_cast<std::int16_t> (readUint16 (bytes))) / 32768.0f;
        case 24:
        {
            // Moves the three bytes to the top of 32 bits so that their sign bit becomes the
            // integer's. Bytes ff ff ff become -256, and dividing by 256 gives -1.
            const auto shifted = static_cast<std::int32_t> ((static_cast<std::uint32_t> (bytes[0]) << 8)
                                                            | (static_cast<std::uint32_t> (bytes[1]) << 16)
                                                            | (static_cast<std::uint32_t> (bytes[2]) << 24));
            return static_cast<float> (shifted / 256) / 8388608.0f;
        }
        default: return static_cast<float> (static_cast<double> (static_cast<std::int32_t> (readUint32 (bytes))) / 2147483648.0);
    }
}

bool readWholeFile (const char* path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream stream (path, std::ios::binary);
    if (! stream)
        return false;
    bytes.assign (std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>());
    return ! stream.bad();
}
} // namespace

int AudioFile::Load (const char* path)
{
    *this = AudioFile();

    std::vector<std::uint8_t> bytes;
    if (path == nullptr || ! readWholeFile (path, bytes))
        return NOFILE;
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return BADFORMAT;

    WaveFormat format;
    bool haveFormat = false;
    const std::uint8_t* data = nullptr;
    std::size_t dataLength = 0;
    std::vector<std::uint8_t> foundiXML;

    // Position never passes the end of the file, so the unsigned subtraction cannot wrap: the loop
    // goes on only if declared is less than available, which leaves room for a pad byte.
    for (std::size_t position = 12; bytes.size() - position >= chunkHeaderSize;)
    {
        const std::uint8_t* header = bytes.data() + position;
        const std::size_t available = bytes.size() - position - chunkHeaderSize;
        const std::size_t declared = readUint32 (header + 4);
        // A data chunk that claims more than the file holds (an unfinished recording) keeps what is there.
        const std::size_t length = declared < available ? declared : available;
        const std::uint8_t* body = header + chunkHeaderSize;

        if (std::memcmp (header, "fmt ", 4) == 0)
            haveFormat = parseFormat (body, length, format);
        else if (std::memcmp (header, "data", 4) == 0 && data == nullptr)
        {
            data = body;
            dataLength = length;
        }
        else if (std::memcmp (header, "iXML", 4) == 0)
            foundiXML.assign (body, body + length);

        if (declared >= available)
            break;
        // Chunks start at even offsets, and the pad byte is not part of the declared size: a chunk
        // of 5 bytes advances by 8 + 5 + 1 = 14.
        position += chunkHeaderSize + declared + (declared & 1);
    }

    // Checked after the walk because the chunks may come in any order. The first data chunk
    // counts, but the last fmt and iXML chunks do.
    if (! haveFormat || data == nullptr)
        return BADFORMAT;
    if (! format.isSupported())
        return NOTSUPPORTED;

    // An incomplete last frame is dropped: 10 bytes in blocks of 4 give 2 frames. An empty data
    // chunk loads as a file of 0 frames.
    const std::size_t frames = dataLength / format.blockAlign;
    if (frames > std::numeric_limits<unsigned int>::max())
        return NOTSUPPORTED;

    const unsigned int bytesPerSample = format.bits / 8;
    samples.resize (frames * format.channels);
    // Turns interleaved frames into planar channels. In a 16-bit stereo file of 1000 frames, frame
    // 5 of channel 1 is read at byte 5 * 4 + 2 = 22 and stored at index 1005.
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (unsigned int channel = 0; channel < format.channels; ++channel)
            samples[channel * frames + frame] = decodeSample (data + frame * format.blockAlign + channel * bytesPerSample, format);

    size = static_cast<unsigned int> (frames);
    channels = format.channels;
    rate = format.rate;
    iXML = std::move (foundiXML);
    return 0;
}

int AudioFile::SaveWave (const char* path)
{
    if (path == nullptr || channels == 0)
        return BADARGUMENT;

    // Computed in 64 bits so that a file too large for the 32-bit size fields is noticed below
    // instead of wrapping round.
    const std::uint64_t dataLength = static_cast<std::uint64_t> (size) * channels * sizeof (float);
    const std::uint64_t iXMLLength = iXML.empty() ? 0 : chunkHeaderSize + iXML.size() + (iXML.size() & 1);
    // Counts everything after the first 8 bytes. For 501 frames of 3 channels without iXML that is
    // 4 + 24 + 12 + 8 + 6012 = 6060.
    const std::uint64_t riffLength = 4 + (chunkHeaderSize + plainFormatSize) + (chunkHeaderSize + 4)
                                   + (chunkHeaderSize + dataLength) + iXMLLength;
    if (riffLength > riffSizeLimit)
        return NOTSUPPORTED;

    std::string out;
    out.reserve (static_cast<std::size_t> (riffLength + chunkHeaderSize));
    out += "RIFF";
    writeUint32 (out, static_cast<std::uint32_t> (riffLength));
    out += "WAVEfmt ";
    writeUint32 (out, plainFormatSize);
    writeUint16 (out, floatFormat);
    writeUint16 (out, static_cast<std::uint16_t> (channels));
    writeUint32 (out, rate);
    writeUint32 (out, rate * channels * static_cast<std::uint32_t> (sizeof (float)));
    writeUint16 (out, static_cast<std::uint16_t> (channels * sizeof (float)));
    writeUint16 (out, 32);
    out += "fact";
    writeUint32 (out, 4);
    writeUint32 (out, size);
    out += "data";
    writeUint32 (out, static_cast<std::uint32_t> (dataLength));
    for (unsigned int frame = 0; frame < size; ++frame)
        for (unsigned int channel = 0; channel < channels; ++channel)
        {
            std::uint32_t raw;
            // Copies the bits instead of converting the value, so each sample is stored exactly.
            std::memcpy (&raw, &samples[static_cast<std::size_t> (channel) * size + frame], sizeof raw);
            writeUint32 (out, raw);
        }
    if (! iXML.empty())
    {
        out += "iXML";
        // The size leaves out the pad byte, which iXMLLength above does include.
        writeUint32 (out, static_cast<std::uint32_t> (iXML.size()));
        out.append (iXML.begin(), iXML.end());
        if (iXML.size() & 1)
            out += '\0';
    }

    // Written beside the target and moved over it only when complete, so a failure keeps the old file.
    const std::string target (path);
    const std::string temporary = target + ".partial";
    {
        std::ofstream stream (temporary, std::ios::binary | std::ios::trunc);
        stream.write (out.data(), static_cast<std::streamsize> (out.size()));
        // Closing flushes the buffer, so the stream is checked only afterwards; a full disk may
        // not show before that.
        stream.close();
        if (! stream)
        {
            std::remove (temporary.c_str());
            return NOFILE;
        }
    }
    if (std::rename (temporary.c_str(), target.c_str()) != 0)
    {
        std::remove (temporary.c_str());
        return NOFILE;
    }
    return 0;
}

// Arguments are checked before anything changes, so a refused call keeps the old contents. A
// length of 0 is allowed.
int AudioFile::Create (unsigned int newSize, unsigned int newChannels, unsigned int newRate)
{
    if (newChannels == 0 || newChannels > maxChannels || newRate == 0)
        return BADARGUMENT;
    samples.assign (static_cast<std::size_t> (newSize) * newChannels, 0.0f);
    size = newSize;
    channels = newChannels;
    rate = newRate;
    iXML.clear();
    return 0;
}

// The pointer covers size samples and becomes invalid when Load or Create replaces them.
float* AudioFile::GetSafePt (unsigned int channel)
{
    if (channel >= channels)
        return nullptr;
    return samples.data() + static_cast<std::size_t> (channel) * size;
}

const std::uint8_t* AudioFile::GetiXMLData (unsigned int* length) const
{
    if (length != nullptr)
        *length = static_cast<unsigned int> (iXML.size());
    return iXML.empty() ? nullptr : iXML.data();
}

// A null pointer counts as length 0 and so removes the chunk, whatever length was passed.
void AudioFile::SetiXMLData (const std::uint8_t* data, unsigned int length)
{
    if (data == nullptr)
        length = 0;
    iXML.assign (data, data + length);
}
} // namespace icstdsp
