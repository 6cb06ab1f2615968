/*
 * Drives PitchTrackTask through its public calls: requests are queued, started on the process-wide
 * pool and reaped by repeated updateProgress calls on the test's own thread. FakeEditor records
 * what the task shows, hides and refreshes, and its set of open sources decides which analyses
 * concern it. Tests that run analyses create a ProcessPool before the task, so the pool is
 * destroyed after it. Requests from requestFor merely borrow their reader, which must outlive the
 * job, while readers passed as unique_ptr belong to the task.
 */
#include "analysis/GlobalThreadPool.h"
#include "analysis/PitchTrackEditor.h"
#include "analysis/PitchTrackTask.h"
#include "support/MemoryAudioReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
    class FakeEditor : public PitchTrackEditor
    {
    public:
        explicit FakeEditor (std::set<juce::String> sources) : openSources (std::move (sources)) {}

        bool isSourceOpen (const juce::String& id) const override   { return openSources.count (id) > 0; }

        void showAnalysisProgress (const juce::String& title, const juce::String& text, double progress,
                                   bool takeFocus) override
        {
            // Checked inside the callback, so a changed wording fails wherever progress is shown,
            // without each test having to look.
            EXPECT_EQ (title, "Detecting Notes...");
            EXPECT_EQ (text, "Waiting...");
            shownProgress.push_back (progress);
            // Counts just the calls that ask for focus, since progress may be shown many times
            // during one run.
            focusTaken += takeFocus ? 1 : 0;
            showing = true;
        }

        void hideAnalysisProgress() override   { showing = false; }
        bool isOnScreen() const override       { return true; }
        void refreshAfterPitchTracking() override   { ++refreshes; }

        std::set<juce::String> openSources;
        std::vector<double> shownProgress;
        int focusTaken = 0, refreshes = 0;
        bool showing = false;
    };

    juce::AudioBuffer<float> tone (int samples, double rate)
    {
        juce::AudioBuffer<float> buffer (1, samples);
        // The phase is computed afresh from i in double precision, so no error builds up even over
        // the 1,323,000 samples of the longest tone used below.
        for (int i = 0; i < samples; ++i)
            buffer.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
        return buffer;
    }

    // Stores the reader's address without taking ownership and leaves audioSource unset, which
    // makes this a file source.
    PitchTrackResult requestFor (juce::AudioFormatReader& reader, const juce::String& id)
    {
        PitchTrackResult request;
        request.reader = &reader;
        request.sourceId = id;
        return request;
    }

    /** Timer steps until the task holds no job; returns how many it took. */
    int tickUntilIdle (PitchTrackTask& task)
    {
        int ticks = 0;
        // At least one step is needed even if the analyses have already ended, because a finished
        // job still counts as running until updateProgress reaps it.
        do
        {
            juce::Thread::sleep (1);   // pacing only: the loop ends on the task's state
            task.updateProgress();
            ++ticks;
        } while (task.getNumRunningJobs() > 0);
        return ticks;
    }

    // Ties the process-wide pool to a scope, so it is deleted even when a failed ASSERT leaves the
    // test early. Declare it before the task: locals are destroyed in reverse order, and the task
    // must go first.
    struct ProcessPool
    {
        explicit ProcessPool (int processors)   { GlobalThreadPool::createInstance (processors); }
        ~ProcessPool()                          { GlobalThreadPool::deleteInstance(); }
    };
}

