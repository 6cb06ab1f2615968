#include "analysis/GlobalThreadPool.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"

#include "support/SceneVoices.h"
#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <benchmark/benchmark.h>

namespace
{
    /** One track rendered block by block as the render-ahead renders it, every frame resynthesised
        (a main pitch shift), on the process-wide pool: the second channel of a stereo source and
        each harmony voice run as pool jobs while the calling thread renders the main voice. */
    void renderTrack (benchmark::State& state)
    {
        const bool secondChannel = state.range (0) != 0;
        const auto voiceCount = static_cast<size_t> (state.range (1));

        GlobalThreadPool::createInstance();

        const auto voice = generateSungVoice (SceneVoices::vibratoPhrase (2));

        {
            TrackRenderFixture fixture (voice, secondChannel);
            fixture.session.renderParameters.setMainPitchShift (0.5);

            const float pitches[] = { 4.0f, 7.0f, -5.0f, 12.0f };
            std::vector<VoiceSettings> voices (voiceCount);
            for (size_t i = 0; i < voiceCount; ++i)
            {
                voices[i].pitch = pitches[i % 4];
                voices[i].pan = i % 2 == 0 ? -40.0f : 40.0f;
            }

            fixture.setVoices (voices);
            fixture.setHarmonyRanges ({ { 0.0f, 1000.0f } });

            int64_t samples = 0;

            for (auto _ : state)
            {
                if (fixture.state().position >= fixture.state().endSample)
                    fixture.seek (0);

                samples += fixture.renderBlock();
            }

            state.counters["x_realtime"] = benchmark::Counter (static_cast<double> (samples) / voice.sampleRate,
                                                               benchmark::Counter::kIsRate);
            state.SetLabel (std::string (secondChannel ? "stereo, " : "mono, ") + std::to_string (voiceCount) + " harmony voices");
        }

        GlobalThreadPool::deleteInstance();
    }

    /** A render job that does nothing but count itself done, as the harmony jobs do. */
    struct EmptyRenderJob : public GlobalThreadPoolJob
    {
        explicit EmptyRenderJob (EditingSession& sessionToSignal) : session (sessionToSignal) {}

        JobStatus runJob() override
        {
            session.renderResources->signalRenderJobDone();
            return jobHasFinished;
        }

        EditingSession& session;
    };

    /** What forking and joining costs without any synthesis: three jobs per frame on a pool of the
        given worker count (the process-wide pool has one per processor). */
    void forkAndJoinEmptyJobs (benchmark::State& state)
    {
        GlobalThreadPool pool (static_cast<int> (state.range (0)));
        EditingSession session;
        constexpr int jobs = 3;

        for (auto _ : state)
        {
            {
                const juce::ScopedLock lock (session.renderResources->renderJobLock);
                session.renderResources->renderJobsDone = 0;
                session.renderResources->renderJobsExpected = jobs;
            }

            for (int i = 0; i < jobs; ++i)
                pool.addJob (std::make_unique<EmptyRenderJob> (session), false);

            session.renderResources->harmonyJobsEvent.wait (-1);
        }

        state.SetLabel (std::to_string (pool.getNumWorkerThreads()) + " workers");
    }
}

// Second channel (0 or 1), harmony voices. The main case is one track with both.
BENCHMARK (renderTrack)->Args ({ 1, 3 })->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 3 })->Unit (benchmark::kMicrosecond)->UseRealTime();

// Workers of the pool: a few, and one per processor of this machine.
BENCHMARK (forkAndJoinEmptyJobs)->Arg (4)->Arg (juce::SystemStats::getNumCpus())->Unit (benchmark::kMicrosecond)->UseRealTime();
