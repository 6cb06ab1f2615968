/*
 * Runs the command-line export tool as a child process and judges it from outside, by exit code,
 * printed text and the files it leaves. The tests exist only in builds where PELINOR_EXPORT_TOOL
 * gives the program to start. For each test the fixture makes a folder of its own with a generated
 * voice as input and deletes it afterwards, so counts of files in that folder are exact. The
 * output's extension selects what the tool writes: audio, a MIDI file or a project that later runs
 * take as input.
 */
#ifdef PELINOR_EXPORT_TOOL

#include "support/AudioFileChecks.h"
#include "support/SungVoice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
    struct Run
    {
        // Stays -1 if the process could not be started, which matches none of the exit codes 0, 1
        // and 2 that the tests expect.
        int exitCode = -1;
        juce::String output;   // standard output and error
    };

    Run run (const juce::StringArray& arguments)
    {
        juce::ChildProcess process;
        // Program and arguments go in as separate array entries, so a path with spaces remains one
        // argument.
        juce::StringArray command { PELINOR_EXPORT_TOOL };
        command.addArray (arguments);
        Run result;

        if (process.start (command))
        {
            // The output is read to its end before the wait. In the other order a child that fills
            // the pipe would block, and the wait, which has no time limit, would not return.
            result.output = process.readAllProcessOutput();
            process.waitForProcessToFinish (-1);
            result.exitCode = (int) process.getExitCode();
        }

        return result;
    }

    class ExportDriver : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A failed ASSERT in SetUp keeps the test body from running, so no test works without
            // its input file.
            ASSERT_TRUE (folder.createDirectory());
            const auto voice = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 60.0f, 62.0f, 59.0f, 57.0f }, 0.5, 0.0, 44100.0));
            ASSERT_TRUE (AudioFileChecks::writeWav (input, voice.audio, 44100.0, 16));
        }

        void TearDown() override { folder.deleteRecursively(); }

        juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

        // createTempFile only picks an unused name; SetUp creates the folder. It must be declared
        // before input, whose path is built from it.
        juce::File folder = juce::File::createTempFile ("driver");
        juce::File input = folder.getChildFile ("voice.wav");
    };
}

TEST_F (ExportDriver, ArgumentsThatCannotWorkExitWithTheirReasonAndWriteNothing)
{
    ASSERT_TRUE (folder.getChildFile ("kept.flac").replaceWithText ("old"));

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* says;
    };

    // Code 2 stands for options that are wrong in themselves, code 1 for files that cannot be read
    // or written as asked. For the absent input only the program's prefix is checked, not the
    // reason.
    const Case cases[] = {
        { {}, 2, "usage: pelinor-export IN OUT [--pitch SEMITONES] [--rate HZ] [--bits 16|24|32] [--mono] [--cycle START END]" },
        { { input.getFullPathName(), path ("x.wav"), "--bits", "20" }, 2, "--bits must be 16, 24 or 32" },
        { { input.getFullPathName(), path ("x.wav"), "--cycle", "3", "1" }, 2, "--cycle needs 0 <= START < END" },
        { { input.getFullPathName(), path ("x.wav"), "--pitch", "nan" }, 2, "--pitch needs a finite number" },
        { { input.getFullPathName(), path ("x.ogg") }, 1, "OUT must end in .wav, .aiff, .flac, .mid or .vpf" },
        { { path ("absent.wav"), path ("x.wav") }, 1, "pelinor-export: " },
        { { input.getFullPathName(), path ("kept.flac"), "--bits", "32" }, 1, "cannot be written there" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_TRUE (result.output.contains (c.says)) << result.output;
    }

    EXPECT_EQ (folder.getChildFile ("kept.flac").loadFileAsString(), "old");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2) << "the input and the kept file only";
}

