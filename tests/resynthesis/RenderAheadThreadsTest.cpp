#include "session/EditingSession.h"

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

    /** A session that the processing threads serve for its lifetime, as an editor's is served. */
    struct ServedSession
    {
        ServedSession()     { registerProcessingClient (session); }
        ~ServedSession()
        {
            session.renderActive = false;
            unregisterProcessingClient (session);
        }

        EditingSession session;
    };

    /** A session with the given number of clips of the voice from 0, playing from 0. */
    std::unique_ptr<ServedSession> makePlayingSession (int clips, double outputRate)
    {
        auto served = std::make_unique<ServedSession>();
        const auto result = makeResultFromVoice (shortVoice());

        for (int i = 0; i < clips; ++i)
            PlaybackRenderSession::addAnalysedClip (served->session, result, std::make_unique<MemoryAudioReader> (shortVoice().audio, 44100.0), "clip");

        PlaybackRenderSession::startCyclePlayback (served->session, outputRate, 0.3f);   // plays on and on
        return served;
    }
}

TEST (RenderAheadThreads, AudioSideReadsAndSeeksWhileTheProcessingThreadsRender)
{
    GlobalThreadPool::createInstance (4);

    {
        auto served = makePlayingSession (2, 48000.0);
        auto& session = served->session;
        std::atomic<bool> stop { false };
        std::atomic<int64_t> samplesRead { 0 };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> out (2, 512);

            for (int block = 0; block < 400; ++block)
            {
                for (auto& [clipId, state] : session.trackRenderers)
                {
                    if (state->ring.getFill() < 512)
                    {
                        requestProcessing (session);
                        state->readyEvent.wait (2);
                    }

                    const juce::ScopedLock sl (state->lock);
                    const int n = std::min (512, state->ring.getFill());
                    state->ring.read (out, 0, n, true);
                    samplesRead += n;
                }

                if (block % 37 == 5)
                    session.restartTrackPlayback (nullptr, -1, 4800 * (block % 5));   // seeks at once

                if (block % 23 == 7)
                    for (auto& [clipId, state] : session.trackRenderers)   // recorded for the next service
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
            session.outputSampleRate = (round++ % 2 == 0) ? 44100.0 : 48000.0;
            session.updateResamplingRatios();
        }

        audio.join();
        EXPECT_GT (samplesRead.load(), 0);

        for (auto& [clipId, state] : session.trackRenderers)
            EXPECT_LE (state->ring.getFill(), PlaybackRingBuffer::capacity);
    }

    GlobalThreadPool::deleteInstance();
}
