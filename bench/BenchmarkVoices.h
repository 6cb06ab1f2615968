#pragma once

#include "support/SungVoice.h"

#include <benchmark/benchmark.h>

// Speeds are reported as "realtime": seconds of audio processed per second, so 100 means a
// recording is analysed a hundred times faster than it plays.

/** Five notes with breath, jitter and a sibilant in the middle, filling the given length. */
inline GeneratedVoice benchmarkVoice (double rate, double seconds)
{
    auto settings = SungVoiceSettings::melody ({ 57.0f, 60.0f, 64.0f, 62.0f, 55.0f }, seconds / 5.0 - 0.1, 0.1, rate);
    settings.breathSnrDb = 30.0f;
    settings.jitter = 0.003f;
    settings.sibilants.push_back ({ seconds * 0.5, 0.08, -24.0f });
    settings.length = seconds;
    return generateSungVoice (settings);
}

inline void setRealTime (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["realtime"] = benchmark::Counter (audioSecondsPerIteration * double (state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
