// Our replacements of the test host's base64 and WAV file sources, against RFC 4648's vectors and
// the framework's own WAV writer.

#include "3rdParty/ICST_AudioFile/AudioFile.h"
#include "3rdParty/cpp-base64/base64.h"
#include "AraTestHostLog.h"

#include "support/MemoryAudioReader.h"
#include "support/SeededRandom.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
struct Base64Case { const char* bytes; const char* text; };

// RFC 4648, section 10.
const Base64Case rfcCases[] { { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
                              { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" } };

// Holds the values 0 to 255 in order. The zero byte comes first, so this has to stay a std::string
// with its length; as a C string it would look empty.
std::string everyByte()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char> (i);
    return bytes;
}

// The returned file exists only as long as the TemporaryFile passed in, which deletes it when
// destroyed.
juce::File writeTemporary (const juce::TemporaryFile& file, const juce::MemoryBlock& bytes)
{
    file.getFile().replaceWithData (bytes.getData(), bytes.getSize());
    return file.getFile();
}

// The temporary file is gone when this returns. That is fine because Load copies all it needs into
// the object.
int loadBytes (icstdsp::AudioFile& audioFile, const juce::MemoryBlock& bytes)
{
    const juce::TemporaryFile file (".wav");
    return audioFile.Load (writeTemporary (file, bytes).getFullPathName().toRawUTF8());
}
} // namespace

TEST (TestHostBase64, EncodesAndDecodesTheRfcVectors)
{
    for (const auto& c : rfcCases)
    {
        EXPECT_EQ (base64_encode (c.bytes), c.text);
        EXPECT_EQ (base64_decode (c.text), c.bytes);
    }
}

// 256 bytes are 85 groups of three and one byte over, so the padded ending is covered along with
// all byte values.
TEST (TestHostBase64, RoundTripsEveryByteInBothAlphabets)
{
    for (const bool url : { false, true })
    {
        const auto text = base64_encode (everyByte(), url);
        // Each alphabet must avoid the other's character: no '-' in the standard text, no '+' in
        // the URL one. The decoder is not told which alphabet was used and has to accept both.
        EXPECT_EQ (text.find (url ? '+' : '-'), std::string::npos);
        EXPECT_EQ (base64_decode (text), everyByte());
    }
}

TEST (TestHostBase64, SkipsLineBreaksOnlyWhenAskedAndRefusesOtherCharacters)
{
    EXPECT_EQ (base64_decode ("Zm9v\nYmFy\r\n", true), "foobar");
    EXPECT_EQ (base64_decode ("Zm9vYg", false), "foob");   // padding may be left out
    EXPECT_THROW (base64_decode ("Zm9v\nYmFy", false), std::runtime_error);
    EXPECT_THROW (base64_decode ("Zm9v*mFy", true), std::runtime_error);
    // Text that goes on after its padding is refused, even though each half would decode alone.
    EXPECT_THROW (base64_decode ("Zg==Zg==", true), std::runtime_error);
}

// Loads the same two channels at four bit depths and allows each only its own rounding error. One
// 8-bit step is 1/128 and one 16-bit step 1/32768, so both tolerances are two steps wide; 32 bits
// must come back exactly.
TEST (TestHostAudioFile, ReadsTheFrameworksWavFilesOfEveryDepth)
{
    constexpr int frames = 1000;
    const auto audio = makeRandomAudio (2, frames, 7);

    struct Depth { int bits; float tolerance; };
    for (const auto depth : { Depth { 8, 1.0f / 64.0f }, Depth { 16, 1.0f / 16384.0f }, Depth { 24, 1.0e-6f }, Depth { 32, 0.0f } })
    {
        SCOPED_TRACE (depth.bits);
        icstdsp::AudioFile file;
        ASSERT_EQ (loadBytes (file, makeWavFile (audio, 48000.0, depth.bits)), 0);
        ASSERT_EQ (file.GetSize(), (unsigned int) frames);
        ASSERT_EQ (file.GetChannels(), 2u);
        EXPECT_EQ (file.GetRate(), 48000u);
        // The channels are 0 and 1, so 2 is the first index past the end.
        EXPECT_EQ (file.GetSafePt (2), nullptr);
        // Starts at 1 so that the check for 0 below shows the call really wrote the length.
        unsigned int length = 1;
        EXPECT_EQ (file.GetiXMLData (&length), nullptr);
        EXPECT_EQ (length, 0u);

        for (unsigned int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                ASSERT_NEAR (file.GetSafePt (c)[i], audio.getSample ((int) c, i), depth.tolerance) << c << ", " << i;
    }
}

TEST (TestHostAudioFile, SavesSamplesAndTheIxmlChunkAndReadsThemBack)
{
    icstdsp::AudioFile original;
    ASSERT_EQ (original.Create (501, 3, 44100), 0);
    // Each channel is shifted by 0.3 from the one before, so swapped or wrongly interleaved
    // channels cannot compare equal.
    for (unsigned int c = 0; c < 3; ++c)
        for (unsigned int i = 0; i < 501; ++i)
            original.GetSafePt (c)[i] = 0.001f * (float) i - 0.3f * (float) c;
    const std::string iXML = "<BWFXML><ARA>odd length</ARA></BWFXML>";
    original.SetiXMLData (reinterpret_cast<const std::uint8_t*> (iXML.data()), (unsigned int) iXML.size());

    const juce::TemporaryFile file (".wav");
    ASSERT_EQ (original.SaveWave (file.getFile().getFullPathName().toRawUTF8()), 0);

    icstdsp::AudioFile loaded;
    ASSERT_EQ (loaded.Load (file.getFile().getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (loaded.GetSize(), 501u);
    ASSERT_EQ (loaded.GetChannels(), 3u);
    EXPECT_EQ (loaded.GetRate(), 44100u);
    // Exact equality is right here: SaveWave stores the float bits and Load copies them back
    // without any scaling.
    for (unsigned int c = 0; c < 3; ++c)
        for (unsigned int i = 0; i < 501; ++i)
            ASSERT_EQ (loaded.GetSafePt (c)[i], original.GetSafePt (c)[i]);
    unsigned int length = 0;
    const auto* data = loaded.GetiXMLData (&length);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (data), length), iXML);

    // The framework reads the saved file too.
    juce::WavAudioFormat wav;
    // The reader takes over the stream, hence the release; the true has the stream deleted as well
    // if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.getFile().createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 501);
    EXPECT_EQ (reader->numChannels, 3u);
}

// One AudioFile is reused for all the loads, so samples left over from an earlier success would
// show up as a failure here.
TEST (TestHostAudioFile, DamagedFilesEndEmptyWithAnErrorOrWithinWhatTheyHold)
{
    const auto wav = makeWavFile (makeRandomAudio (1, 300, 3), 44100.0, 16);
    SeededRandom random (11);

    icstdsp::AudioFile file;
    EXPECT_EQ (file.Load ("/nonexistent/folder/file.wav"), icstdsp::NOFILE);
    EXPECT_EQ (file.GetChannels(), 0u);

    // Steps of 7 put the cuts at even and odd offsets, inside the headers as well as in the middle
    // of a 16-bit sample.
    for (size_t cut = 0; cut < wav.getSize(); cut += 7)
    {
        juce::MemoryBlock truncated (wav.getData(), cut);
        const int result = loadBytes (file, truncated);
        // A shortened file may still load, because Load clamps the data chunk to the bytes
        // present. It must then not report more than the 300 frames written.
        EXPECT_TRUE (result != 0 || file.GetSize() <= 300u) << cut;
        if (result != 0)
        {
            EXPECT_EQ (file.GetSafePt (0), nullptr);
        }
    }

    for (int trial = 0; trial < 300; ++trial)
    {
        auto damaged = wav;
        const auto position = (size_t) random.uniform (0.0, 60.0);   // the headers
        // The mask starts at 1 because XOR with 0 would leave the file undamaged.
        static_cast<std::uint8_t*> (damaged.getData())[position] ^= (std::uint8_t) random.uniform (1.0, 256.0);
        const int result = loadBytes (file, damaged);
        if (result == 0)
        {
            // A stored sample takes at least one byte, so whatever the damaged header claims,
            // frames times channels cannot exceed the file's size.
            EXPECT_LE ((size_t) file.GetSize() * file.GetChannels(), damaged.getSize());
        }
    }
}

// The log has one line before the first section, one line from the plug-in itself, and two
// listings of the same source: one with notes, one without content after the restore.
TEST (AraTestHostLogReading, SplitsTheHostsLinesIntoCasesAndReadsItsNoteListings)
{
    const AraTestHostLog log (
        "[ARATestHost ARA_LOG] Testing ARA plug-in 'X' in VST3 @ x.so\n"
        "[ARATestHost ARA_LOG] *** testing archiving ***\n"
        "[X ARA_LOG] 9 kARAContentTypeNotes of detected grade available for ARAAudioSourceHostRef 0x1\n"
        "[ARATestHost ARA_LOG] Audio source 0x1 (ARAAudioSourceRef 0x2) has persistent ID \"a\"\n"
        "[ARATestHost ARA_LOG] available content of ARAAudioSourceRef 0x2 in range -inf to inf:\n"
        "[ARATestHost ARA_LOG] 2 kARAContentTypeNotes of detected grade available for ARAAudioSourceRef 0x2\n"
        "[ARATestHost ARA_LOG] ARAContentNote[0] 220.00 Hz (57, A), vol = 0.500, 0.100 - 0.120 - 0.600 - 0.650\n"
        "[ARATestHost ARA_LOG] ARAContentNote[1] no pitch, vol = 0.125, 1.000 - 1.000 - 1.500 - 1.500\n"
        "[ARATestHost ARA_LOG] Audio source 0x1 (ARAAudioSourceRef 0x3) with persistent ID \"a\" has been restored\n"
        "[ARATestHost ARA_LOG] available content of ARAAudioSourceRef 0x3 in range -inf to inf:\n"
        "[ARATestHost ARA_LOG] no content available for ARAAudioSourceRef 0x3\n"
        "[ARATestHost ARA_LOG] *** testing drag and drop ***\n");

    ASSERT_EQ (log.getSections().size(), 2u);
    const auto* archiving = log.findSection ("archiving");
    ASSERT_NE (archiving, nullptr);
    EXPECT_EQ (archiving->lines.size(), 8);   // the plug-in's own line is not the host's
    EXPECT_EQ (log.findSection ("content reading"), nullptr);

    // Only the first source line contains "has persistent ID"; the restored one says "with
    // persistent ID", so a single listing is expected.
    const auto archived = AraTestHostLog::contentListingsAfter (archiving->lines, "has persistent ID");
    ASSERT_EQ (archived.size(), 1u);
    EXPECT_EQ (archived[0].objectKind, "ARAAudioSourceRef");
    EXPECT_EQ (archived[0].grade, "detected");
    ASSERT_EQ (archived[0].notes.size(), 2u);
    const auto& pitched = archived[0].notes[0];
    EXPECT_TRUE (pitched.pitched);
    EXPECT_FLOAT_EQ (pitched.frequency, 220.0f);
    EXPECT_EQ (pitched.pitchNumber, 57);
    // Of the four times in a note's line, 0.100 - 0.120 - 0.600 - 0.650, the first is read as
    // start and the third as noteEnd.
    EXPECT_DOUBLE_EQ (pitched.start, 0.1);
    EXPECT_DOUBLE_EQ (pitched.noteEnd, 0.6);
    EXPECT_FALSE (archived[0].notes[1].pitched);
    EXPECT_DOUBLE_EQ (archived[0].notes[1].noteEnd, 1.5);
    // The description leaves out the object reference and the ARAContentNote index and keeps the
    // rest of each note's line as logged.
    EXPECT_EQ (archived[0].describe(), "2 notes of detected grade\n220.00 Hz (57, A), vol = 0.500, 0.100 - 0.120 - 0.600 - 0.650\n"
                                       "no pitch, vol = 0.125, 1.000 - 1.000 - 1.500 - 1.500");

    // A restored source without content lists nothing, and the listing before it is not taken for its own.
    EXPECT_TRUE (AraTestHostLog::contentListingsAfter (archiving->lines, "has been restored").empty());
}
