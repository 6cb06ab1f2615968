/*
 * Checks that the frame analysis split over several threads gives exactly what the one-thread
 * passes give. A test builds or wraps a signal, makes a factory that yields a new block source per
 * call, and feeds it to both reference and onThreads, whose outcomes are compared bit for bit.
 * Both helpers record progress through callbacks and turn stages into a result only after a
 * completed run. The remaining tests cover the frame split itself, the progress marks, and stops
 * in each of the three passes, both on the bare analysis and on the job. Signals, sizes and
 * readers are captured by reference in the factories, so they have to outlive the runs.
 */
#include "analysis/AnalysisStatusReporter.h"
#include "analysis/BlockReader.h"
#include "analysis/FrameSegmentRunner.h"
#include "analysis/ParallelFrameAnalysis.h"
#include "analysis/PitchTrackTask.h"
#include "support/FrameAnalysisDriver.h"
#include "support/MemoryAudioReader.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    /** Bit for bit: -0 differs from 0 and a NaN equals the same NaN. */
    template <typename T>
    bool sameBits (const std::vector<T>& a, const std::vector<T>& b)
    {
        static_assert (std::is_trivially_copyable_v<T>);
        // The size test comes first so that memcmp never reads past the shorter vector. Two empty
        // vectors are equal without calling memcmp, because data() may then be null, which memcmp
        // does not permit even for a length of zero.
        return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0);
    }

    template <typename T>
    bool sameNestedBits (const std::vector<std::vector<T>>& a, const std::vector<std::vector<T>>& b)
    {
        // The loop below indexes b with the size of a, so unequal outer sizes have to leave here.
        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); ++i)
            if (! sameBits (a[i], b[i]))
                return false;

        return true;
    }

    // Float curves go through sameBits because == would reject a pair of identical NaNs and accept
    // 0 against -0. EXPECT rather than ASSERT lets one run list every field that differs.
    void expectSameResults (const PitchTrackResult& a, const PitchTrackResult& b)
    {
        EXPECT_EQ (a.sampleRate, b.sampleRate);
        EXPECT_EQ (a.blockSize, b.blockSize);
        EXPECT_EQ (a.hopSize, b.hopSize);
        EXPECT_EQ (a.endPadding, b.endPadding);
        EXPECT_TRUE (sameBits (a.pitchCurve, b.pitchCurve));
        EXPECT_EQ (a.voiced, b.voiced);
        EXPECT_EQ (a.silent, b.silent);
        EXPECT_EQ (a.unvoicedSegments, b.unvoicedSegments);
        EXPECT_TRUE (sameBits (a.zeroCrossingRate, b.zeroCrossingRate));
        EXPECT_TRUE (sameBits (a.framePeak, b.framePeak));
        EXPECT_TRUE (sameBits (a.framePeakAbs, b.framePeakAbs));
        EXPECT_EQ (a.notes, b.notes);
        EXPECT_TRUE (sameBits (a.onsetStrength, b.onsetStrength));
        EXPECT_EQ (a.channelsDiffer, b.channelsDiffer);
    }

    /** The stages between the passes as well, where a wrong join shows first. */
    void expectSameStages (const PitchTrackStages& a, const PitchTrackStages& b)
    {
        // The analysers are dereferenced below, so a null one has to end the comparison. ASSERT
        // returns from this function only; the calling test carries on.
        ASSERT_NE (a.analyser, nullptr);
        ASSERT_NE (b.analyser, nullptr);
        EXPECT_EQ (a.analyser->getFrameCount(), b.analyser->getFrameCount());
        EXPECT_TRUE (sameNestedBits (a.analyser->getLagMinima(), b.analyser->getLagMinima()));
        EXPECT_TRUE (sameNestedBits (a.analyser->getCandidateFeatures(), b.analyser->getCandidateFeatures()));
        EXPECT_TRUE (sameBits (a.analyser->getVoicingProbabilities(), b.analyser->getVoicingProbabilities()));
        EXPECT_TRUE (sameBits (a.analyser->getLagCurve(), b.analyser->getLagCurve()));
        EXPECT_EQ (a.analyser->getPeriodMarks(), b.analyser->getPeriodMarks());
        EXPECT_TRUE (sameBits (a.novelty, b.novelty));
        EXPECT_TRUE (sameBits (a.level, b.level));
        EXPECT_EQ (a.boundaryFrames, b.boundaryFrames);
        EXPECT_TRUE (sameBits (a.onset, b.onset));
        EXPECT_EQ (a.noteBoundaries, b.noteBoundaries);
    }

    // Builds a voice of four notes, each a quarter of the length less the gap. For 6.3 s and a gap
    // of 0.12 s that is 1.575 - 0.12 = 1.455 s per note.
    GeneratedVoice voiceFor (double rate, double seconds, int channels, uint32_t seed, double gap = 0.12)
    {
        // The floor of 0.05 s keeps note lengths positive for very short voices: 0.2 s would give
        // 0.05 - 0.12 = -0.07 s. Notes and gaps then add up to more than the wanted time, which is
        // why the length is also set explicitly below.
        auto settings = SungVoiceSettings::melody ({ 57.0f, 61.0f, 64.0f, 59.0f }, std::max (0.05, seconds / 4.0 - gap), gap, rate);
        settings.numChannels = channels;
        settings.seed = seed;
        settings.breathSnrDb = 30.0f;
        settings.jitter = 0.003f;
        settings.sibilants.push_back ({ seconds * 0.5, 0.08, -24.0f });
        settings.length = seconds;
        return generateSungVoice (settings);
    }

    /** Blocks of a signal in memory, placed as the block reader places them. */
    class SignalSource : public PitchTrackThreadJob::BlockSource
    {
    public:
        // The signal is held by reference and has to outlive the source. Members are initialised
        // in the order of their declaration, so sizes must stay declared before block, whose
        // length is read from it.
        SignalSource (const std::vector<float>& signalToUse, const AnalysisFrameSizes& sizesToUse)
            : signal (signalToUse), sizes (sizesToUse), block ((size_t) sizes.frameSize) {}

        // The pointer leads into this source's own buffer and its contents last only until the
        // next call. Readers that need two blocks at once therefore need two sources.
        const float* readBlock (int64_t position) override
        {
            copyAnalysisBlock (signal, position, sizes.frameSize, sizes.hop, block.data());
            return block.data();
        }

    private:
        const std::vector<float>& signal;
        const AnalysisFrameSizes sizes;
        std::vector<float> block;
    };

    /** Blocks through a BlockReader over a shared reader, with the stereo test of the job. */
    class ReaderSource : public PitchTrackThreadJob::BlockSource
    {
    public:
        ReaderSource (juce::AudioFormatReader& reader, const AnalysisFrameSizes& sizes, double rate)
            : blockReader (sizes.frameSize, sizes.hop, rate)
        {
            // The source is set and prepared before the channel count is asked for, as the count
            // decides the shape of the buffer: three channels for a stereo reader, otherwise one.
            blockReader.setSource (reader);
            blockReader.prepare();
            buffer.setSize (blockReader.getNumChannels() == 2 ? 3 : 1, sizes.frameSize);
            buffer.clear();
        }

        const float* readBlock (int64_t position) override
        {
            // Positions are narrowed to 32 bits, so they have to stay below 2^31 samples, about 12
            // hours at 48 kHz.
            blockReader.readBlock (buffer, (int32_t) position);
            return buffer.getReadPointer (0);
        }

        // Mean absolute difference between buffer channels 1 and 2 over the block read last, so it
        // describes a position only after readBlock was called for it. Channels that hold 0.5 and
        // 0.35 throughout give 0.15.
        float channelDifference() const override
        {
            // With one channel in the buffer there are no channels 1 and 2 to read.
            if (! isStereo())
                return 0.0f;

            double sum = 0.0;
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                sum += std::abs (buffer.getSample (1, i) - buffer.getSample (2, i));
            return (float) (sum / buffer.getNumSamples());
        }

        bool isStereo() const override   { return buffer.getNumChannels() == 3; }

    private:
        BlockReader blockReader;
        juce::AudioBuffer<float> buffer;
    };

    // What one run leaves behind. After a stopped run completed is false and result keeps its
    // defaults, while progress still holds each value reported up to the stop.
    struct Analysis
    {
        PitchTrackStages stages;
        PitchTrackResult result;
        std::vector<double> progress;
        bool completed = false;
    };

    using Factory = ParallelFrameAnalysis::SourceFactory;

    // Ranges far shorter than the job's, so that short signals split into many, some of them
    // starting before the low-pass filter's lead-in could be complete.
    constexpr int64_t shortestRange = 6;

    // Runs the passes on the calling thread and gives the outcome the threaded runs are measured
    // against. The progress callback refers to the local a, which is sound because control ends
    // with this function.
    Analysis reference (const Factory& makeSource, int64_t length, double rate)
    {
        Analysis a;
        PitchTrackThreadJob::PassControl control;
        control.setProgress = [&a] (double p) { a.progress.push_back (p); };
        // Two separate sources, because each hands out a pointer into its own buffer; with a
        // shared one, reading a raw block would overwrite the filter's input.
        const auto filterInput = makeSource();
        const auto raw = makeSource();
        a.completed = PitchTrackThreadJob::analyseSource (*filterInput, *raw, length, rate, control, a.stages);
        if (a.completed)
            PitchTrackThreadJob::storeStages (a.stages, rate, length, a.result);
        return a;
    }

    // Counterpart of reference for the threaded analysis, with an optional stop condition that is
    // given the progress reported last. Both callbacks use a.progress without a lock, so this
    // helper relies on their not being called at the same time from different threads.
    Analysis onThreads (const Factory& makeSource, int64_t length, double rate, int threads,
                        std::function<bool (double lastProgress)> stopWhen = {})
    {
        Analysis a;
        PitchTrackThreadJob::PassControl control;
        control.setProgress = [&a] (double p) { a.progress.push_back (p); };

        // Before the first report the condition sees 0.0, so a mark below zero asks for a stop at
        // the very first check. Without a condition shouldStop keeps its default.
        if (stopWhen)
            control.shouldStop = [&a, stopWhen] { return stopWhen (a.progress.empty() ? 0.0 : a.progress.back()); };

        a.completed = ParallelFrameAnalysis::analyseSource (makeSource, length, rate, threads, control, a.stages,
                                                            shortestRange);
        if (a.completed)
            PitchTrackThreadJob::storeStages (a.stages, rate, length, a.result);
        return a;
    }

    // Takes the last entry in order of reporting, not the largest, and counts the limit itself:
    // 0.2, 0.7, 0.75 with a limit of 0.7 gives 0.7. A result of -1 means that no entry was low
    // enough.
    double lastBelow (const std::vector<double>& progress, double limit)
    {
        double last = -1.0;
        for (const auto p : progress)
            if (p <= limit)
                last = p;
        return last;
    }
}

