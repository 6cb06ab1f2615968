/*
 * Runs PitchTrackThreadJob by calling runJob directly, so each analysis is over when the call
 * returns and its result can be read without a pool or waiting. runToTask covers file sources; the
 * tests of host sources pass a FakeStatus, which the job calls back with its progress and which
 * can signal the job to stop from inside that call. The tests compare sizes, flags, pitch and
 * status values with worked figures, a synthetic voice and the in-memory analysis.
 */
#include "analysis/AnalysisStatusReporter.h"
#include "analysis/PitchTrackTask.h"
#include "analysis/PitchTrackThreadJob.h"
#include "support/FrameAnalysisDriver.h"
#include "support/MemoryAudioReader.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace
{
    // An empty vector gives a buffer of one channel and no samples, which the case of a source
    // without audio relies on.
    juce::AudioBuffer<float> monoBuffer (const std::vector<float>& samples)
    {
        juce::AudioBuffer<float> buffer (1, static_cast<int> (samples.size()));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, samples[(size_t) i]);
        return buffer;
    }

    std::vector<float> sine (double hz, double rate, int samples, float amplitude)
    {
        std::vector<float> out ((size_t) samples);
        for (int i = 0; i < samples; ++i)
            out[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        return out;
    }

    PitchTrackResult requestFor (juce::AudioFormatReader& reader, const juce::String& id)
    {
        PitchTrackResult request;
        request.reader = &reader;
        request.sourceId = id;
        return request;
    }

    /** Runs a job on this thread and returns what the task stored (the empty result when nothing). */
    PitchTrackTask::ResultPointer runToTask (juce::AudioFormatReader& reader, const juce::String& id = "source")
    {
        // The task lives only for this call. The returned pointer shares ownership of the result,
        // so callers can go on reading it afterwards.
        PitchTrackTask task;
        PitchTrackThreadJob job (&task, requestFor (reader, id));
        EXPECT_EQ (job.runJob(), juce::ThreadPoolJob::jobHasFinished);
        return task.getPitchTrackResult (id);
    }

    /** A host side with one source; can stop the job once progress passes a mark. */
    class FakeStatus : public AnalysisStatusReporter
    {
    public:
        bool providesModelUpdateNotifications() const override   { return notifications; }
        // The source argument is ignored here and in the calls below, as the fake stands for one
        // source.
        std::atomic<float>& analysisStatusOf (void*) override        { return status; }
        void markAnalysisProgressUnsynced() override                 { ++unsyncedMarks; }

        bool getReportedAnalysisProgress (void*, float& progress) const override
        {
            progress = reported;
            return true;
        }

        void setReportedAnalysisProgress (void*, float progress) override
        {
            reported = progress;
            // Signals from within the job's own progress report, so the stop falls at a repeatable
            // point of the run. The default mark of 2 lies above full progress and never triggers.
            if (job != nullptr && progress > stopAbove)
                job->signalJobShouldExit();
            // Keeps the host status value, not the progress, and just for reports strictly between
            // 0 and 1: at either end the status may be outside its running range.
            if (progress > 0.0f && progress < 1.0f)
                seen.push_back (status.load());
        }

        bool notifications = true;
        std::atomic<float> status { 0.0f };
        float reported = 0.0f;
        int unsyncedMarks = 0;
        std::vector<float> seen;
        juce::ThreadPoolJob* job = nullptr;
        float stopAbove = 2.0f;
    };
}

TEST (PitchTrackThreadJob, AnalysisRateOfEverySourceRate)
{
    // Four rates are expected in all: 44100, 48000, 88200 and 96000. Low rates go up to 44100,
    // rates between two targets such as 64000 go to 48000, and 176400 and 192000 are halved.
    // 352800 goes to 96000 rather than to a quarter of itself.
    const std::pair<double, double> cases[] {
        { 8000.0, 44100.0 },   { 22050.0, 44100.0 }, { 44100.0, 44100.0 }, { 44100.7, 44100.0 },
        { 48000.0, 48000.0 },  { 50000.0, 48000.0 }, { 64000.0, 48000.0 }, { 88200.0, 88200.0 },
        { 96000.0, 96000.0 },  { 176400.0, 88200.0 }, { 192000.0, 96000.0 }, { 352800.0, 96000.0 },
    };

    for (const auto& [source, analysis] : cases)
        EXPECT_EQ (PitchTrackThreadJob::analysisRateFor (source), analysis) << source;
}

