/*
 * Runs the same pitch analyses first one after another and then on parallel threads, and demands
 * identical results. Each source yields an Outcome, a snapshot with its own vectors that can be
 * compared after the analyser is gone. The sequential outcomes are the reference for both parallel
 * rounds.
 */
#include "analysis/PitchFrameAnalyser.h"

#include "support/FrameAnalysisDriver.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    struct Outcome
    {
        std::vector<float> peaks, probabilities;
        std::vector<std::vector<LagMinimum>> minima;
        std::vector<bool> voiced, silent;
        std::vector<float> lags, pitch, onset;
        std::vector<int32_t> noteBoundaries;

        // Floats are compared without a tolerance, so even a rounding difference between two runs
        // counts as a mismatch.
        bool operator== (const Outcome& o) const
        {
            return peaks == o.peaks && probabilities == o.probabilities && minima == o.minima && voiced == o.voiced
                && silent == o.silent && lags == o.lags && pitch == o.pitch && onset == o.onset
                && noteBoundaries == o.noteBoundaries;
        }
    };

    Outcome analyse (const std::vector<float>& signal, double rate)
    {
        const auto analysis = analysePitchTrack (signal, rate);
        const auto& analyser = *analysis.analyser;
        // The values must follow the member order of Outcome: several members share a type, so a
        // swap would still compile.
        return { analyser.getFramePeaks(), analyser.getVoicingProbabilities(), analyser.getLagMinima(),
                 analysis.track.voiced, analyser.getSilentFlags(), analyser.getLagCurve(),
                 analysis.track.pitchCurve, analysis.onset, analysis.noteBoundaries };
    }
}

// Analysis jobs of different sources run side by side on the pool; each owns its analyser, filter
// and spectral analyser, and transforms of the same size share only their read-only plans.
TEST (FrameAnalysisThreads, ParallelAnalysesMatchSequentialOnes)
{
    const double rates[] { 44100.0, 48000.0, 96000.0, 44100.0 };
    std::vector<std::vector<float>> signals;

    for (size_t i = 0; i < std::size (rates); ++i)
    {
        auto settings = SungVoiceSettings::melody ({ 55.0f + 3.0f * float (i), 60.0f }, 0.25, 0.1, rates[i]);
        settings.seed = uint32_t (i + 1);
        settings.breathSnrDb = 25.0f;
        signals.push_back (generateSungVoice (settings).channel (0));
    }

    // parallel gets its full size before any thread starts. Each thread writes only its own
    // element, so no lock is needed and nothing reallocates.
    std::vector<Outcome> sequential, parallel (signals.size());
    for (size_t i = 0; i < signals.size(); ++i)
        sequential.push_back (analyse (signals[i], rates[i]));

    for (int round = 0; round < 2; ++round)
    {
        std::vector<std::thread> threads;
        // i is captured by value because the loop moves on while the threads run.
        for (size_t i = 0; i < signals.size(); ++i)
            threads.emplace_back ([&, i] { parallel[i] = analyse (signals[i], rates[i]); });

        for (auto& t : threads)
            t.join();

        for (size_t i = 0; i < signals.size(); ++i)
            EXPECT_TRUE (parallel[i] == sequential[i]) << "source " << i << " round " << round;
    }
}
