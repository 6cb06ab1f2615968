// Every format the program lists opens, as other programs write it, with its length and pitch.

#include "analysis/AudioFileOpener.h"
#include "analysis/AudioFormats.h"
#include "standalone/FileManagementPanel.h"
#include "support/AudioFileChecks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double rate = 44100.0;
    constexpr double toneHz = 330.0;
    constexpr int frames = 66150;   // 1.5 s

    // All channels carry the same sine at half of full scale, so the pitch can be measured on
    // channel 0 alone.
    juce::AudioBuffer<float> tone (int channels)
    {
        juce::AudioBuffer<float> audio (channels, frames);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * i / rate));

        return audio;
    }

    /** ffmpeg's conversion of the WAV into the file; false when it failed. */
    bool convert (const juce::File& wav, const juce::File& target, const juce::StringArray& codecOptions)
    {
        // -nostdin keeps ffmpeg from waiting for terminal input, and -y lets it overwrite a target
        // without asking. The codec options must stand between the input and the target to apply
        // to the output.
        juce::StringArray command { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav.getFullPathName() };
        command.addArray (codecOptions);
        command.add (target.getFullPathName());
        juce::ChildProcess process;
        // The exit code is read only after the process has ended. A run of more than 60 s counts
        // as a failure, as does a clean exit that left no file.
        return process.start (command, juce::ChildProcess::wantStdErr) && process.waitForProcessToFinish (60000)
               && process.getExitCode() == 0 && target.existsAsFile();
    }

    /** Rising zero crossings per second over the middle of the audio. */
    double measuredPitch (juce::AudioFormatReader& reader)
    {
        // The middle half avoids silence or ramps that a coder may add at the ends. For 66150
        // frames it starts at 16537 and spans 33075, about 247 periods of the tone.
        const int start = int (reader.lengthInSamples / 4), count = int (reader.lengthInSamples / 2);
        juce::AudioBuffer<float> audio ((int) reader.numChannels, count);
        reader.read (&audio, 0, count, start, true, true);
        int rising = 0, first = -1, last = -1;

        for (int i = 1; i < count; ++i)
            if (audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f)
            {
                ++rising;
                first = first < 0 ? i : first;
                last = i;
            }

        // Crossings enclose one period fewer than their number: 101 of them over 13364 samples
        // give 100 * 44100 / 13364, about 330 Hz. Fewer than two enclose none, and the result is 0
        // without a division by zero.
        return rising > 1 ? (rising - 1) * reader.sampleRate / (last - first) : 0.0;
    }

    struct Format
    {
        const char* extension;
        juce::StringArray codecOptions;
        int64_t lengthTolerance;   // lossy coders may pad or trim a frame's worth
    };
}

