/*
 * Destroys editors while other threads still work for them and checks that they leave the shared
 * registries before their own objects are freed. An observer is told of each teardown step and
 * notes the state at that moment, because afterwards there is no editor left to ask. One test has
 * processing threads render tracks while a further thread reads the rings and posts repaints; the
 * other stops an analysis in the middle of its reading. Both create the process-wide pool, pitch
 * track task and editor manager before the first editor, and these outlive the editors.
 */
#include "analysis/GlobalThreadPool.h"
#include "analysis/PitchTrackTask.h"
#include "analysis/ProcessingThreadGroup.h"
#include "model/ProjectIdentifier.h"
#include "resynthesis/TrackRenderState.h"
#include "support/AnalysisResultFixtures.h"
#include "support/MemoryAudioReader.h"
#include "support/MessageLoopWaits.h"
#include "support/PlaybackRenderSession.h"
#include "support/SungVoice.h"
#include "ui/editor/EditorTeardownObserver.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    using Step = EditorTeardownObserver::Step;

    // Generated on first use and then kept, so the editors and rounds share one voice instead of
    // synthesising it again.
    const GeneratedVoice& shortVoice()
    {
        static const auto voice = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 62.0f }, 0.2, 0.0, 44100.0));
        return voice;
    }

    /** Records the steps and, at each one, what the registries still hold of the editor. */
    class OrderObserver : public EditorTeardownObserver
    {
    public:
        // Plain values copied during the callback, so they can be compared after the editor is
        // gone.
        struct Seen { Step step; bool inManager; int processingClients; bool hasParent; };
        std::vector<Seen> seen;

        void teardownStepDone (MainComponent& editor, Step step) override
        {
            // Asks the registries right here, in the middle of the teardown; a query after the
            // reset would show just the final state.
            seen.push_back ({ step, MainComponentManager::isRegistered (&editor),
                              GlobalThreadPool::getInstance()->getProcessingThreads().getNumClients(),
                              editor.getParentComponent() != nullptr });
        }
    };

    /** A long recording whose first read is announced: the analysis reading it is under way. */
    class AnnouncingReader : public MemoryAudioReader
    {
    public:
        // 120 seconds of mono audio, 44100 * 120 = 5,292,000 samples, which gives the test time to
        // tear the editor down while the job is still busy.
        AnnouncingReader (std::atomic<bool>& startedFlag, uint32_t seed)
            : MemoryAudioReader (makeRandomAudio (1, 44100 * 120, seed), 44100.0), started (startedFlag) {}

        bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int count) override
        {
            // Set before the samples are delivered, so the waiting test learns that the job has
            // begun to read, not that it has finished. The flag is atomic because reader and test
            // run on different threads, and it must outlive the reader that refers to it.
            started = true;
            return MemoryAudioReader::readSamples (dest, numDest, offset, start, count);
        }

    private:
        std::atomic<bool>& started;
    };

    /** Process-wide objects as the shared-objects holder makes them. */
    struct SharedObjects
    {
        SharedObjects()
        {
            GlobalThreadPool::createInstance (4);
            PitchTrackTask::createInstance();
            MainComponentManager::create();
        }

        // Goes in the order of creation, not in reverse: the pool leaves before the pitch track
        // task and the editor manager.
        ~SharedObjects()
        {
            GlobalThreadPool::deleteInstance();
            PitchTrackTask::deleteInstance();
            MainComponentManager::destroy();
        }
    };
}

