// The editors' lending of the shared preview engines while the audio side reads and while an
// editor goes; the preview's own rendering is in tests/resynthesis/PreviewRenderingTest.cpp.

#include "analysis/GlobalThreadPool.h"
#include "model/SourceData.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/PreviewRendering.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"

#include "resynthesis/PreviewRequest.h"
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
        // Returns in either case without saying which, so callers check isThreadRunning()
        // afterwards. Without the second condition, a preview that ended early would keep this
        // spinning for ever.
        while (preview.getFramesRendered() < frames && preview.isThreadRunning())
            std::this_thread::yield();
    }

    /** The editor's audio side: takes what the preview ring holds, block by block, under its lock. */
    struct PreviewReader
    {
        // Holds a reference, so the thread in run() must be joined before the session's editor is
        // destroyed.
        explicit PreviewReader (EditingSession& sessionToRead) : session (sessionToRead) {}

        void run()
        {
            juce::AudioBuffer<float> block (2, 512);

            while (! done)
            {
                int32_t taken = 0;
                {
                    // The fill is measured and taken under one lock, so the ring cannot change
                    // between the two. With 700 samples waiting, one pass takes 512 and the next
                    // takes 188 if nothing was added.
                    const juce::ScopedLock lock (session.previewRingLock);
                    taken = std::min (block.getNumSamples(), session.previewRing->getFill());

                    if (taken > 0)
                        session.previewRing->read (block, 0, taken, true);
                }

                if (taken == 0)
                {
                    // Waits after the lock is released, so the ring can be filled meanwhile. The
                    // timeout lets the loop look at done again even if no signal comes.
                    session.previewRingReady.wait (2);
                    continue;
                }

                samplesRead += taken;

                for (int c = 0; c < 2; ++c)
                {
                    const auto peak = block.getMagnitude (c, 0, taken);
                    // Once false it stays false, so a single bad block fails the test at the end.
                    sound = sound && std::isfinite (peak) && peak < 10.0f;
                }
            }
        }

        EditingSession& session;
        std::atomic<bool> done { false };
        std::atomic<int64_t> samplesRead { 0 };
        // Not atomic: the reader thread alone writes it, and the test reads it after the join.
        bool sound = true;
    };
}

TEST (PreviewRenderingThreads, StartAndStopWhileTheAudioSideReads)
{
    GlobalThreadPool::createInstance (2);
    MainComponentManager::create();

    const auto voice = generateSungVoice (SceneVoices::twoNoteTake (0.3, 2));
    {
        MainComponent editor;
        TrackRenderFixture fixture (editor.getSession(), voice, true);
        auto& preview = *editor.getSession().previewRendering;
        PreviewReader reader (editor.getSession());
        // One reader runs through all rounds, so starts and stops happen while it is polling the
        // ring.
        std::thread audio ([&reader] { reader.run(); });

        for (int round = 0; round < 12; ++round)
        {
            // Moves the request along the voice and varies its length. Round 0 asks for 10 to 10,
            // round 5 for 45 to 47.
            const int32_t first = 10 + 7 * round;
            ASSERT_TRUE (MainComponentManager::runWithSharedEngines (preview, previewRequestFor (fixture, first, first + round % 3)));
            // The awaited count cycles through 9, 10, 11 and 12, so the stops do not always come
            // at the same point.
            waitForFrames (preview, 9 + round % 4);
            EXPECT_TRUE (preview.isThreadRunning());

            // The message side edits the previewed frames meanwhile.
            fixture.source().level.set (size_t (first), fixture.source().level[size_t (first)] * 1.5f);

            editor.resetTransientState();
            EXPECT_FALSE (preview.isThreadRunning());
            EXPECT_FALSE (preview.hasEngines());
            EXPECT_FALSE (MainComponentManager::areSharedEnginesBusy());
        }

        // The order matters: the flag ends the loop, the join makes the results readable, and only
        // then may the editor go at the end of the block.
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
        auto editor = std::make_unique<MainComponent>();
        auto fixture = std::make_unique<TrackRenderFixture> (editor->getSession(), voice, true);
        auto& preview = *editor->getSession().previewRendering;
        // No reader takes from the ring in this test, so nothing on the audio side helps the
        // preview to finish or stop.
        ASSERT_TRUE (MainComponentManager::runWithSharedEngines (preview, previewRequestFor (*fixture, 12, 20)));

        // Still rendering towards the ring's minimum, or already waiting for the audio side.
        waitForFrames (preview, 2 + 3 * round);
        // Without a running thread, the destruction below would not test what it is meant to.
        ASSERT_TRUE (preview.isThreadRunning());

        // The fixture was built on the editor's session, so it goes first, with the preview still
        // running. The preview reference dangles once the editor is gone, so the checks after that
        // ask the manager.
        fixture.reset();
        editor.reset();
        EXPECT_FALSE (MainComponentManager::areSharedEnginesBusy());
        EXPECT_TRUE (MainComponentManager::getInstance()->editors.empty());
    }

    MainComponentManager::destroy();
    GlobalThreadPool::deleteInstance();
}
