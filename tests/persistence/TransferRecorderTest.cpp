/*
 * Feeds TransferRecorder blocks with known samples and host positions, then checks its counters,
 * its waveform and the WAV file it leaves. The fixture's settings turn the writer thread off, so
 * most of its tests run start, writeBlock and finish on one thread and read the returned file. Two
 * tests stop from the audio side instead and poll until the finished file is handed over, once on
 * the recorder itself and once through EditingSession. TransferFileNames, which hands out names in
 * a folder, is tested on its own.
 */
#include "persistence/TransferFileNames.h"
#include "persistence/TransferRecorder.h"
#include "session/EditingSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
    juce::AudioBuffer<float> constantBlock (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> block (channels, samples);

        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), value, samples);

        return block;
    }

    struct WavFacts
    {
        // Starts at -1, not 0, so that an unreadable file cannot pass for the empty recording that
        // the pre-roll test expects.
        int64_t length = -1;
        int channels = 0;
        int bits = 0;
        double rate = 0.0;
    };

    WavFacts readWav (const juce::File& file)
    {
        juce::WavAudioFormat format;
        // createReaderFor takes over the released stream; true makes it delete the stream if the
        // format cannot open it.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return {};

        return { reader->lengthInSamples, static_cast<int> (reader->numChannels), static_cast<int> (reader->bitsPerSample),
                 reader->sampleRate };
    }

    class TransferRecording : public ::testing::Test
    {
    protected:
        TransferRecorder::Settings settingsFor (double rate, bool insertsGaps = false)
        {
            TransferRecorder::Settings settings;
            // Neither level exists yet: TemporaryFile only picks a path, so the recorder has to
            // create both folders itself.
            settings.folder = folder.getFile().getChildFile ("Pelinor").getChildFile ("Transfer");
            settings.transferRate = rate;
            settings.outputRate = rate;
            settings.insertsGaps = insertsGaps;
            // With no writer thread the buffer is not emptied before finish(), which makes the
            // results repeatable.
            settings.runWriterThread = false;
            settings.longestWaveformSeconds = 60.0;
            // juce::Time counts months from 0, so this is 2 January. The clock stands still, so
            // each recording gets the same stamp.
            settings.clock = [] { return juce::Time (2023, 0, 2, 3, 4, 5); };
            return settings;
        }

        juce::TemporaryFile folder;
    };
}

TEST (TransferFileNames, NamesAreUniqueInTheProcessAndAgainstTheFolder)
{
    EXPECT_EQ (TransferFileNames::stampOf (juce::Time (2024, 2, 5, 14, 7, 9)), "2024-03-05--14-07-09");

    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    // Two editors starting in the same second.
    EXPECT_EQ (TransferFileNames::reserve (folder.getFile(), "2024-03-05--14-07-09"), "2024-03-05--14-07-09.wav");
    // The test wrote no file of that name in between, so the first reservation itself has to block
    // it.
    EXPECT_EQ (TransferFileNames::reserve (folder.getFile(), "2024-03-05--14-07-09"), "2024-03-05--14-07-09_1.wav");

    // A file left in the folder pushes the name on.
    ASSERT_TRUE (folder.getFile().getChildFile ("2024-03-05--14-07-10.wav").create().wasOk());
    EXPECT_EQ (TransferFileNames::reserve (folder.getFile(), "2024-03-05--14-07-10"), "2024-03-05--14-07-10_1.wav");

    // A name is never handed out again, even once its file is gone.
    ASSERT_TRUE (folder.getFile().getChildFile ("2024-03-05--14-07-10.wav").deleteFile());
    // The bare name was blocked by the file and never handed out, so the deletion frees it. _1 was
    // handed out above, so the request after this one gets _2.
    EXPECT_EQ (TransferFileNames::reserve (folder.getFile(), "2024-03-05--14-07-10"), "2024-03-05--14-07-10.wav");
    EXPECT_EQ (TransferFileNames::reserve (folder.getFile(), "2024-03-05--14-07-10"), "2024-03-05--14-07-10_2.wav");
}

