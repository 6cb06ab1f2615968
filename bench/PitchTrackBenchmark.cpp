#include "analysis/LagTracking.h"
#include "analysis/NoteBoundaries.h"
#include "analysis/OnsetCurves.h"
#include "analysis/PitchTrack.h"

#include "support/FrameAnalysisDriver.h"

#include "BenchmarkVoices.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

// The stages after the first pass, each over a whole recording, so that they can be set against
// the frame analysis (FrameAnalysisBenchmark).

namespace
{
    constexpr double seconds = 10.0;

    struct Recording
    {
        explicit Recording (double rate)
            : signal (benchmarkVoice (rate, seconds).channel (0)), analysis (analysePitchTrack (signal, rate))
        {
        }

        std::vector<float> signal;
        PitchTrackAnalysis analysis;
    };

    /** One fully analysed recording per rate, shared by the benchmarks. */
    const Recording& recording (double rate)
    {
        static std::map<double, std::unique_ptr<Recording>> cache;
        auto& entry = cache[rate];
        if (entry == nullptr)
            entry = std::make_unique<Recording> (rate);
        return *entry;
    }

    /** The second pass: spectra and band levels of every hop, then the novelty and level curves. */
    void spectralFeatures (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        const auto& r = recording (rate);

        for (auto _ : state)
        {
            PitchTrackAnalysis analysis;
            analyseSpectralFeatures (r.signal, rate, analysis);
            benchmark::DoNotOptimize (analysis.novelty.data());
        }

        setRealTime (state, seconds);
    }

    /** Candidate and continuity scores, links, chains, claims, fills and spikes. */
    void lagTracking (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        const auto& a = *recording (rate).analysis.analyser;

        for (auto _ : state)
        {
            auto boundaries = recording (rate).analysis.boundaryFrames;
            const auto lags = trackLags (a.getLagMinima(), a.getCandidateFeatures(), a.getVoicedFlags(),
                                         a.getFrameCount(), a.getSizes(), boundaries);
            benchmark::DoNotOptimize (lags.data());
        }

        setRealTime (state, seconds);
    }

    /** The third pass: the low-pass filter again and the period marks of every hop. */
    void periodMarks (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        const auto& a = *recording (rate).analysis.analyser;
        PitchFrameAnalyser analyser (a.getSizes());

        for (auto _ : state)
        {
            analyser.setLagCurve (a.getLagCurve());
            markSignalPeriods (recording (rate).signal, rate, analyser);
            benchmark::DoNotOptimize (analyser.getPeriodMarks().data());
        }

        setRealTime (state, seconds);
    }

    /** Pitch track, variation curves, onset curve and note boundaries. */
    void finalStages (benchmark::State& state)
    {
        const double rate = double (state.range (0));
        const auto& r = recording (rate).analysis;
        const auto& a = *r.analyser;

        for (auto _ : state)
        {
            auto voiced = a.getVoicedFlags();
            const auto track = buildPitchTrackFromPeriods (a.getSizes().frameSize, rate, a.getLagCurve(), a.getPeriodMarks(),
                                                           a.getVoicingProbabilities(), voiced);
            const auto onset = computeOnsetCurve (r.novelty, r.level, pitchVariationCurve (track.pitchCurve),
                                                  envelopeFeatureCurve (a.getFramePeaks()), track.voiced,
                                                  a.getFramePeaksAbs());
            const auto boundaries = pickNoteBoundaries (onset, a.getFramePeaks(), track.voiced, a.getSilentFlags(),
                                                        int32_t (track.pitchCurve.size()));
            benchmark::DoNotOptimize (boundaries.data());
        }

        setRealTime (state, seconds);
    }
}

BENCHMARK (spectralFeatures)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (lagTracking)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (periodMarks)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (finalStages)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);