TEST_F (ExportDriver, AudioExportWritesWhatWasAskedFor)
{
    // The cycle from 0.5 s to 1.5 s lasts one second, so 48000 samples are due at 48000 Hz
    // although the input has 44100 Hz. The pitch shift must not change that length.
    const auto result = run ({ input.getFullPathName(), path ("cycle.wav"), "--rate", "48000", "--bits", "24", "--mono",
                               "--cycle", "0.5", "1.5", "--pitch", "2" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (result.output.trim(), "wrote " + path ("cycle.wav") + ": Wav, 48000 samples, 48000 Hz, 1 channel(s), 24 bit");

    const auto file = folder.getChildFile ("cycle.wav");
    // Samples, rate, channels and bits are read from the file itself, so the result does not rest
    // on the tool's own message.
    EXPECT_EQ (AudioFileChecks::soxi ("-s", file), "48000");
    EXPECT_EQ (AudioFileChecks::soxi ("-r", file), "48000");
    EXPECT_EQ (AudioFileChecks::soxi ("-c", file), "1");
    EXPECT_EQ (AudioFileChecks::soxi ("-b", file), "24");
}

TEST_F (ExportDriver, AProjectSavedByTheDriverExportsLikeItsAudioFileAndTheMidiFileIsWritten)
{
    ASSERT_EQ (run ({ input.getFullPathName(), path ("song.vpf") }).exitCode, 0);
    const auto fromProject = run ({ path ("song.vpf"), path ("project.aiff"), "--bits", "16" });
    ASSERT_EQ (fromProject.exitCode, 0) << fromProject.output;
    ASSERT_EQ (run ({ input.getFullPathName(), path ("direct.aiff"), "--bits", "16" }).exitCode, 0);

    // Whole files are compared byte for byte, which also requires that two renders of the same
    // material give identical output.
    juce::MemoryBlock a, b;
    ASSERT_TRUE (folder.getChildFile ("project.aiff").loadFileAsData (a));
    ASSERT_TRUE (folder.getChildFile ("direct.aiff").loadFileAsData (b));
    EXPECT_EQ (a, b) << "the project holds everything the render needs";

    // The pitch given with the save is the project's main voice.
    ASSERT_EQ (run ({ input.getFullPathName(), path ("raised.vpf"), "--pitch", "2" }).exitCode, 0);
    ASSERT_EQ (run ({ path ("raised.vpf"), path ("raised-project.aiff"), "--bits", "16" }).exitCode, 0);
    ASSERT_EQ (run ({ input.getFullPathName(), path ("raised-direct.aiff"), "--bits", "16", "--pitch", "2" }).exitCode, 0);
    ASSERT_TRUE (folder.getChildFile ("raised-project.aiff").loadFileAsData (a));
    ASSERT_TRUE (folder.getChildFile ("raised-direct.aiff").loadFileAsData (b));
    EXPECT_EQ (a, b) << "the project stores the pitch shift it was saved with";

    const auto midi = run ({ input.getFullPathName(), path ("notes.mid") });
    ASSERT_EQ (midi.exitCode, 0) << midi.output;
    EXPECT_TRUE (midi.output.startsWith ("wrote " + path ("notes.mid") + ": MIDI, ")) << midi.output;

    juce::FileInputStream in (folder.getChildFile ("notes.mid"));
    juce::MidiFile parsed;
    ASSERT_TRUE (parsed.readFrom (in));
    EXPECT_EQ (parsed.getTimeFormat(), 960);
    ASSERT_EQ (parsed.getNumTracks(), 1);
    int noteOns = 0;
    for (const auto* event : *parsed.getTrack (0))
        noteOns += event->message.isNoteOn() ? 1 : 0;
    // Five notes are sung; the lower bound leaves room for note detection that joins some of them.
    EXPECT_GE (noteOns, 3) << "the sung notes";

    // "x.VPF" is not a project: it is opened as audio and refused.
    ASSERT_TRUE (folder.getChildFile ("song.vpf").copyFileTo (folder.getChildFile ("song.VPF")));
    EXPECT_EQ (run ({ path ("song.VPF"), path ("never.wav") }).exitCode, 1);
    EXPECT_FALSE (folder.getChildFile ("never.wav").exists());
}

TEST_F (ExportDriver, AProjectWhoseAudioIsGoneNamesTheMissingFileOnceAndFails)
{
    ASSERT_EQ (run ({ input.getFullPathName(), path ("song.vpf") }).exitCode, 0);
    // The project refers to its audio by path, so moving the file away leaves the project without
    // it.
    ASSERT_TRUE (input.moveFileTo (folder.getChildFile ("moved.wav")));

    // There is nobody to answer the question for a new place: it is printed once, not asked again.
    const auto result = run ({ path ("song.vpf"), path ("never.wav") });
    EXPECT_EQ (result.exitCode, 1);
    const auto lines = juce::StringArray::fromLines (result.output.trim());
    // Exactly two lines, after trimming the final line break, show that the missing file was
    // reported a single time.
    ASSERT_EQ (lines.size(), 2) << result.output;
    EXPECT_EQ (lines[0], "pelinor-export: Error: missing transfer files: " + input.getFullPathName());
    EXPECT_TRUE (lines[1].contains ("holds no clip to export")) << lines[1];
    EXPECT_FALSE (folder.getChildFile ("never.wav").exists());
}

#endif
