#pragma once

#include "support/SceneVoices.h"
#include "support/SungVoice.h"

#include <benchmark/benchmark.h>

// Speeds are reported as "realtime": seconds of audio processed per second, so 100 means a
// recording is analysed a hundred times faster than it plays.

/** Five notes with breath, jitter and a sibilant in the middle, filling the given length. */
inline GeneratedVoice benchmarkVoice (double rate, double seconds)
{
    return generateSungVoice (SceneVoices::breathyPhrase (rate, seconds));
}

inline void setRealTime (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["realtime"] = benchmark::Counter (audioSecondsPerIteration * double (state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
