// The editor's teardown while the processing threads render its tracks; the session's own
// render-ahead under the threads is in tests/resynthesis/RenderAheadThreadsTest.cpp.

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
        auto& session = editor->getSession();
        const auto result = makeResultFromVoice (shortVoice());

        for (int i = 0; i < clips; ++i)
            PlaybackRenderSession::addAnalysedClip (session, result, std::make_unique<MemoryAudioReader> (shortVoice().audio, 44100.0), "clip");

        editor->getTimeBar().setCycle (0.0f, 0.3f, true);   // plays on and on
        PlaybackRenderSession::startCyclePlayback (session, outputRate, 0.3f);
        return editor;
    }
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
                for (auto* e : { &editor->getSession(), &survivor->getSession() })
                    for (auto& [clipId, s] : e->trackRenderers)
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
