#include "resynthesis/ResynthesisEngine.h"

#include "support/SceneVoices.h"
#include "support/SungVoice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    /** One engine resynthesising a sung voice frame by frame at one pitch and formant setting: the
        phase vocoder, the band analysis and the synthesis of each frame, as the renderer runs them. */
    struct Configuration
    {
        double sampleRate;
        int32_t blockSize, hopSize, maxBands;
        bool doubleBlock;
        const char* label;
    };

    constexpr Configuration configurations[] = {
        { 44100.0, 4096, 256, 200, false, "44.1 kHz, 4096 engine" },
        { 96000.0, 4096, 256, 200, true, "96 kHz real time, 4096 engine on double blocks" },
        { 96000.0, 8192, 512, 400, false, "96 kHz offline, 8192 engine" },
    };

    void synthesiseFrames (benchmark::State& state)
    {
        const auto& config = configurations[state.range (0)];
        const float pitchFactor = static_cast<float> (state.range (1)) / 100.0f;

        // Analysis block and hop of the source: the double-block mode reads twice the engine's block.
        const int32_t sourceBlock = config.doubleBlock ? 2 * config.blockSize : config.blockSize;
        const int32_t sourceHop = config.doubleBlock ? 2 * config.hopSize : config.hopSize;
        const float f0 = 220.0f;
        const float fundamentalBin = f0 * static_cast<float> (sourceBlock) / static_cast<float> (config.sampleRate);

        const auto voice = generateSungVoice (SceneVoices::heldNote (57.0f, 1.5, config.sampleRate, 40.0f, 30.0f)).channel (0);
        const int32_t frames = (static_cast<int32_t> (voice.size()) - sourceBlock) / sourceHop;

        ResynthesisEngine engine (config.blockSize, config.hopSize, config.maxBands, fundamentalBin * 0.8f, fundamentalBin * 1.25f);
        std::vector<float> output (static_cast<size_t> (4 * config.blockSize));
        int32_t frame = 0;

        // A frame produces one source hop of output: on double blocks that is two engine hops.
        const int32_t blockLength = sourceHop;
        const float rateFactor = static_cast<float> (config.sampleRate / (config.sampleRate > 60000.0 ? 88200.0 : 44100.0));

        for (auto _ : state)
        {
            const float* block = voice.data() + static_cast<size_t> (frame * sourceHop);
            const float* track = engine.phaseVocoderFrame (block, fundamentalBin, pitchFactor, 1.0f, blockLength, false, config.doubleBlock);
            engine.multiResolutionFrame (block, fundamentalBin, config.doubleBlock);
            engine.synthesiseFrame (output.data(), fundamentalBin * pitchFactor, pitchFactor, 1.0f, blockLength, 1.0f,
                                    false, true, rateFactor, blockLength, track, 0.0f);
            benchmark::DoNotOptimize (output.data());
            frame = (frame + 1) % frames;
        }

        // Real time needs one frame per source hop.
        const double realTimeFrames = config.sampleRate / sourceHop;
        state.counters["frames_per_s"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
        state.counters["realtime_frames_per_s"] = realTimeFrames;
        state.counters["x_realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) / realTimeFrames, benchmark::Counter::kIsRate);
        state.counters["engine_bytes"] = static_cast<double> (engine.getMemoryBytes());
        state.SetLabel (config.label);
    }
}

// Configuration index, pitch factor in percent (100 = unchanged, 150 up, 70 down with the formant model).
BENCHMARK (synthesiseFrames)->ArgsProduct ({ { 0, 1, 2 }, { 100, 150, 70 } })->Unit (benchmark::kMicrosecond);