TEST (ParallelFrameAnalysis, RangesCoverEveryFrameOnceInOrder)
{
    struct Case { int64_t frames; int threads; int64_t minimum; size_t ranges; };
    // The number of ranges is frames / minimum rounded down, limited by the threads and at least
    // one. So 511 / 256 gives 1, 512 / 256 gives 2, and 2305 / 256 gives 9, which 8 threads cut to
    // 8. No frames at all still yield one empty range.
    const Case cases[] { { 0, 8, 256, 1 }, { 100, 8, 256, 1 }, { 511, 8, 256, 1 }, { 512, 8, 256, 2 },
                         { 2305, 8, 256, 8 }, { 2305, 3, 256, 3 }, { 10336, 1, 256, 1 }, { 7, 4, 1, 4 } };

    for (const auto& c : cases)
    {
        const auto ranges = FrameSegmentRunner::split (c.frames, c.threads, c.minimum);
        // Has to be an ASSERT, since front() and back() below are undefined on an empty vector.
        ASSERT_EQ (ranges.size(), c.ranges) << c.frames << " frames, " << c.threads << " threads";
        EXPECT_EQ (ranges.front().first, 0);
        EXPECT_EQ (ranges.back().end, c.frames);

        for (size_t i = 1; i < ranges.size(); ++i)
        {
            // Each range starts where the one before ends. Together with the first start at 0 and
            // the last end at the frame count, this rules out gaps and overlaps.
            EXPECT_EQ (ranges[i].first, ranges[i - 1].end);
            // Lengths may differ from the first by one frame at most: 7 frames in 4 ranges fit as
            // three of 2 and one of 1.
            EXPECT_LE (std::abs ((ranges[i].end - ranges[i].first) - (ranges[0].end - ranges[0].first)), 1);
        }
    }
}

