#include "support/TemporaryHome.h"

#include "plugin/PluginBase.h"
#include "plugin/PluginProcessor.h"
#include "resynthesis/TrackRenderState.h"
#include "session/EditingSession.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    constexpr double rate = 44100.0;

    class PlayingHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override   { return info; }
        PositionInfo info;
    };

    /** Fills the ring of every track with what the next blocks read, from the position on. */
    void refill (EditingSession& session, int32_t position, int32_t count)
    {
        juce::AudioBuffer<float> samples (2, count);
        samples.clear();
        samples.setSample (0, 0, 0.5f);

        for (auto& [clipId, state] : session.trackRenderers)
        {
            const juce::ScopedLock sl (state->lock);
            state->ring.clear();
            state->ring.write (samples, 0, count, position);
            state->ringPosition = position + count;
        }
    }

    /** The block callback of a plain instance playing inside a processing region, every track
        rendered ahead already: what the audio thread itself costs per block, rings copied out
        and nothing waited for. The renderers are held off so that only the callback runs. The
        counter "x_real_time" is audio seconds played per second. */
    void processBlockWithTracks (benchmark::State& state)
    {
        const auto tracks = static_cast<int32_t> (state.range (0));
        const auto blockSize = static_cast<int> (state.range (1));
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const TemporaryHome home;

        PluginProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        processor.createPluginBaseIfNeeded();
        processor.setNonRealtime (true);
        PlayingHead head;
        head.info.setIsPlaying (true);
        processor.setPlayHead (&head);

        auto& session = processor.getPluginBase()->getSession();
        session.setProcessingRegions ({ 0.0f, 100000.0f });

        for (int32_t clipId = 0; clipId < tracks; ++clipId)
        {
            auto track = std::make_unique<TrackRenderState>();
            track->setRangeSeconds (0.0, 100000.0, 0.0, 100000.0, 0.0);
            track->position = track->endSample;   // rendered to its end: the reader never waits
            track->active = true;
            const ScopedRenderLocks locks (&session);
            session.trackRenderers[clipId] = std::move (track);
        }

        const juce::ScopedLock holdRenderers (session.renderLockA);
        const int32_t ringBlocks = (PlaybackRingBuffer::capacity - blockSize) / blockSize;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int64_t position = 0;
        int32_t left = 0;

        for (auto _ : state)
        {
            if (left == 0)
            {
                state.PauseTiming();
                refill (session, static_cast<int32_t> (position), ringBlocks * blockSize);
                left = ringBlocks;
                state.ResumeTiming();
            }

            head.info.setTimeInSamples (position);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            position += blockSize;
            --left;
        }

        processor.setPlayHead (nullptr);
        state.counters["x_real_time"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / rate,
                                                            benchmark::Counter::kIsRate);
    }
}

BENCHMARK (processBlockWithTracks)
    ->ArgsProduct ({ { 1, 8, 32 }, { 64, 512, 2048 } })
    ->ArgNames ({ "tracks", "block" })
    ->Unit (benchmark::kMicrosecond);
