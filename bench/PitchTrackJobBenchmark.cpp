#include "BenchmarkVoices.h"

#include "analysis/PitchTrackThreadJob.h"
#include "support/MemoryAudioReader.h"

// The whole analysis job over a reader, as the pool runs it: one source on one worker.
static void BM_PitchTrackJob (benchmark::State& state)
{
    const double rate = double (state.range (0));
    const double seconds = double (state.range (1));
    const auto voice = benchmarkVoice (rate, seconds);
    MemoryAudioReader reader (voice.audio, rate);

    PitchTrackResult request;
    request.reader = &reader;
    request.sourceId = "benchmark";

    for (auto _ : state)
    {
        PitchTrackThreadJob job (nullptr, request);
        job.runJob();
        benchmark::DoNotOptimize (job.getResult().pitchCurve.data());
    }

    setRealTime (state, seconds);
}
BENCHMARK (BM_PitchTrackJob)->Args ({ 44100, 60 })->Args ({ 96000, 10 })->Unit (benchmark::kMillisecond)->UseRealTime();