TEST_F (TransferRecording, PreRollIsLeftOutAndTheFileHasTheBlockFormat)
{
    // position is what the host reports for the first sample of a 512-sample block, and
    // expectedLength is what is kept from 0 on: 512 - 100 = 412 for -100, or 411 when insertsGaps
    // is set.
    struct Case { bool insertsGaps; int channels; int64_t position; int64_t expectedLength; };
    const Case cases[] = {
        { false, 2, -100, 412 },
        { true, 2, -100, 411 },
        { false, 1, -100, 412 },
        { false, 1, -5000, 0 },     // wholly in the pre-roll: nothing, never a negative count
        { false, 2, 1000, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        TransferRecorder recorder;
        recorder.start (settingsFor (48000.0, c.insertsGaps));
        recorder.writeBlock (constantBlock (c.channels, 512, 0.25f), c.position);

        EXPECT_EQ (recorder.getRecordingStart(), std::max<int64_t> (0, c.position));
        EXPECT_EQ (recorder.getRecordingPosition(), std::max<int64_t> (0, c.position) + c.expectedLength);

        const auto result = recorder.finish();
        EXPECT_FALSE (result.failed);
        EXPECT_FALSE (recorder.isRecording());
        ASSERT_TRUE (result.file.existsAsFile());
        EXPECT_EQ (result.file.getParentDirectory(), settingsFor (48000.0).folder);

        const auto facts = readWav (result.file);
        EXPECT_EQ (facts.length, c.expectedLength);
        EXPECT_EQ (facts.channels, c.channels);
        EXPECT_EQ (facts.bits, 32);
        EXPECT_EQ (facts.rate, 48000.0);
    }
}

// Hosts whose wrapper clamps the position at 0 report every pre-roll block at 0: each block still
// lands where the host's timeline has it, told by the position of the block after it.
TEST_F (TransferRecording, BlocksReportedAtZeroArePlacedByTheBlockAfterThem)
{
    // The host's timeline: a ramp from 0 on, a marker value before it (the pre-roll).
    const auto timeline = [] (int64_t t) { return t >= 0 ? static_cast<float> (t % 1000 + 1) / 2000.0f : -0.25f; };

    struct Block { int64_t truePosition; int length; };
    struct Case { const char* name; std::vector<Block> blocks; bool stopAfter; int64_t expectedLength; };
    // In the split case the recorder is told 0, 0, 0, 272, 1296. The block at 272 puts the 272
    // samples before it at 0, so the two earlier blocks are pre-roll and 272 + 1024 + 1024 = 2320
    // remain. In the straddling case the block at 724 puts the first one at 724 - 1024 = -300, so
    // 300 samples go and 724 + 1024 = 1748 stay.
    const Case cases[] = {
        // Pre-roll 2048 less a playback latency of 272, the cycle split at the timeline start.
        { "split pre-roll", { { -1776, 1024 }, { -752, 752 }, { 0, 272 }, { 272, 1024 }, { 1296, 1024 } }, false, 2320 },
        { "straddling block", { { -300, 1024 }, { 724, 1024 } }, false, 1748 },
        { "start at zero", { { 0, 512 }, { 512, 512 } }, false, 1024 },
        { "one block at zero, then a stop", { { 0, 512 } }, true, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TransferRecorder recorder;
        recorder.start (settingsFor (44100.0));

        for (const auto& b : c.blocks)
        {
            juce::AudioBuffer<float> block (2, b.length);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < b.length; ++i)
                    block.setSample (channel, i, timeline (b.truePosition + i));

            recorder.writeBlock (block, std::max<int64_t> (0, b.truePosition));
        }

        // With no later block to place it, the stop settles the block at zero: it is taken to
        // start there and keeps all 512 samples.
        if (c.stopAfter)
            recorder.stopOnAudioThread();

        EXPECT_EQ (recorder.getRecordingStart(), 0);
        const auto result = recorder.finish();
        ASSERT_TRUE (result.file.existsAsFile());

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (result.file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, c.expectedLength);

        juce::AudioBuffer<float> read (2, static_cast<int> (c.expectedLength));
        reader->read (&read, 0, read.getNumSamples(), 0, true, true);

        // The ramp runs from 0.0005 to 0.5 and the marker is negative, so neither silence nor
        // pre-roll can pass for a recorded sample. The comparison is exact.
        for (int k = 0; k < read.getNumSamples(); ++k)
            ASSERT_EQ (read.getSample (1, k), timeline (k)) << "sample " << k;
    }
}

TEST_F (TransferRecording, TheWaveformIsARunningMeanOfHopPeaks)
{
    struct Case { double rate; int hop; };

    for (const auto& c : { Case { 44100.0, 256 }, Case { 96000.0, 512 } })
    {
        SCOPED_TRACE (c.rate);
        TransferRecorder recorder;
        recorder.start (settingsFor (c.rate));

        constexpr int blocks = 100, blockSize = 512;
        // The sign flips from block to block: peaks of magnitude average to 0.5, while signed ones
        // would largely cancel out.
        for (int i = 0; i < blocks; ++i)
            recorder.writeBlock (constantBlock (2, blockSize, i % 2 == 0 ? 0.5f : -0.5f), i * blockSize);

        // A peak per positive multiple of the hop; four leading copies, then one mean per peak from the tenth on.
        const auto written = blocks * blockSize;
        // The last sample has index 51199, so the hop boundary at 51200 is not reached. A hop of
        // 256 gives 199 peaks and 4 + 199 - 9 = 194 values; a hop of 512 gives 99 and 94.
        const auto peaks = (written - 1) / c.hop;
        ASSERT_EQ (recorder.waveformLength(), 4 + peaks - 9);

        for (int i = 0; i < recorder.waveformLength(); ++i)
            ASSERT_FLOAT_EQ (recorder.waveformData()[i], 0.5f) << i;

        // The end time follows the waveform, not the samples: 194 * 256 / 44100 is about 1.126 s,
        // while 51200 samples last about 1.161 s.
        EXPECT_DOUBLE_EQ (recorder.recordedEndTime(), (recorder.waveformLength() * c.hop + 0.0) / c.rate);
        EXPECT_EQ (readWav (recorder.finish().file).length, written);
    }
}

TEST_F (TransferRecording, AMonoBlockFollowsChannelZeroAndStereoTheMeanOfTwo)
{
    // Twelve hops of 256, because there is no waveform value before the tenth peak.
    juce::AudioBuffer<float> block (2, 256 * 12);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.8f, block.getNumSamples());
    juce::FloatVectorOperations::fill (block.getWritePointer (1), -0.4f, block.getNumSamples());

    TransferRecorder stereo;
    stereo.start (settingsFor (44100.0));
    stereo.writeBlock (block, 1000);
    ASSERT_GT (stereo.waveformLength(), 0);
    // Channels are averaged with their signs: (0.8 - 0.4) / 2 = 0.2. Averaging magnitudes would
    // give 0.6.
    EXPECT_FLOAT_EQ (stereo.waveformData()[0], 0.2f);

    // Refers to channel 0 of block without copying it, so block has to outlive this buffer.
    juce::AudioBuffer<float> mono (block.getArrayOfWritePointers(), 1, block.getNumSamples());
    TransferRecorder single;
    single.start (settingsFor (44100.0));
    single.writeBlock (mono, 1000);
    ASSERT_GT (single.waveformLength(), 0);
    EXPECT_FLOAT_EQ (single.waveformData()[0], 0.8f);
}