TEST (AudioFormatTable, EveryListedFormatWrittenByFfmpegOpensWithItsLengthAndPitch)
{
    // Only the unique path is used; a directory is created there instead of a file.
    juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto wav = folder.getChildFile ("tone.wav");

    const Format formats[] = {
        { ".wav", { "-c:a", "pcm_s16le" }, 0 },
        { ".aif", { "-c:a", "pcm_s16be" }, 0 },
        { ".aiff", { "-c:a", "pcm_s24be" }, 0 },
        { ".flac", {}, 0 },
        { ".ogg", { "-c:a", "libvorbis" }, 2048 },
        { ".mp3", { "-c:a", "libmp3lame", "-b:a", "192k" }, 2400 },
        { ".caf", { "-c:a", "pcm_s16le" }, 0 },
        { ".m4a", { "-c:a", "aac", "-b:a", "160k" }, 2048 },
    };

    juce::StringArray tested;

    for (int channels : { 1, 2 })
    {
        ASSERT_TRUE (wav.deleteFile() && AudioFileChecks::writeWav (wav, tone (channels), rate, 16));

        for (const auto& format : formats)
        {
            SCOPED_TRACE (juce::String (format.extension) + ", " + juce::String (channels) + " channels");
            // The channel count is part of the name, so the stereo pass does not meet files from
            // the mono pass.
            const auto file = folder.getChildFile ("tone" + juce::String (channels) + format.extension);
            ASSERT_TRUE (juce::String (format.extension) == ".wav" ? wav.copyFileTo (file) : convert (wav, file, format.codecOptions));

            auto opened = AudioFileOpener::open (file);
            // The checks below dereference the reader, so a file that does not open has to end the
            // test here.
            ASSERT_TRUE (opened) << opened.error;
            EXPECT_EQ ((int) opened.reader->numChannels, channels);
            EXPECT_EQ (opened.reader->sampleRate, rate);
            // A tolerance of 0 demands exactly 66150 frames. The 2400 for MP3 accepts 63750 to
            // 68550.
            EXPECT_NEAR ((double) opened.reader->lengthInSamples, (double) frames, (double) format.lengthTolerance);
            // Half a percent is 1.65 Hz, enough to expose a wrong sample rate or misread sample
            // data.
            EXPECT_NEAR (measuredPitch (*opened.reader), toneHz, toneHz * 0.005);
            tested.addIfNotAlreadyThere (format.extension);
        }
    }

    // The chooser and the README offer exactly what opens.
    auto offered = juce::StringArray::fromTokens (FileManagementPanel::openDialogPatterns, ";", "");
    // The dialog offers this pattern too, but it is not among the audio formats tested here.
    offered.removeString ("*.vpf");
    offered.sort (false);
    // The opener may read more extensions than were tested; the dialog's list, in contrast, must
    // equal the tested one.
    const auto readable = AudioFormats::readableExtensions();
    tested.sort (false);
    for (const auto& extension : tested)
        EXPECT_TRUE (readable.contains (extension)) << extension << " in " << readable.joinIntoString (" ");
    // Turns "*.wav" into ".wav". All patterns share the prefix, so the earlier sort still holds.
    for (auto& pattern : offered)
        pattern = pattern.fromFirstOccurrenceOf ("*", false, false);
    EXPECT_EQ (offered, tested);
}

TEST (AudioFormatTable, AnUnreadableFileIsRefusedWithWhatIsWrongWithIt)
{
    juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // A plain 44-byte header that declares 1.5 s of 16-bit mono, cut after 100 bytes.
    juce::MemoryOutputStream cut;
    // The RIFF size counts what follows its own field: 36 header bytes and 66150 * 2 = 132300 data
    // bytes, 132336 in all.
    cut.write ("RIFF", 4); cut.writeInt (36 + frames * 2); cut.write ("WAVEfmt ", 8);
    cut.writeInt (16); cut.writeShort (1); cut.writeShort (1); cut.writeInt ((int) rate); cut.writeInt ((int) rate * 2);
    cut.writeShort (2); cut.writeShort (16); cut.write ("data", 4); cut.writeInt (frames * 2);
    // 28 samples of 2 bytes make 56 bytes, which with the 44 of the header gives the 100 checked
    // below and the 28 frames named in the expected reason.
    for (int i = 0; i < 28; ++i)
        cut.writeShort ((short) (i * 300));
    ASSERT_EQ (cut.getDataSize(), 100u);
    folder.getChildFile ("cut.wav").replaceWithData (cut.getData(), cut.getDataSize());
    folder.getChildFile ("text.mp3").replaceWithText ("this is no audio");
    folder.getChildFile ("notes.txt").replaceWithText ("this is no audio");
    folder.getChildFile ("empty.m4a").create();

    struct Case { const char* name; const char* reason; };
    for (const auto& c : { Case { "absent.wav", "the file was not found" },
                           Case { "cut.wav", "the file is damaged or truncated: it holds 28 of the 66150 sample frames its header declares" },
                           Case { "text.mp3", "the file is damaged, or not a MP3 file that Pelinor can decode" },
                           Case { "notes.txt", "not an audio file of a format Pelinor reads" },
                           Case { "empty.m4a", "the file is empty" } })
    {
        SCOPED_TRACE (c.name);
        const auto opened = AudioFileOpener::open (folder.getChildFile (c.name));
        EXPECT_FALSE (opened);
        // The reason is the bare cause and is compared from its beginning; the error must also
        // name the file.
        EXPECT_TRUE (opened.reason.startsWith (c.reason)) << opened.reason;
        EXPECT_TRUE (opened.error.contains (c.name)) << opened.error;
    }
}