// Every vector of the result and of the stages in between, bit for bit, against the one-thread
// passes: voices at the three kinds of rate, lengths that split into uneven ranges or not at all.
TEST (ParallelFrameAnalysis, MatchesTheOneThreadPassesBitForBit)
{
    // The last two pause long enough for the third pass to pass over blocks, in and across ranges.
    struct Case { double rate; double seconds; uint32_t seed; double gap = 0.12; };
    // The short lengths reach the edges: 0.01 s at 44.1 kHz is 441 samples, little more than a hop
    // and far less than a frame, and 0.0 s is an empty signal.
    const Case cases[] { { 44100.0, 6.3, 1 }, { 48000.0, 3.7, 2 }, { 96000.0, 4.1, 3 }, { 44100.0, 1.2, 4 },
                         { 44100.0, 0.2, 5 }, { 44100.0, 0.01, 6 }, { 44100.0, 0.0, 7 }, { 44100.0, 5.0, 8, 0.7 },
                         { 96000.0, 3.0, 9, 0.5 } };

    for (const auto& c : cases)
    {
        // A length of zero bypasses the generator and analyses an empty vector.
        const auto signal = c.seconds > 0.0 ? voiceFor (c.rate, c.seconds, 1, c.seed, c.gap).channel (0) : std::vector<float>();
        const auto sizes = AnalysisFrameSizes::forRate (c.rate);
        const Factory makeSource = [&] { return std::make_unique<SignalSource> (signal, sizes); };
        const auto length = (int64_t) signal.size();
        const auto expected = reference (makeSource, length, c.rate);
        ASSERT_TRUE (expected.completed);

        // One thread is included because it too goes through ParallelFrameAnalysis rather than
        // through the reference path.
        for (const int threads : { 1, 3, 8 })
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.seconds << " s, " << threads << " threads");
            const auto actual = onThreads (makeSource, length, c.rate, threads);
            ASSERT_TRUE (actual.completed);
            expectSameStages (expected.stages, actual.stages);
            expectSameResults (expected.result, actual.result);
        }
    }
}

