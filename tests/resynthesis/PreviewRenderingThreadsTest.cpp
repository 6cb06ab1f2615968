/*
 * Runs the preview on its own thread with the engines that all editors share, and checks that
 * stopping it or destroying its editor ends the thread and frees those engines. In the first test
 * a second thread empties the ring meanwhile, as playback would. The thread pool and the manager
 * are created before any editor and taken down after the last one is gone. That order has to be
 * kept, as does joining the reading thread before its editor goes.
 */
#include "analysis/GlobalThreadPool.h"
#include "model/SourceData.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/PreviewRendering.h"
#include "ui/editor/MainComponentManager.h"

#include "PreviewRequest.h"
#include "support/SceneVoices.h"
#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
    /** Waits, without sleeping, until the preview has rendered the frames or its thread ended. */
    void waitForFrames (PreviewRendering& preview, int32_t frames)
    {
        // The second condition ends the wait if the thread stops early. On the frame count alone
        // the test would hang.
        while (preview.getFramesRendered() < frames && preview.isThreadRunning())
            std::this_thread::yield();
    }

    /** The editor's audio side: takes what the preview ring holds, block by block, under its lock. */
    struct PreviewReader
    {
        explicit PreviewReader (MainComponent& editorToRead) : editor (editorToRead) {}

        void run()
        {
            juce::AudioBuffer<float> block (2, 512);

            while (! done)
            {
                int32_t taken = 0;
                {
                    // The fill is checked and the samples are read under one hold of the lock, so
                    // the count can't change in between. The lock is released before the wait
                    // below, or the preview could not write.
                    const juce::ScopedLock lock (editor.getSession().previewRingLock);
                    taken = std::min (block.getNumSamples(), editor.getSession().previewRing->getFill());

                    if (taken > 0)
                        editor.getSession().previewRing->read (block, 0, taken, true);
                }

                if (taken == 0)
                {
                    // The time limit of 2 ms brings the loop back to check the done flag even when
                    // no more sound arrives.
                    editor.getSession().previewRingReady.wait (2);
                    continue;
                }

                samplesRead += taken;

                for (int c = 0; c < 2; ++c)
                {
                    const auto peak = block.getMagnitude (c, 0, taken);
                    sound = sound && std::isfinite (peak) && peak < 10.0f;
                }
            }
        }

        MainComponent& editor;
        std::atomic<bool> done { false };
        std::atomic<int64_t> samplesRead { 0 };
        // A plain bool is enough: the reading thread alone changes it, and the test looks at it
        // after joining that thread.
        bool sound = true;
    };
}

TEST (PreviewRenderingThreads, StartAndStopWhileTheAudioSideReads)
{
    GlobalThreadPool::createInstance (2);
    MainComponentManager::create();

    const auto voice = generateSungVoice (SceneVoices::twoNoteTake (0.3, 2));
    {
        TrackRenderFixture fixture (voice, true);
        auto& editor = fixture.editor;
        auto& preview = *editor.getSession().previewRendering;
        PreviewReader reader (editor);
        std::thread audio ([&reader] { reader.run(); });

        for (int round = 0; round < 12; ++round)
        {
            // The rounds start 7 frames apart, from 10 to 87, with loops of one, two or three
            // frames. Waiting for 9 to 12 frames takes the preview past its silent first frames.
            const int32_t first = 10 + 7 * round;
            ASSERT_TRUE (MainComponentManager::runWithSharedEngines (preview, previewRequestFor (fixture, first, first + round % 3)));
            waitForFrames (preview, 9 + round % 4);
            EXPECT_TRUE (preview.isThreadRunning());

            // The message side edits the previewed frames meanwhile.
            fixture.source().level.set (size_t (first), fixture.source().level[size_t (first)] * 1.5f);

            // This must have ended the thread and given the engines back by the time it returns,
            // since the next round asks for the same engines at once.
            editor.resetTransientState();
            EXPECT_FALSE (preview.isThreadRunning());
            EXPECT_FALSE (preview.hasEngines());
            EXPECT_FALSE (MainComponentManager::areSharedEnginesBusy());
        }

        // The flag is set before the join, which would otherwise wait forever.
        reader.done = true;
        audio.join();
        EXPECT_TRUE (reader.sound);
        EXPECT_GT (reader.samplesRead.load(), 0);
    }

    MainComponentManager::destroy();
    GlobalThreadPool::deleteInstance();
}

TEST (PreviewRenderingThreads, EditorDestroyedWhileAPreviewRuns)
{
    GlobalThreadPool::createInstance (2);
    MainComponentManager::create();

    auto settings = SungVoiceSettings::melody ({ 60.0f }, 0.4, 0.0, 44100.0);
    settings.numChannels = 2;
    const auto voice = generateSungVoice (settings);

    for (int round = 0; round < 3; ++round)
    {
        auto fixture = std::make_unique<TrackRenderFixture> (voice, true);
        auto& preview = *fixture->editor.getSession().previewRendering;
        ASSERT_TRUE (MainComponentManager::runWithSharedEngines (preview, previewRequestFor (*fixture, 12, 20)));

        // Still rendering towards the ring's minimum, or already waiting for the audio side.
        waitForFrames (preview, 2 + 3 * round);
        ASSERT_TRUE (preview.isThreadRunning());

        // The preview goes with its editor while its thread still runs. The reference to it is
        // dangling from here on, so the checks below ask the manager.
        fixture.reset();
        EXPECT_FALSE (MainComponentManager::areSharedEnginesBusy());
        EXPECT_TRUE (MainComponentManager::getInstance()->editors.empty());
    }

    MainComponentManager::destroy();
    GlobalThreadPool::deleteInstance();
}