TEST_F (TransferRecording, HostsThatInsertGapsGetSilenceForAForwardJump)
{
    for (const bool insertsGaps : { true, false })
    {
        SCOPED_TRACE (insertsGaps);
        TransferRecorder recorder;
        recorder.start (settingsFor (44100.0, insertsGaps));
        recorder.writeBlock (constantBlock (1, 512, 0.5f), 1000);
        const auto before = recorder.waveformLength();
        // The first block ends at 1512 and this one starts at 2512. With the 1000 missing samples
        // filled in, the file holds 512 + 1000 + 512 = 2024; otherwise the blocks are joined to
        // 1024.
        recorder.writeBlock (constantBlock (1, 512, 0.5f), 1000 + 512 + 1000);

        const auto facts = readWav (recorder.finish().file);
        EXPECT_EQ (facts.length, insertsGaps ? 2024 : 1024);
        EXPECT_EQ (recorder.getSamplesWritten(), insertsGaps ? 2024 : 1024);

        if (insertsGaps)
        {
            EXPECT_FLOAT_EQ (recorder.waveformData()[before + 1000 / 256 - 1], 0.0f);
        }
    }
}

TEST_F (TransferRecording, SamplesThatDoNotFitAreCountedAndReported)
{
    auto settings = settingsFor (44100.0, true);
    settings.bufferSamplesPerChannel = 1000;

    TransferRecorder recorder;
    recorder.start (settings);
    recorder.writeBlock (constantBlock (2, 512, 0.1f), 0);
    recorder.writeBlock (constantBlock (2, 512, 0.1f), 512);
    recorder.writeBlock (constantBlock (2, 512, 0.1f), 1024 + 1000000);   // a huge jump: silence capped

    const auto result = recorder.finish();
    // Samples count once for both channels, and the silence of the jump counts like audio: 1536 +
    // 1000000 are offered, 1000 are kept and 1000536 are refused.
    EXPECT_EQ (result.refusedSamples, 3 * 512 + 1000000 - 1000);
    EXPECT_EQ (readWav (result.file).length, 1000);
}