// Editors with several clips are built and torn down one after another while the processing
// threads render their tracks, another thread drains the rings and posts repaints to them, and a
// survivor of the same document keeps playing.
TEST (EditorLifecycleThreads, BuiltAndTornDownInOrderWhileTracksRender)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const SharedObjects shared;
    ProjectIdentifier document;
    const auto result = makeResultFromVoice (shortVoice());

    // Returns an editor in the middle of playback. Clips, cycle, ratios, engines and the seek are
    // set up first; renderActive is switched on last, just before processing is requested, so
    // rendering starts on finished tracks.
    const auto makePlaying = [&] (int clips)
    {
        auto editor = std::make_unique<MainComponent>();
        editor->setRunMode (RunMode::plugin);
        // The same key for each editor built here makes them editors of one document.
        editor->getSession().ownerKey = &document;

        for (int i = 0; i < clips; ++i)
            PlaybackRenderSession::addAnalysedClip (editor->getSession(), result, std::make_unique<MemoryAudioReader> (shortVoice().audio, 44100.0), "clip");

        editor->getSession().cycleEnabled = true;
        editor->getTimeBar().setCycle (0.0f, 0.3f, true);
        editor->getSession().updateResamplingRatios();
        editor->getSession().assignResynthesisEngines();
        editor->getSession().seekTracks (nullptr, -1, 0, true, false, false);
        editor->getSession().renderActive = true;
        requestProcessing (editor->getSession());
        return editor;
    };

    auto& group = GlobalThreadPool::getInstance()->getProcessingThreads();
    auto survivor = makePlaying (1);

    for (int round = 0; round < 6; ++round)
    {
        // Declared before the round's editor, so it outlives it. Being its child gives the
        // detaching step something to undo.
        juce::Component parent;
        auto editor = makePlaying (3);
        parent.addChildComponent (*editor);
        // The survivor and this round's editor. An editor counts as one client however many clips
        // it has: three here and one in the survivor.
        ASSERT_EQ (group.getNumClients(), 2);
        ASSERT_TRUE (MainComponentManager::isRegistered (editor.get()));

        std::atomic<bool> stop { false };
        std::atomic<int64_t> drained { 0 };
        // Plays the part of the audio thread. It holds a raw pointer to the editor, so it has to
        // be joined before the editor is destroyed.
        std::thread audio ([&, e = editor.get()]
        {
            juce::AudioBuffer<float> out (2, 256);

            while (! stop.load())
            {
                for (auto& [clipId, state] : e->getSession().trackRenderers)
                {
                    // Waits for at most 2 ms, so a track without new audio cannot keep the thread
                    // from seeing the stop flag.
                    state->readyEvent.wait (2);
                    const juce::ScopedLock sl (state->lock);
                    // Asks for no more than the ring holds, 256 samples at most, and does so under
                    // the track's lock.
                    drained += state->ring.read (out, 0, std::min (256, state->ring.getFill()), true);
                }
                e->notifyAndRepaint();   // posted: the message thread is busy below
            }
        });

        // Tear it down mid-playback, once every track has rendered and the audio side has played some.
        for (bool allStarted = false; ! allStarted;)
        {
            // Worked out anew in each pass: it starts from whether anything was drained, and one
            // track whose ring position is still 0 makes it false again.
            allStarted = drained.load() > 0;
            for (auto& [clipId, state] : editor->getSession().trackRenderers)
            {
                const juce::ScopedLock sl (state->lock);
                allStarted = allStarted && state->ringPosition > 0;
            }
            // Asks again in each pass, so the tracks go on rendering while this thread waits for
            // them.
            requestProcessing (editor->getSession());
            juce::Thread::yield();
        }

        stop = true;
        // Must come before the reset below, since the thread still uses the editor until it ends.
        audio.join();

        OrderObserver observer;
        // The observer lives on this stack, declared after the editor, but the explicit reset ends
        // the editor while the observer still exists.
        editor->setTeardownObserver (&observer);
        editor.reset();

        // The worker threads lose the editor before anything of it goes.
        const std::vector<OrderObserver::Seen> expected {
            { Step::analysisJobsRemoved, true, 2, true },
            { Step::progressOverlayRemoved, true, 2, true },
            { Step::leftManager, false, 2, true },
            { Step::leftProcessingGroup, false, 1, true },
            { Step::detachedFromParent, false, 1, false },
            { Step::renderObjectsFreed, false, 1, false },
            { Step::messageBoxesClosed, false, 1, false },
        };
        // An assert, since the loop would otherwise index past the recorded steps. In the table
        // each state changes once and stays: the manager entry goes at step 2, the client count
        // falls from 2 to 1 at step 3, and the parent is gone from step 4 on.
        ASSERT_EQ (observer.seen.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE (testing::Message() << "round " << round << " step " << i);
            EXPECT_EQ (observer.seen[i].step, expected[i].step);
            EXPECT_EQ (observer.seen[i].inManager, expected[i].inManager);
            EXPECT_EQ (observer.seen[i].processingClients, expected[i].processingClients);
            EXPECT_EQ (observer.seen[i].hasParent, expected[i].hasParent);
        }

        // What the audio thread posted for the gone editor is skipped.
        EXPECT_TRUE (MessageLoopWaits::runPostedMessages()) << "the posted messages did not run";
    }

    // Six teardowns next to it have not stopped the survivor's rendering.
    EXPECT_TRUE (survivor->getSession().renderActive.load());
    // None of the destroyed editors is still listed as a source of other tracks.
    EXPECT_EQ (survivor->otherTracks().size(), 0u);
    survivor.reset();
    // With the last editor gone, the manager's timer must have stopped as well.
    EXPECT_FALSE (MainComponentManager::isTimerActive());
}

// An editor goes while the analysis of its file reads on a pool thread: the job stops and is gone
// before the editor leaves anything else, so it reports to no one afterwards.
TEST (EditorLifecycleThreads, TornDownWhileItsAnalysisRuns)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const SharedObjects shared;
    auto& task = *PitchTrackTask::getInstance();

    for (uint32_t round = 0; round < 3; ++round)
    {
        auto editor = std::make_unique<MainComponent>();
        editor->setRunMode (RunMode::plugin);

        std::atomic<bool> reading { false };
        PitchTrackResult request;
        // A new id per round, so the check at the end cannot find a result that belongs to an
        // earlier one.
        request.sourceId = "live analysis " + juce::String ((int) round);
        // The owner ties the job to this editor's session.
        request.owner = &editor->getSession();
        request.sampleRate = 44100.0;
        task.queuePitchTrackRequest (request, std::make_unique<AnnouncingReader> (reading, round + 1));
        task.startPendingPitchTrackJobs();

        // Waits until the pool thread is really reading; tearing down earlier could catch a job
        // that is queued but not yet running.
        while (! reading.load())
            juce::Thread::yield();
        // Exactly one also shows that the job of the round before is gone.
        ASSERT_EQ (task.getNumRunningJobs(), 1);

        struct JobsAtFirstStep : EditorTeardownObserver
        {
            // Starts at -1, so the comparison with 0 fails if the step is never reported.
            int jobs = -1;
            void teardownStepDone (MainComponent&, Step step) override
            {
                // Counts the jobs at this step alone; a count taken after the teardown could not
                // tell whether the job had stopped first.
                if (step == Step::analysisJobsRemoved)
                    jobs = PitchTrackTask::getInstance()->getNumRunningJobs();
            }
        } observer;
        editor->setTeardownObserver (&observer);
        editor.reset();

        SCOPED_TRACE (round);
        EXPECT_EQ (observer.jobs, 0) << "the running job is stopped and deleted first";
        EXPECT_FALSE (task.hasPitchTrackResult (request.sourceId)) << "a stopped analysis stores nothing";
    }
}
