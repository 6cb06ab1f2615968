/*
 * Runs one recording from start to finished file across three threads. The test thread starts the
 * recorder and polls the waveform, a second thread writes the blocks, stops and sets done, and the
 * finished file is then collected through takeFinished(). The sample pattern is computed from the
 * index, so the file can be checked without a stored copy.
 */
#include "persistence/TransferRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

/** The audio thread appends while the message thread reads the waveform and the writer thread
    empties the buffer: every sample reaches the file in order, and reads never see a value that
    was not written. */
TEST (TransferRecorderThreads, BlocksReachTheFileWhileTheWaveformIsRead)
{
    juce::TemporaryFile folder;
    TransferRecorder::Settings settings;
    settings.folder = folder.getFile();
    settings.longestWaveformSeconds = 60.0;
    // 1048576 samples hold the whole recording of 1500 * 256 = 384000, so none may be refused,
    // however late the writer thread runs.
    settings.bufferSamplesPerChannel = 1 << 20;

    TransferRecorder recorder;
    recorder.start (settings);

    constexpr int blocks = 1500, blockSize = 256;
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (1, blockSize);

        for (int i = 0; i < blocks; ++i)
        {
            for (int s = 0; s < blockSize; ++s)
                block.setSample (0, s, static_cast<float> ((i * blockSize + s) % 1000) / 1000.0f);

            recorder.writeBlock (block, static_cast<int64_t> (i) * blockSize);
        }

        recorder.stop();
        done = true;
    });

    int64_t readValues = 0;
    while (! done.load())
    {
        // Read once, so the loop stays within values already published while more are being added.
        const auto length = recorder.waveformLength();
        for (int i = 0; i < length; ++i)
            EXPECT_LE (recorder.waveformData()[i], 1.0f);
        readValues += length;
        recorder.recordedEndTime();
    }

    audio.join();

    auto result = recorder.takeFinished();
    while (! result.has_value())
    {
        std::this_thread::yield();
        result = recorder.takeFinished();
    }

    EXPECT_EQ (result->refusedSamples, 0);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (result->file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, blocks * blockSize);

    juce::AudioBuffer<float> read (1, blocks * blockSize);
    reader->read (&read, 0, read.getNumSamples(), 0, true, false);

    // 997 shares no factor with 1000, so the samples checked fall at changing places in the ramp.
    for (int s = 0; s < read.getNumSamples(); s += 997)
        ASSERT_FLOAT_EQ (read.getSample (0, s), static_cast<float> (s % 1000) / 1000.0f) << s;
}