TEST (PitchTrackThreadJob, SizesFrameCountAndEndPaddingOfShortSources)
{
    // Frames are the samples at the analysis rate divided by the hop, rounded up, and the padding
    // is the block less the remainder. For 1000 samples and a hop of 256 that is 4 frames and 4096
    // - 232 = 3864; for 750 samples, 3 frames and 4096 - 238 = 3858.
    struct Case { double rate; int samples; double analysisRate; int32_t block, hop; size_t frames; int32_t padding; };
    const Case cases[] {
        { 44100.0, 1000, 44100.0, 4096, 256, 4, 3864 },
        { 44100.0, 512, 44100.0, 4096, 256, 2, 4096 },    // an exact multiple of the hop pads a whole block
        { 44100.0, 0, 44100.0, 4096, 256, 0, 4096 },
        { 88200.0, 1000, 88200.0, 8192, 512, 2, 8192 - 488 },
        { 64000.0, 1000, 48000.0, 4096, 256, 3, 4096 - 750 % 256 },   // 1000 samples are 750 at 48 kHz
    };

    for (const auto& c : cases)
    {
        MemoryAudioReader reader (monoBuffer (sine (220.0, c.rate, c.samples, 0.3f)), c.rate);
        const auto result = runToTask (reader);
        SCOPED_TRACE (c.samples);
        SCOPED_TRACE (c.rate);

        EXPECT_EQ (result->sampleRate, c.analysisRate);
        EXPECT_EQ (result->blockSize, c.block);
        EXPECT_EQ (result->hopSize, c.hop);
        EXPECT_EQ (result->frameCount(), c.frames);
        EXPECT_EQ (result->endPadding, c.padding);
        EXPECT_TRUE (result->hasConsistentLengths());
        // With no frames at all one value remains, so the call to back() below is valid in every
        // case.
        EXPECT_EQ (result->onsetStrength.size(), std::max<size_t> (c.frames, 1));   // the onset curve misses the last frame
        EXPECT_EQ (result->onsetStrength.back(), 0.0f);

        if (c.frames > 0)
        {
            // Fatal on failure, because front() on an empty vector would be undefined.
            ASSERT_FALSE (result->notes.empty());
            EXPECT_EQ (result->notes.front().firstFrame, 0);
            EXPECT_TRUE (result->notes.front().reservedFlagA && result->notes.front().reservedFlagB);
        }
        else
        {
            EXPECT_TRUE (result->notes.empty());
        }
    }
}

TEST (PitchTrackThreadJob, StereoFlagNeedsAMeanChannelDifferenceAboveThreshold)
{
    // A constant offset between the channels is their mean absolute difference inside the source.
    const std::pair<float, bool> cases[] { { 0.0f, false }, { 0.009f, false }, { 0.012f, true }, { 0.2f, true } };
    const auto left = sine (330.0, 44100.0, 20000, 0.3f);

    // The offsets 0.009 and 0.012 bracket the threshold from either side. Offset 0 stands for two
    // equal channels, and the mono reader below has no second channel to differ.
    for (const auto& [offset, differs] : cases)
    {
        juce::AudioBuffer<float> stereo (2, (int) left.size());
        for (int i = 0; i < stereo.getNumSamples(); ++i)
        {
            stereo.setSample (0, i, left[(size_t) i]);
            stereo.setSample (1, i, left[(size_t) i] + offset);
        }

        MemoryAudioReader reader (std::move (stereo), 44100.0);
        EXPECT_EQ (runToTask (reader)->channelsDiffer, differs) << offset;
    }

    MemoryAudioReader mono (monoBuffer (left), 44100.0);
    EXPECT_FALSE (runToTask (mono)->channelsDiffer);
}

TEST (PitchTrackThreadJob, VoicedFramesFollowTheSungPitchAndMatchTheSignalDriver)
{
    auto settings = SungVoiceSettings::melody ({ 57.0f, 62.0f, 65.0f }, 0.45, 0.15);
    settings.jitter = 0.003f;
    settings.breathSnrDb = 30.0f;
    const auto voice = generateSungVoice (settings);

    MemoryAudioReader reader (voice.audio, voice.sampleRate);
    const auto result = runToTask (reader);
    ASSERT_GT (result->frameCount(), 0u);

    // Frame k is centred on sample k * hop (the block reader's placement).
    const auto truth = voice.pitchAtHops (result->hopSize, 0);
    int compared = 0, gross = 0;

    // Bounded by the shorter of the two curves, since their lengths need not agree.
    for (size_t k = 0; k < result->frameCount() && k < truth.size(); ++k)
    {
        // Only frames that both sides call voiced are compared. This also keeps a zero truth out
        // of the division below.
        if (! result->voiced[k] || truth[k] <= 0.0f)
            continue;

        // The curve holds cycles per block, so rate / block converts it to hertz: at 44100 and a
        // block of 4096, a value of 20.43 is about 220 Hz.
        const double hz = result->pitchCurve[k] * result->sampleRate / result->blockSize;
        ++compared;
        // An octave has 1200 cents, so an error counts as gross beyond half a semitone.
        gross += std::abs (1200.0 * std::log2 (hz / truth[k])) > 50.0 ? 1 : 0;
    }

    // The minimum keeps the next check from passing on a handful of frames. The division is an
    // integer one: 150 compared frames allow 5 gross errors.
    EXPECT_GT (compared, 120);
    EXPECT_LE (gross, compared / 30);

    // The reader path and the in-memory path are the same passes: same frames, same curves.
    const auto direct = analysePitchTrack (voice.channel (0), voice.sampleRate);
    // Exact equality without a tolerance, so a change to the arithmetic of just one path shows up
    // here.
    EXPECT_EQ (result->pitchCurve, direct.track.pitchCurve);
    EXPECT_EQ (result->voiced, direct.track.voiced);
    // Boundaries enclose the notes: three notes have four of them.
    EXPECT_EQ (result->notes.size() + 1, direct.noteBoundaries.size());
}