// Through block readers over one shared stereo reader, as the job reads: the channel test too.
TEST (ParallelFrameAnalysis, MatchesThroughSharedReaders)
{
    for (const float secondGain : { 0.7f, 1.0f })
    {
        auto voice = voiceFor (48000.0, 4.2, 2, 7);
        // Only 1.0 changes the voice, by making the second channel a copy of the first. For the
        // other value the generated channels stay as they are and have to be reported as
        // different.
        if (secondGain == 1.0f)
            voice.audio.copyFrom (1, 0, voice.audio, 0, 0, voice.audio.getNumSamples());

        MemoryAudioReader reader (voice.audio, 48000.0);
        const auto sizes = AnalysisFrameSizes::forRate (48000.0);
        // Every call builds a new BlockReader with its own buffer; what the threads share is the
        // reader beneath.
        const Factory makeSource = [&] { return std::make_unique<ReaderSource> (reader, sizes, 48000.0); };
        const int64_t length = voice.audio.getNumSamples();

        const auto expected = reference (makeSource, length, 48000.0);
        const auto actual = onThreads (makeSource, length, 48000.0, 4);
        ASSERT_TRUE (actual.completed);
        EXPECT_EQ (actual.result.channelsDiffer, secondGain != 1.0f);
        expectSameResults (expected.result, actual.result);
    }
}

// The job itself, on this machine's threads and its own range lengths (long enough for two), against
// the one-thread passes over its reader.
TEST (ParallelFrameAnalysis, TheJobMatchesTheOneThreadPasses)
{
    const auto voice = voiceFor (44100.0, 12.1, 1, 8);
    MemoryAudioReader reader (voice.audio, 44100.0);
    const auto sizes = AnalysisFrameSizes::forRate (44100.0);
    const Factory makeSource = [&] { return std::make_unique<ReaderSource> (reader, sizes, 44100.0); };
    const auto expected = reference (makeSource, voice.audio.getNumSamples(), 44100.0);

    PitchTrackTask task;
    PitchTrackResult request;
    request.reader = &reader;
    request.sourceId = "voice";
    PitchTrackThreadJob job (&task, request);
    // Called directly rather than through a pool, so the job has ended when this returns and its
    // result can be read at once.
    job.runJob();

    ASSERT_TRUE (job.hasCompleted());
    expectSameResults (expected.result, job.getResult());
    // A completed job also hands its result to the task, where it is found under the sourceId of
    // the request.
    expectSameResults (expected.result, *task.getPitchTrackResult ("voice"));
}

// Progress climbs through the same marks as the one-thread run, and each pass ends where its
// one-thread counterpart ends.
TEST (ParallelFrameAnalysis, ProgressClimbsToTheOneThreadMarks)
{
    const auto signal = voiceFor (44100.0, 4.4, 1, 9).channel (0);
    const auto sizes = AnalysisFrameSizes::forRate (44100.0);
    const Factory makeSource = [&] { return std::make_unique<SignalSource> (signal, sizes); };
    const auto length = (int64_t) signal.size();
    const auto expected = reference (makeSource, length, 44100.0);
    const auto actual = onThreads (makeSource, length, 44100.0, 4);

    ASSERT_FALSE (actual.progress.empty());
    // Equal neighbours pass as sorted, so a repeated value is allowed but a step back is not.
    EXPECT_TRUE (std::is_sorted (actual.progress.begin(), actual.progress.end()));
    EXPECT_GE (actual.progress.front(), 0.0);

    // The three passes end at 0.7, 0.8 and 1.0. The values are compared exactly, so the threaded
    // run has to report the very same number at the end of each pass, however its steps in between
    // fall.
    for (const double passEnd : { 0.7, 0.8, 1.0 })
        EXPECT_EQ (lastBelow (actual.progress, passEnd), lastBelow (expected.progress, passEnd)) << passEnd;
}

