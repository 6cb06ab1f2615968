#include "persistence/TransferRecorder.h"

#include <benchmark/benchmark.h>

// The audio thread's cost of transfer recording: the first block (which names the file's channel
// count and sets the start), a block in steady recording, and the last block followed by the stop.
// The writer thread is off, so only the audio thread's copy and waveform work is measured.

namespace
{
    constexpr int blockSize = 512;

    TransferRecorder::Settings benchSettings (const juce::File& folder)
    {
        TransferRecorder::Settings settings;
        settings.folder = folder;
        settings.runWriterThread = false;
        settings.longestWaveformSeconds = 600.0;
        return settings;
    }

    juce::AudioBuffer<float> noiseBlock()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::Random random (24);

        for (int channel = 0; channel < 2; ++channel)
            for (int s = 0; s < blockSize; ++s)
                block.setSample (channel, s, random.nextFloat() * 2.0f - 1.0f);

        return block;
    }
}

static void firstBlock (benchmark::State& state)
{
    juce::TemporaryFile folder;
    const auto block = noiseBlock();
    TransferRecorder recorder;

    for (auto _ : state)
    {
        state.PauseTiming();
        recorder.start (benchSettings (folder.getFile()));
        state.ResumeTiming();

        recorder.writeBlock (block, -100);
    }

    folder.getFile().deleteRecursively();
}
BENCHMARK (firstBlock)->Iterations (50)->Unit (benchmark::kMicrosecond);

static void steadyBlock (benchmark::State& state)
{
    juce::TemporaryFile folder;
    const auto block = noiseBlock();
    TransferRecorder recorder;
    recorder.start (benchSettings (folder.getFile()));
    int64_t position = 0;

    for (auto _ : state)
    {
        recorder.writeBlock (block, position);
        position += blockSize;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    recorder.finish();
    folder.getFile().deleteRecursively();
}
BENCHMARK (steadyBlock)->Iterations (4000)->Unit (benchmark::kMicrosecond);

static void lastBlockAndStop (benchmark::State& state)
{
    juce::TemporaryFile folder;
    const auto block = noiseBlock();
    TransferRecorder recorder;

    for (auto _ : state)
    {
        state.PauseTiming();
        recorder.start (benchSettings (folder.getFile()));
        for (int i = 0; i < 16; ++i)
            recorder.writeBlock (block, i * blockSize);
        state.ResumeTiming();

        recorder.writeBlock (block, 16 * blockSize);
        recorder.stop();
    }

    recorder.finish();
    folder.getFile().deleteRecursively();
}
BENCHMARK (lastBlockAndStop)->Iterations (50)->Unit (benchmark::kMicrosecond);
