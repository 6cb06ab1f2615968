#include "analysis/BlockReader.h"

#include "support/MemoryAudioReader.h"

#include <benchmark/benchmark.h>

namespace
{
    /** Reads a whole 16-bit stereo WAV hop by hop, as one pass of an analysis does; the rate
        counter is the multiple of real time. */
    void sequentialBlocks (benchmark::State& state)
    {
        const double sourceRate = (double) state.range (0);
        const double targetRate = 44100.0, seconds = 10.0;
        const auto wav = makeWavFile (makeRandomAudio (2, (int) (sourceRate * seconds), 11), sourceRate, 16);
        juce::AudioBuffer<float> block (3, 4096);

        for (auto _ : state)
        {
            BlockReader reader (4096, 256, targetRate);
            reader.setSource (makeWavReader (wav));
            reader.prepare();
            const int length = reader.getLengthAtTargetRate();

            for (int position = 0; position < length; position += 256)
                reader.readBlock (block, position);

            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        state.counters["xRealTime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
        state.SetLabel (sourceRate == targetRate ? "direct" : "resampled");
    }
}

BENCHMARK (sequentialBlocks)->Arg (44100)->Arg (48000)->Unit (benchmark::kMillisecond);
