/*
 * Puts the threaded analysis under contention: several jobs at once over one reader, and stops at
 * varied points while four threads work. Each source or job has block buffers of its own, and the
 * audio reader is the one object they share. Results are collected in the jobs, compared with a
 * run made beforehand, and checked only after the threads have been joined.
 */
#include "analysis/BlockReader.h"
#include "analysis/ParallelFrameAnalysis.h"
#include "analysis/PitchTrackTask.h"
#include "support/MemoryAudioReader.h"
#include "support/SeededRandom.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    constexpr int64_t shortestRange = 64;   // four ranges for the short voice below

    // Three notes with their gaps fill the length exactly: 12.1 s gives notes of 12.1 / 3 - 0.1,
    // about 3.93 s. Lengths have to exceed 0.3 s for the notes to be longer than nothing.
    GeneratedVoice stereoVoice (double seconds)
    {
        auto settings = SungVoiceSettings::melody ({ 55.0f, 60.0f, 63.0f }, seconds / 3.0 - 0.1, 0.1);
        settings.numChannels = 2;
        settings.breathSnrDb = 30.0f;
        settings.length = seconds;
        return generateSungVoice (settings);
    }

    /** Mean-channel blocks through a BlockReader over a reader shared with other threads. */
    class ReaderSource : public PitchTrackThreadJob::BlockSource
    {
    public:
        // The buffer has three channels whatever the reader offers, so this source is meant for
        // stereo readers. The reader is kept by reference and has to outlive it.
        ReaderSource (juce::AudioFormatReader& reader, const AnalysisFrameSizes& sizes)
            : blockReader (sizes.frameSize, sizes.hop, reader.sampleRate), buffer (3, sizes.frameSize)
        {
            blockReader.setSource (reader);
            blockReader.prepare();
            buffer.clear();
        }

        const float* readBlock (int64_t position) override
        {
            blockReader.readBlock (buffer, (int32_t) position);
            return buffer.getReadPointer (0);
        }

    private:
        BlockReader blockReader;
        juce::AudioBuffer<float> buffer;
    };

    // Runs a whole job on the calling thread and returns it finished. There is no task to receive
    // the result, so it is read from the job itself, which the caller now owns.
    std::unique_ptr<PitchTrackThreadJob> runJob (juce::AudioFormatReader& reader, const juce::String& id)
    {
        PitchTrackResult request;
        request.reader = &reader;
        request.sourceId = id;
        auto job = std::make_unique<PitchTrackThreadJob> (nullptr, request);
        job->runJob();
        return job;
    }
}

// Jobs on several threads at once, each spreading its passes over threads of its own (the source
// is long enough for two ranges), all reading one source: every run yields the same analysis.
TEST (ParallelFrameAnalysisThreads, ConcurrentJobsOverOneReaderAgree)
{
    const auto voice = stereoVoice (12.1);
    MemoryAudioReader reader (voice.audio, voice.sampleRate);
    // This run has the reader to itself and serves as the yardstick for the concurrent ones.
    const auto first = runJob (reader, "first");
    ASSERT_TRUE (first->hasCompleted());

    // Sized before the threads start, so each thread writes an element of its own and the vector
    // never reallocates under them.
    std::vector<std::unique_ptr<PitchTrackThreadJob>> jobs (3);
    std::vector<std::thread> threads;

    // The index is captured by value because the loop changes it while the threads run; the rest
    // is captured by reference and stays alive until the joins.
    for (size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back ([&, i] { jobs[i] = runJob (reader, "job " + juce::String ((int) i)); });

    // Joining makes the writes to jobs visible here. It is also required before threads is
    // destroyed, since destroying a joinable std::thread terminates the program.
    for (auto& t : threads)
        t.join();

    for (const auto& job : jobs)
    {
        ASSERT_TRUE (job->hasCompleted());
        EXPECT_EQ (job->getResult().pitchCurve, first->getResult().pitchCurve);
        EXPECT_EQ (job->getResult().voiced, first->getResult().voiced);
        EXPECT_EQ (job->getResult().framePeak, first->getResult().framePeak);
        EXPECT_EQ (job->getResult().notes, first->getResult().notes);
        EXPECT_EQ (job->getResult().onsetStrength, first->getResult().onsetStrength);
    }
}

// Stops at seeded points of every pass while four threads work: each run ends unfinished, and the
// next run over the same reader still completes.
TEST (ParallelFrameAnalysisThreads, StopsAtAnyPointEndEveryThread)
{
    const auto voice = stereoVoice (6.2);
    MemoryAudioReader reader (voice.audio, voice.sampleRate);
    const auto sizes = AnalysisFrameSizes::forRate (voice.sampleRate);
    const ParallelFrameAnalysis::SourceFactory makeSource = [&] { return std::make_unique<ReaderSource> (reader, sizes); };
    const int64_t length = voice.audio.getNumSamples();
    SeededRandom random (41);

    for (int run = 0; run < 6; ++run)
    {
        // The upper bound of 0.95 leaves room before the final 1.0, so every run has to meet its
        // stop. The seed is fixed, so the six marks are the same each time.
        const double stopAbove = random.uniform (0.0, 0.95);
        double last = 0.0;
        PitchTrackThreadJob::PassControl control;
        control.setProgress = [&last] (double p) { last = p; };
        // Both callbacks share last without a lock, which relies on their not being called
        // concurrently from the worker threads.
        control.shouldStop = [&last, stopAbove] { return last > stopAbove; };

        PitchTrackStages stages;
        EXPECT_FALSE (ParallelFrameAnalysis::analyseSource (makeSource, length, voice.sampleRate, 4, control, stages,
                                                            shortestRange))
            << stopAbove;
    }

    // Fresh stages and a default control: nothing from the stopped runs is carried over except the
    // reader.
    PitchTrackStages stages;
    EXPECT_TRUE (ParallelFrameAnalysis::analyseSource (makeSource, length, voice.sampleRate, 4, {}, stages,
                                                       shortestRange));
    // Shows that the run analysed real frames and did not merely return true. With a hop of 256 at
    // 44.1 kHz, 6.2 s would be about 1068 hops.
    EXPECT_GT (stages.analyser->getFrameCount(), 1000);
}
