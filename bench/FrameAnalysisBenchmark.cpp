#include "analysis/FftLowPassFilter.h"
#include "analysis/PitchFrameAnalyser.h"

#include "support/FrameAnalysisDriver.h"

#include "BenchmarkVoices.h"

#include <benchmark/benchmark.h>

#include <set>
#include <vector>

namespace
{
    /** One hop: a block pushed through the low-pass filter and its output read back. */
    void lowPassOneHop (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        const auto sizes = AnalysisFrameSizes::forRate (rate);
        const auto signal = benchmarkVoice (rate, 2.0).channel (0);
        FftLowPassFilter filter (1200.0f / float (rate), sizes.frameSize, sizes.hop);
        std::vector<float> block (size_t (sizes.frameSize)), out (block.size());
        copyAnalysisBlock (signal, int64_t (rate), sizes.frameSize, sizes.hop, block.data());

        for (auto _ : state)
        {
            filter.pushBlock (block.data());
            filter.readOutput (out.data());
            benchmark::DoNotOptimize (out.data());
        }

        setRealTime (state, sizes.hop / rate);
    }

    /** One hop of the frame analysis, on voiced blocks. */
    void analyseOneFrame (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        const auto sizes = AnalysisFrameSizes::forRate (rate);
        const auto signal = benchmarkVoice (rate, 2.0).channel (0);
        std::vector<float> raw (size_t (sizes.frameSize));
        copyAnalysisBlock (signal, int64_t (0.3 * rate), sizes.frameSize, sizes.hop, raw.data());

        auto analyser = std::make_unique<PitchFrameAnalyser> (sizes);
        int frames = 0;

        for (auto _ : state)
        {
            // Keep the per-frame vectors from growing without bound over millions of iterations.
            if (++frames == 100000)
            {
                state.PauseTiming();
                analyser = std::make_unique<PitchFrameAnalyser> (sizes);
                frames = 0;
                state.ResumeTiming();
            }

            analyser->analyseFrame (raw.data(), raw.data());
        }

        setRealTime (state, sizes.hop / rate);
    }

    /** The first pass over a whole recording: filter and frame analysis of every hop. */
    void analyseRecording (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        constexpr double seconds = 10.0;
        const auto signal = benchmarkVoice (rate, seconds).channel (0);

        for (auto _ : state)
            benchmark::DoNotOptimize (analyseSignal (signal, rate));

        setRealTime (state, seconds);
    }

    /** Classification and lag tracking of an analysed recording. */
    void classifyRecording (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        constexpr double seconds = 10.0;
        const auto analyser = analyseSignal (benchmarkVoice (rate, seconds).channel (0), rate);

        // Classifying again redoes the same work (only the zero-crossing rates are smoothed once more).
        std::set<int32_t> boundaryFrames;

        for (auto _ : state)
        {
            analyser->classifyFrames (boundaryFrames);
            benchmark::DoNotOptimize (analyser->getUnvoicedSegments().data());
        }

        setRealTime (state, seconds);
    }
}

BENCHMARK (lowPassOneHop)->Arg (44100)->Arg (96000);
BENCHMARK (analyseOneFrame)->Arg (44100)->Arg (96000);
BENCHMARK (analyseRecording)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (classifyRecording)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);