TEST_F (TransferRecording, AFolderThatCannotBeMadeEndsTheRecordingCleanly)
{
    auto settings = settingsFor (44100.0);
    ASSERT_TRUE (folder.getFile().replaceWithText ("a file where the folder's parent should be"));
    settings.folder = folder.getFile().getChildFile ("Transfer");

    TransferRecorder recorder;
    recorder.start (settings);
    recorder.writeBlock (constantBlock (2, 512, 0.1f), 0);

    const auto result = recorder.finish();
    // The failure is reported here, and the file is an empty juce::File, so a caller has to look
    // at failed before using it.
    EXPECT_TRUE (result.failed);
    EXPECT_EQ (result.file, juce::File());
    EXPECT_FALSE (recorder.isRecording());

    // A later block of the same recording changes nothing.
    recorder.writeBlock (constantBlock (2, 512, 0.1f), 512);
    EXPECT_FALSE (recorder.isRecording());
}

TEST_F (TransferRecording, TheWriterThreadClosesTheFileAfterAStopOnTheAudioThread)
{
    auto settings = settingsFor (44100.0);
    settings.runWriterThread = true;

    TransferRecorder recorder;
    recorder.start (settings);
    recorder.writeBlock (constantBlock (2, 512, 0.1f), 0);
    recorder.stopOnAudioThread();
    EXPECT_FALSE (recorder.isRecording());

    // Empty until the recording is finished, so the test polls and yields to let the writer thread
    // run.
    auto result = recorder.takeFinished();
    while (! result.has_value())
    {
        std::this_thread::yield();
        result = recorder.takeFinished();
    }

    EXPECT_FALSE (result->failed);
    EXPECT_EQ (readWav (result->file).length, 512);
}

TEST (EditorTransferRecording, TheEditorRecordsIntoItsTransferFolderAtTheOutputRate)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folder;

    EditingSession session;
    // The default folder is checked before the next line replaces it with a temporary one.
    EXPECT_TRUE (session.transferFolder.getFullPathName().endsWith ("Pelinor/Transfer"));
    session.transferFolder = folder.getFile();
    session.outputSampleRate = 96000.0;

    session.startTransferRecording (2, false);
    EXPECT_TRUE (session.isTransferRecording());
    session.writeTransferBlock (constantBlock (1, 512, 0.25f), -100);
    EXPECT_EQ (session.transferStartSample.load(), 0);
    session.stopTransferRecording();
    EXPECT_FALSE (session.isTransferRecording());

    juce::File file;
    // These start values differ from the expected ones, so the checks below pass only if
    // takeFinishedTransfer fills them in.
    bool failed = true;
    int64_t refused = -1;
    while (! session.takeFinishedTransfer (file, failed, refused))
        std::this_thread::yield();

    EXPECT_FALSE (failed);
    EXPECT_EQ (refused, 0);
    const auto facts = readWav (file);
    EXPECT_EQ (facts.length, 412);
    // The channel count follows the mono block that was written, not the 2 given at the start.
    EXPECT_EQ (facts.channels, 1);
    EXPECT_EQ (facts.rate, 96000.0);
}