TEST (PitchTrackTask, WeightedProgressOfAnEditor)
{
    using Running = std::vector<std::pair<int64_t, double>>;
    // Each source weighs its length and finished ones count in full. In the first case (1000 * 0.5
    // + 3000 * 0.0) / 4000 = 0.125; in the third, 1000 finished plus 3000 * 0.5 gives 2500 / 4000
    // = 0.625. A zero sum or zero total weight yields -1 instead of 0.
    const struct { int64_t done; Running running; double expected; } cases[] {
        { 0, { { 1000, 0.5 }, { 3000, 0.0 } }, 0.125 },
        { 1000, { { 3000, 0.0 } }, 0.25 },            // the first has finished, the second not started
        { 1000, { { 3000, 0.5 } }, 0.625 },
        { 0, { { 1000, 0.0 } }, -1.0 },               // nothing yet shows the indeterminate bar
        { 0, {}, -1.0 },
        { 4000, {}, 1.0 },
        { 0, { { 0, 0.7 } }, -1.0 },                  // empty sources weigh nothing
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (PitchTrackTask::weightedProgress (c.done, c.running), c.expected) << c.done;
}

TEST (PitchTrackTask, ResultsAreSharedAndReplacedByIdentifier)
{
    PitchTrackTask task;
    // A miss hands back the empty result rather than null, so a caller can dereference it without
    // a check.
    const auto missing = task.getPitchTrackResult ("none");
    EXPECT_EQ (missing, PitchTrackTask::emptyResult());
    EXPECT_FALSE (task.hasPitchTrackResult ("none")) << "asking adds no entry";

    MemoryAudioReader reader (tone (100, 44100.0), 44100.0);
    PitchTrackResult first;
    first.sourceId = "a";
    first.reader = &reader;
    first.pitchCurve = { 1.0f, 2.0f };
    task.addResult (first);

    const auto handedOut = task.getPitchTrackResult ("a");
    EXPECT_EQ (handedOut->reader, &reader) << "a file source keeps its reader";

    // The copy still carries the reader's address. Setting audioSource below is what turns it into
    // a host source, whose stored copy must come back without a reader.
    PitchTrackResult second = first;
    second.pitchCurve = { 3.0f };
    int hostSource = 0;
    second.audioSource = &hostSource;
    task.addResult (second);

    EXPECT_EQ (handedOut->pitchCurve, (std::vector<float> { 1.0f, 2.0f })) << "still valid after replacement";
    const auto replaced = task.getPitchTrackResult ("a");
    EXPECT_EQ (replaced->pitchCurve, std::vector<float> { 3.0f });
    EXPECT_EQ (replaced->reader, nullptr) << "a host source's reader belongs to its job";
    // The free functions ask the process-wide task. This test creates none, so they find nothing
    // although the local task holds "a".
    EXPECT_EQ (hasPitchTrackResult ("a"), false) << "no process-wide task";
    EXPECT_EQ (getPitchTrackResult ("a"), PitchTrackTask::emptyResult());
}

TEST (PitchTrackTask, ReadersItOwnsGoOnceToTheFirstTakerOrAreFreed)
{
    struct CountedReader : MemoryAudioReader
    {
        explicit CountedReader (int& counter) : MemoryAudioReader (tone (22050, 44100.0), 44100.0), freed (counter) {}
        ~CountedReader() override   { ++freed; }
        int& freed;
    };

    // Four readers are made and the count follows them: 1 when the host job ends, 2 when the taker
    // resets the file reader, 3 when a stored result is replaced, 4 when the task dies with a
    // request still queued.
    int freed = 0;
    ProcessPool pool (2);
    {
        PitchTrackTask task;
        PitchTrackResult fileRequest;
        fileRequest.sourceId = "/audio/a.wav";
        auto fileReader = std::make_unique<CountedReader> (freed);
        // Kept to compare identity after ownership has moved into the task; it is never
        // dereferenced.
        const auto* analysed = fileReader.get();
        task.queuePitchTrackRequest (fileRequest, std::move (fileReader));

        PitchTrackResult hostRequest;
        int hostSource = 0;
        hostRequest.sourceId = "host";
        hostRequest.audioSource = &hostSource;
        task.queuePitchTrackRequest (hostRequest, std::make_unique<CountedReader> (freed));

        task.startPendingPitchTrackJobs();
        tickUntilIdle (task);
        ASSERT_TRUE (task.hasPitchTrackResult ("/audio/a.wav") && task.hasPitchTrackResult ("host"));
        EXPECT_EQ (freed, 1) << "the host source's reader went with its job";
        EXPECT_EQ (task.getPitchTrackResult ("/audio/a.wav")->reader, nullptr) << "no stored copy names it";

        auto taken = task.takeResultReader ("/audio/a.wav");
        EXPECT_EQ (taken.get(), analysed);
        EXPECT_EQ (task.takeResultReader ("/audio/a.wav"), nullptr) << "handed over once";
        taken.reset();
        EXPECT_EQ (freed, 2);

        // A reader kept with a result goes when another result replaces it; a queued one with the task.
        task.addResult (fileRequest, std::make_unique<CountedReader> (freed));
        // The same identifier without a reader: the replacement frees the reader kept with the old
        // result and leaves nothing to take.
        task.addResult (fileRequest);
        EXPECT_EQ (freed, 3);
        EXPECT_EQ (task.takeResultReader ("/audio/a.wav"), nullptr);

        task.queuePitchTrackRequest (fileRequest, std::make_unique<CountedReader> (freed));
    }
    EXPECT_EQ (freed, 4);
}

TEST (PitchTrackTask, StartingNothingRefreshesEveryEditorOnce)
{
    PitchTrackTask task;
    FakeEditor a ({ "x" }), b ({});
    task.addEditor (a);
    task.addEditor (b);

    // With no request queued there is no job to wait for, so the refresh comes at once, and also
    // to the editor that has no source open. No pool is needed.
    task.startPendingPitchTrackJobs();
    EXPECT_EQ (a.refreshes, 1);
    EXPECT_EQ (b.refreshes, 1);
    EXPECT_EQ (task.getNumRunningJobs(), 0);

    // The editors were declared after the task and so are destroyed before it; they must be
    // unregistered while both still exist.
    task.removeEditor (a);
    task.removeEditor (b);
}

TEST (PitchTrackTask, AnalysesRunAndEditorsTakeTheirResults)
{
    ProcessPool pool (3);
    PitchTrackTask task;
    FakeEditor first ({ "a" }), both ({ "a", "b" }), neither ({ "c" });
    task.addEditor (first);
    task.addEditor (both);
    task.addEditor (neither);

    // The readers are declared after the task and die before it, so the analyses have to be reaped
    // before this scope ends. tickUntilIdle sees to that.
    MemoryAudioReader readerA (tone (44100, 44100.0), 44100.0), readerB (tone (30000, 48000.0), 48000.0);
    task.queuePitchTrackRequest (requestFor (readerA, "a"));
    task.queuePitchTrackRequest (requestFor (readerB, "b"));
    EXPECT_EQ (task.getNumPendingRequests(), 2);

    task.startPendingPitchTrackJobs();
    EXPECT_EQ (task.getNumPendingRequests(), 0);
    EXPECT_EQ (task.getNumRunningJobs(), 2);

    const int ticks = tickUntilIdle (task);

    EXPECT_TRUE (task.hasPitchTrackResult ("a"));
    EXPECT_TRUE (task.hasPitchTrackResult ("b"));
    EXPECT_EQ (task.getPitchTrackResult ("b")->sampleRate, 48000.0);

    EXPECT_TRUE (neither.shownProgress.empty());
    // An editor without a source under analysis is refreshed instead of shown progress. If the
    // loop took 5 ticks, 6 refreshes are due, which also means that starting the jobs adds none.
    EXPECT_EQ (neither.refreshes, ticks + 1) << "refreshed on every tick and once when all are done";

    for (auto* editor : { &first, &both })
    {
        EXPECT_FALSE (editor->showing);
        EXPECT_GE (editor->refreshes, 1);
        // Zero is allowed too, since an analysis may end before the first tick gets to show it.
        EXPECT_LE (editor->focusTaken, 1);

        double last = 0.0;
        for (double p : editor->shownProgress)
        {
            // Either the indeterminate -1 or a true fraction: exactly 0 must not reach an editor,
            // as weightedProgress turns it into -1.
            EXPECT_TRUE (p == -1.0 || (p > 0.0 && p <= 1.0)) << p;
            // Growth is asked of the editor with a single source only, and -1 is passed over
            // because it is no fraction.
            if (p > 0.0 && editor == &first)
            {
                EXPECT_GE (p, last) << "one source's progress only grows";
                last = p;
            }
        }
    }

    task.removeEditor (first);
    task.removeEditor (both);
    task.removeEditor (neither);
}

TEST (PitchTrackTask, CancelledAnalysesStoreNothingAndFreeTheirSlots)
{
    ProcessPool pool (1);   // one analysis at a time: the second waits for admission
    auto* globalPool = GlobalThreadPool::getInstance();
    PitchTrackTask task;

    // Thirty seconds of audio keep the first analysis busy while the checks below run; the second,
    // 2000 samples long, would end almost at once if it were admitted.
    MemoryAudioReader longReader (tone (44100 * 30, 44100.0), 44100.0), shortReader (tone (2000, 44100.0), 44100.0);
    task.queuePitchTrackRequest (requestFor (longReader, "long"));
    task.queuePitchTrackRequest (requestFor (shortReader, "short"));
    task.startPendingPitchTrackJobs();
    EXPECT_EQ (globalPool->getNumPendingJobs(), 1);

    // Cancelling a job that still waits removes it from the pool's queue and leaves the running
    // one alone.
    task.cancelPitchTrackJob ("short", nullptr);
    EXPECT_EQ (globalPool->getNumPendingJobs(), 0);
    EXPECT_EQ (globalPool->getRunningLimitedJobs(), 1);
    EXPECT_EQ (task.getNumRunningJobs(), 1);

    task.cancelPitchTrackJob ("long", nullptr);   // waits for the running job to stop
    EXPECT_EQ (globalPool->getRunningLimitedJobs(), 0);
    EXPECT_EQ (task.getNumRunningJobs(), 0);
    EXPECT_FALSE (task.hasPitchTrackResult ("long"));
    EXPECT_FALSE (task.hasPitchTrackResult ("short"));

    // A job of another controller is not the one to cancel.
    task.queuePitchTrackRequest (requestFor (shortReader, "short"));
    task.startPendingPitchTrackJobs();
    // Any address other than the job's own controller serves here. The count stays at 1 even if
    // the short analysis has already ended, because nothing reaps it before tickUntilIdle.
    task.cancelPitchTrackJob ("short", static_cast<HostObject> (&task));
    EXPECT_EQ (task.getNumRunningJobs(), 1);
    tickUntilIdle (task);
    EXPECT_TRUE (task.hasPitchTrackResult ("short"));
}
