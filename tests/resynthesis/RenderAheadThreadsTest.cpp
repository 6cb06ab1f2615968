#include "ui/editor/MainComponent.h"

#include "analysis/GlobalThreadPool.h"
#include "resynthesis/TrackRenderState.h"
#include "support/AnalysisResultFixtures.h"
#include "support/MemoryAudioReader.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    const GeneratedVoice& shortVoice()
    {
        static const auto voice = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 60.0f }, 0.2, 0.0, 44100.0));
        return voice;
    }

    /** An editor with the given number of clips of the voice from 0, playing from 0. */
    std::unique_ptr<MainComponent> makePlayingEditor (int clips, double outputRate)
    {
        auto editor = std::make_unique<MainComponent>();
        const auto result = makeResultFromVoice (shortVoice());

        for (int i = 0; i < clips; ++i)
            PlaybackRenderSession::addAnalysedClip (*editor, result, std::make_unique<MemoryAudioReader> (shortVoice().audio, 44100.0), "clip");

        editor->getSession().outputSampleRate = outputRate;
        editor->getSession().cycleEnabled = true;
        editor->timeBar.setCycle (0.0f, 0.3f, true);   // plays on and on
        editor->getSession().updateResamplingRatios();
        editor->getSession().assignResynthesisEngines();
        editor->getSession().seekTracks (nullptr, -1, 0, true, false, false);
        editor->getSession().renderActive = true;
        requestProcessing (editor->getSession());
        return editor;
    }
}

TEST (RenderAheadThreads, AudioSideReadsAndSeeksWhileTheProcessingThreadsRender)
{
    GlobalThreadPool::createInstance (4);

    {
        auto editor = makePlayingEditor (2, 48000.0);
        std::atomic<bool> stop { false };
        std::atomic<int64_t> samplesRead { 0 };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> out (2, 512);

            for (int block = 0; block < 400; ++block)
            {
                for (auto& [clipId, state] : editor->getSession().trackRenderers)
                {
                    if (state->ring.getFill() < 512)
                    {
                        requestProcessing (editor->getSession());
                        state->readyEvent.wait (2);
                    }

                    const juce::ScopedLock sl (state->lock);
                    const int n = std::min (512, state->ring.getFill());
                    state->ring.read (out, 0, n, true);
                    samplesRead += n;
                }

                if (block % 37 == 5)
                    editor->getSession().restartTrackPlayback (nullptr, -1, 4800 * (block % 5));   // seeks at once

                if (block % 23 == 7)
                    for (auto& [clipId, state] : editor->getSession().trackRenderers)   // recorded for the next service
                        state->requestSeek ({ nullptr, clipId, 9600, true, true, false });
            }

            stop = true;
        });

        // The message thread meanwhile changes the output rate (the standalone program restarts the
        // rings under the render lock). Each change empties the rings, so the next waits until the
        // audio side has read again; otherwise a loaded machine could keep them empty throughout.
        int64_t readAtLastChange = -1;

        for (int round = 0; ! stop.load();)
        {
            if (samplesRead.load() == readAtLastChange)
            {
                juce::Thread::yield();
                continue;
            }

            readAtLastChange = samplesRead.load();
            editor->getSession().outputSampleRate = (round++ % 2 == 0) ? 44100.0 : 48000.0;
            editor->getSession().updateResamplingRatios();
        }

        audio.join();
        EXPECT_GT (samplesRead.load(), 0);

        for (auto& [clipId, state] : editor->getSession().trackRenderers)
            EXPECT_LE (state->ring.getFill(), PlaybackRingBuffer::capacity);
    }

    GlobalThreadPool::deleteInstance();
}

TEST (RenderAheadThreads, EditorRemovedWhileItsTrackRenders)
{
    GlobalThreadPool::createInstance (4);
    auto survivor = makePlayingEditor (1, 44100.0);

    for (int round = 0; round < 6; ++round)
    {
        auto editor = makePlayingEditor (2, round % 2 == 0 ? 44100.0 : 96000.0);
        auto& state = *editor->getSession().trackRenderers.begin()->second;
        std::atomic<bool> stop { false };

        // The audio side keeps the rings draining, so the processing threads keep rendering.
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> out (2, 256);

            while (! stop.load())
                for (auto* e : { editor.get(), survivor.get() })
                    for (auto& [clipId, s] : e->getSession().trackRenderers)
                    {
                        s->readyEvent.wait (2);
                        const juce::ScopedLock sl (s->lock);
                        s->ring.read (out, 0, std::min (256, s->ring.getFill()), true);
                    }
        });

        // Wait until it has rendered something, then take it away mid-playback.
        for (;;)
        {
            {
                const juce::ScopedLock sl (state.lock);
                if (state.ringPosition > 0)
                    break;
            }
            requestProcessing (editor->getSession());
            state.readyEvent.wait (2);
        }

        stop = true;
        audio.join();
        editor.reset();
    }

    EXPECT_TRUE (survivor->getSession().renderActive.load());
    survivor.reset();
    GlobalThreadPool::deleteInstance();
}