// A stop request ends the run in every pass, and a stopped run yields nothing to store.
TEST (ParallelFrameAnalysis, AStopEndsEveryPass)
{
    const auto signal = voiceFor (44100.0, 4.4, 1, 10).channel (0);
    const auto sizes = AnalysisFrameSizes::forRate (44100.0);
    const Factory makeSource = [&] { return std::make_unique<SignalSource> (signal, sizes); };
    const auto length = (int64_t) signal.size();

    // One stop before any progress, then one inside each pass: 0.3 lies in the first, 0.75 in the
    // second and 0.9 in the third.
    for (const double stopAbove : { -1.0, 0.3, 0.75, 0.9 })
    {
        const auto stopped = onThreads (makeSource, length, 44100.0, 4, [stopAbove] (double p) { return p > stopAbove; });
        EXPECT_FALSE (stopped.completed) << stopAbove;
        const double reached = stopped.progress.empty() ? 0.0 : stopped.progress.back();
        // The run may overshoot its mark, but must not reach the end of the pass it was stopped
        // in. A mark of 0.3 allows anything below 0.7, 0.75 anything below 0.8, and 0.9 anything
        // below 1.0.
        EXPECT_LT (reached, stopAbove < 0.0 ? 0.01 : (stopAbove < 0.7 ? 0.7 : (stopAbove < 0.8 ? 0.8 : 1.0))) << stopAbove;
    }
}

namespace
{
    /** A host side that stops the job once its progress passes a mark. */
    class StoppingStatus : public AnalysisStatusReporter
    {
    public:
        bool providesModelUpdateNotifications() const override   { return true; }
        std::atomic<float>& analysisStatusOf (void*) override        { return status; }
        void markAnalysisProgressUnsynced() override                 {}

        bool getReportedAnalysisProgress (void*, float& progress) const override
        {
            progress = reported;
            return true;
        }

        // The stop is requested from inside the job's own progress report, so it lands at a known
        // point of the run without timing or a second thread.
        void setReportedAnalysisProgress (void*, float progress) override
        {
            reported = progress;
            if (job != nullptr && progress > stopAbove)
                job->signalJobShouldExit();
        }

        std::atomic<float> status { 0.0f };
        float reported = 0.0f;
        juce::ThreadPoolJob* job = nullptr;
        // Progress ends at 1, so the default of 2 is never passed and no stop is requested until a
        // test lowers it.
        float stopAbove = 2.0f;
    };
}

// The job splits a source this long into two ranges.
TEST (ParallelFrameAnalysis, AStoppedJobOnSeveralThreadsStoresNothing)
{
    const auto voice = voiceFor (44100.0, 12.1, 1, 11);
    MemoryAudioReader reader (voice.audio, 44100.0);

    for (const float stopAbove : { 0.3f, 0.75f, 0.9f })
    {
        // Task and status are made anew for each mark, so nothing stored or reported by an earlier
        // round can show up. Both are declared before the job and therefore outlive it.
        PitchTrackTask task;
        StoppingStatus status;
        PitchTrackResult request;
        request.reader = &reader;
        request.sourceId = "voice";
        // Only the address matters to StoppingStatus, which ignores the pointer it is given.
        int hostSource = 0;
        request.audioSource = &hostSource;

        PitchTrackThreadJob job (&task, request, &status);
        // The job takes the status in its constructor, so the pointer back can only be set
        // afterwards, and has to be set before runJob.
        status.job = &job;
        status.stopAbove = stopAbove;

        // A stopped job also returns jobHasFinished, which tells a pool not to run it again.
        // Whether the analysis came to its end is told by hasCompleted alone.
        EXPECT_EQ (job.runJob(), juce::ThreadPoolJob::jobHasFinished);
        EXPECT_FALSE (job.hasCompleted()) << stopAbove;
        EXPECT_FALSE (task.hasPitchTrackResult ("voice")) << stopAbove;
        // The job's own progress stays where the stop left it, while the host side is still told
        // 1.0, so that its display does not hang at a partial value.
        EXPECT_LT (job.getProgress(), 1.0);
        EXPECT_EQ (status.reported, 1.0f) << "finish reports the end";
    }
}
