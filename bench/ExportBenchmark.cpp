/*
 * Measures how fast an editing session exports audio, from the export call to the end of its task.
 * The voice and its analysis are made once and shared by all the registered cases. Each iteration
 * builds a new session around them, exports, waits and destroys the session, with the timer paused
 * for the building and the destroying.
 */
#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SceneVoices.h"
#include "support/SungVoice.h"

#include "session/EditingSession.h"
#include "session/ExportTask.h"

#include <benchmark/benchmark.h>

namespace
{
    const GeneratedVoice& benchmarkVoice()
    {
        static const auto voice = generateSungVoice (SceneVoices::vibratoPhrase (1));
        return voice;
    }

    const PitchTrackResult& benchmarkAnalysis()
    {
        // Made on the first call, which comes from the paused set-up in exportVoice, so the
        // analysis does not count as export time.
        static const auto result = PlaybackRenderSession::analyseBuffer (benchmarkVoice().audio, benchmarkVoice().sampleRate);
        return result;
    }

    /** One pitch-shifted voice exported as a stereo 24-bit WAV on the export thread, at the export
        rate of the first argument, with the background track mixed in when the second is 1. The
        counter "x_real_time" is audio seconds exported per second. */
    void exportVoice (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        const double exportRate = static_cast<double> (state.range (0));
        const bool background = state.range (1) != 0;
        const auto& voice = benchmarkVoice();
        const double seconds = voice.numSamples() / voice.sampleRate;
        const juce::TemporaryFile target (".wav");
        double exported = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto session = std::make_unique<EditingSession>();
            PlaybackRenderSession::addAnalysedClip (*session, benchmarkAnalysis(),
                                                    std::make_unique<MemoryAudioReader> (voice.audio, voice.sampleRate), "voice");
            session->renderParameters.setMainPitchShift (3.0);

            if (background)
            {
                // The shared voice is const and the source takes a mutable buffer. Its second
                // argument makes it copy the samples, so it does not depend on this local.
                auto copy = voice.audio;
                const juce::ScopedLock lock (session->renderLockA);
                session->renderParameters.setBackgroundSource (std::make_unique<juce::MemoryAudioSource> (copy, true), 1);
            }
            state.ResumeTiming();

            juce::String error;
            if (! session->exportAudioTo (target.getFile(), "Wav", exportRate, 24, 2, background, false, error))
                state.SkipWithError (error.toRawUTF8());
            // The export runs on its own thread; without this wait only its start would be timed,
            // and the session would be torn down under it.
            session->exportTask->waitUntilFinished();
            exported += seconds;

            state.PauseTiming();
            session.reset();
            state.ResumeTiming();
        }

        state.counters["x_real_time"] = benchmark::Counter (exported, benchmark::Counter::kIsRate);
    }
}

// Wall-clock time is needed because the work happens on the export thread, which the CPU time of
// the calling thread would miss.
BENCHMARK (exportVoice)
    ->ArgNames ({ "rate", "background" })
    ->Args ({ 44100, 0 })
    ->Args ({ 48000, 0 })
    ->Args ({ 96000, 0 })
    ->Args ({ 44100, 1 })
    ->Args ({ 48000, 1 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
