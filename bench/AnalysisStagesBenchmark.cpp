#include "BenchmarkVoices.h"

#include "analysis/ParallelFrameAnalysis.h"
#include "support/FrameAnalysisDriver.h"

#include <chrono>
#include <map>
#include <memory>

// Where the time of one analysis goes: each stage of the one-thread passes over a 60 s voice, and the
// whole analysis with its passes spread over 1, 2, 4 and 8 threads. The stage counters of the
// threaded runs (seconds) are read off the progress reports, which mark where each pass begins and
// ends; the second pass keeps only the band levels there, its spectra come with the first.

namespace
{
    constexpr double seconds = 60.0;
    using Clock = std::chrono::steady_clock;

    const std::vector<float>& voiceAt (double rate)
    {
        static std::map<double, std::vector<float>> cache;
        auto& entry = cache[rate];
        if (entry.empty())
            entry = benchmarkVoice (rate, seconds).channel (0);
        return entry;
    }

    double since (Clock::time_point start)   { return std::chrono::duration<double> (Clock::now() - start).count(); }

    /** Per stage of the one-thread run, in seconds per iteration. */
    void oneThreadStages (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        const auto& signal = voiceAt (rate);
        std::map<std::string, double> total;

        for (auto _ : state)
        {
            PitchTrackAnalysis analysis;
            auto start = Clock::now();
            analysis.analyser = analyseSignal (signal, rate);
            total["1 frames"] += since (start);

            start = Clock::now();
            analyseSpectralFeatures (signal, rate, analysis);
            total["2 spectral"] += since (start);

            start = Clock::now();
            analysis.analyser->classifyFrames (analysis.boundaryFrames);
            total["3 classify"] += since (start);

            start = Clock::now();
            markSignalPeriods (signal, rate, *analysis.analyser);
            total["4 periods"] += since (start);

            start = Clock::now();
            finishPitchTrack (rate, analysis);
            total["5 finish"] += since (start);
            benchmark::DoNotOptimize (analysis.onset.data());
        }

        for (const auto& [name, value] : total)
            state.counters[name] = value / double (state.iterations());

        setRealTime (state, seconds);
    }

    /** A block source over a signal in memory, one per thread. */
    class SignalSource : public PitchTrackThreadJob::BlockSource
    {
    public:
        SignalSource (const std::vector<float>& s, const AnalysisFrameSizes& z)
            : signal (s), sizes (z), block (size_t (z.frameSize)) {}

        const float* readBlock (int64_t position) override
        {
            copyAnalysisBlock (signal, position, sizes.frameSize, sizes.hop, block.data());
            return block.data();
        }

    private:
        const std::vector<float>& signal;
        const AnalysisFrameSizes sizes;
        std::vector<float> block;
    };

    /** The whole analysis on a number of threads; the stage counters come from the progress marks. */
    void threadedAnalysis (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        const int threads = int (state.range (1));
        const auto& signal = voiceAt (rate);
        const auto sizes = AnalysisFrameSizes::forRate (rate);
        const ParallelFrameAnalysis::SourceFactory makeSource = [&] { return std::make_unique<SignalSource> (signal, sizes); };
        std::map<std::string, double> total;

        for (auto _ : state)
        {
            const auto start = Clock::now();
            double secondPass = -1.0, secondPassEnd = 0.0, thirdPass = -1.0, lastReport = 0.0;
            PitchTrackThreadJob::PassControl control;
            control.setProgress = [&] (double p)
            {
                const double now = since (start);
                if (p > 0.7 && secondPass < 0.0)  secondPass = now;
                if (p <= 0.8)                     secondPassEnd = now;
                if (p > 0.8 && thirdPass < 0.0)   thirdPass = now;
                lastReport = now;
            };

            PitchTrackStages stages;
            ParallelFrameAnalysis::analyseSource (makeSource, int64_t (signal.size()), rate, threads, control, stages);
            const double all = since (start);
            total["1 frames"] += secondPass;
            total["2 band levels"] += secondPassEnd - secondPass;
            total["3 novelty+classify"] += thirdPass - secondPassEnd;
            total["4 periods"] += lastReport - thirdPass;
            total["5 finish"] += all - lastReport;
            benchmark::DoNotOptimize (stages.onset.data());
        }

        for (const auto& [name, value] : total)
            state.counters[name] = value / double (state.iterations());

        setRealTime (state, seconds);
    }
}

BENCHMARK (oneThreadStages)->Arg (44100)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK (threadedAnalysis)->Args ({ 44100, 1 })->Args ({ 44100, 2 })->Args ({ 44100, 4 })->Args ({ 44100, 8 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
