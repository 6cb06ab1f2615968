/*
 * Measures how fast a sung phrase renders into the playback ring at several output rates. The
 * voice and its analysis are made once and shared by all runs. Each iteration then builds a fresh
 * session around them with the clock stopped, renders the whole clip with it running, and tears
 * the session down with it stopped again.
 */
#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SceneVoices.h"
#include "support/SungVoice.h"

#include <benchmark/benchmark.h>

namespace
{
    const GeneratedVoice& benchmarkVoice()
    {
        static const auto voice = generateSungVoice (SceneVoices::vibratoPhrase (1));
        return voice;
    }

    // Built on first use and kept, so the analysis is not repeated for each output rate. That
    // first use falls inside the paused part of the loop.
    const PitchTrackResult& benchmarkAnalysis()
    {
        static const auto result = []
        {
            MemoryAudioReader reader (benchmarkVoice().audio, benchmarkVoice().sampleRate);
            PitchTrackResult analysed;
            PlaybackRenderSession::analyse (reader, analysed);
            return analysed;
        }();
        return result;
    }

    /** One mono voice with a pitch change (every frame resynthesised), rendered from start to end
        through the render-ahead into its ring at the output rate, on the calling thread. The
        counter "x_real_time" is audio seconds rendered per second. */
    void renderVoiceAhead (benchmark::State& state)
    {
        const double outputRate = static_cast<double> (state.range (0));
        const auto& voice = benchmarkVoice();
        const double seconds = voice.numSamples() / voice.sampleRate;
        double rendered = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto session = std::make_unique<EditingSession>();
            const auto clipId = PlaybackRenderSession::addAnalysedClip (*session, benchmarkAnalysis(),
                                                                        std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate), "voice");
            session->renderParameters.setMainPitchShift (3.0);
            state.ResumeTiming();

            const auto output = PlaybackRenderSession::renderClip (*session, clipId, outputRate);
            benchmark::DoNotOptimize (output.getReadPointer (0));
            rendered += seconds;

            // Destroying the session is kept out of the measured time, as building it was.
            state.PauseTiming();
            session.reset();
            state.ResumeTiming();
        }

        // As a rate, the sum is divided by the measured time: 20 s of audio rendered in 2 s gives
        // 10.
        state.counters["x_real_time"] = benchmark::Counter (rendered, benchmark::Counter::kIsRate);
    }
}

BENCHMARK (renderVoiceAhead)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond)->UseRealTime();