TEST (PitchTrackThreadJob, AStoppedJobStoresNothing)
{
    const auto voice = generateSungVoice (SungVoiceSettings::melody ({ 60.0f }, 0.5, 0.1));
    MemoryAudioReader reader (voice.audio, voice.sampleRate);

    // The negative mark stops the job before it starts; the others stop it once the reported
    // progress has passed 0.3, 0.75 or 0.9, so different stages of the analysis are cut short.
    for (float stopAbove : { -1.0f, 0.3f, 0.75f, 0.9f })
    {
        PitchTrackTask task;
        FakeStatus status;
        auto request = requestFor (reader, "source");
        int hostSource = 0;
        request.audioSource = &hostSource;

        PitchTrackThreadJob job (&task, request, &status);
        // The job needs the status in its constructor, so the way back to the job can be set only
        // afterwards.
        status.job = &job;
        status.stopAbove = stopAbove;

        if (stopAbove < 0.0f)
            job.signalJobShouldExit();

        // A stopped job reports itself finished like a completed one; hasCompleted tells the two
        // apart.
        EXPECT_EQ (job.runJob(), juce::ThreadPoolJob::jobHasFinished);
        EXPECT_FALSE (job.hasCompleted()) << stopAbove;
        EXPECT_FALSE (task.hasPitchTrackResult ("source")) << stopAbove;
        EXPECT_EQ (task.getPitchTrackResult ("source"), PitchTrackTask::emptyResult());
        EXPECT_LT (job.getProgress(), 1.0);
        EXPECT_EQ (status.status.load(), 0.0f) << "a first run finishes at 0";
        // The host is told 1 even though the job's own progress stays below 1, so a stopped run
        // does not look as if it were still going.
        EXPECT_EQ (status.reported, 1.0f);
    }
}

TEST (PitchTrackThreadJob, HostStatusValueThroughARun)
{
    struct Case { float before; float runningBase; float after; };
    // While running, the status is a base plus a fraction: a source at 0 moves within 4 to 5 and
    // ends at 0, one at 1 moves within 6 to 7 and ends at 1. The last two cases start from values
    // already in those ranges and must end the same way.
    const Case cases[] { { 0.0f, 4.0f, 0.0f }, { 1.0f, 6.0f, 1.0f }, { 4.5f, 4.0f, 0.0f }, { 7.0f, 6.0f, 1.0f } };
    MemoryAudioReader reader (monoBuffer (sine (220.0, 44100.0, 8000, 0.3f)), 44100.0);

    for (const auto& c : cases)
    {
        FakeStatus status;
        status.status = c.before;
        int hostSource = 0;
        auto request = requestFor (reader, "source");
        request.audioSource = &hostSource;

        PitchTrackTask task;
        PitchTrackThreadJob job (&task, request, &status);
        job.runJob();

        // Without this the loop below would pass on an empty list and prove nothing.
        ASSERT_FALSE (status.seen.empty());
        for (float value : status.seen)
        {
            EXPECT_GE (value, c.runningBase) << c.before;
            EXPECT_LE (value, c.runningBase + 1.0f) << c.before;
        }

        EXPECT_EQ (status.status.load(), c.after) << c.before;
        EXPECT_GT (status.unsyncedMarks, 2);
        ASSERT_TRUE (task.hasPitchTrackResult ("source"));
        EXPECT_EQ (task.getPitchTrackResult ("source")->reader, nullptr) << "a host source's reader stays with its job";
    }

    // Without model-update notifications the value stays; only the reported progress moves.
    FakeStatus quiet;
    quiet.notifications = false;
    int hostSource = 0;
    auto request = requestFor (reader, "source");
    request.audioSource = &hostSource;
    // A null task is accepted: the analysis runs to its end and has nowhere to store the result,
    // while the status is still reported.
    PitchTrackThreadJob job (nullptr, request, &quiet);
    job.runJob();
    EXPECT_EQ (quiet.status.load(), 0.0f);
    EXPECT_EQ (quiet.unsyncedMarks, 0);
    EXPECT_EQ (quiet.reported, 1.0f);
}
