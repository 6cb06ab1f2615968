#pragma once

#include "analysis/AnalysisFrameSizes.h"
#include "analysis/GlobalThreadPoolJob.h"
#include "analysis/PitchFrameAnalyser.h"
#include "analysis/PitchTrack.h"
#include "model/PitchTrackResult.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class AnalysisStatusReporter;
class FftLowPassFilter;
class PitchTrackTask;

/** The intermediate products of one analysis, kept for tests and tools that look inside. */
struct PitchTrackStages
{
    std::unique_ptr<PitchFrameAnalyser> analyser;   // classified, with lags and period marks
    std::vector<float> novelty, level;
    std::set<int32_t> boundaryFrames;               // novelty boundaries plus the voicing edges
    PitchTrack track;
    std::vector<float> peakVariation, pitchVariation, onset;
    std::vector<int32_t> noteBoundaries;
    bool channelsDiffer = false;
    std::vector<uint8_t> frameVaries;               // 0 where no pitch can be: never voiced; empty: all may be
};

/** The whole analysis of one audio source, run on a GlobalThreadPool worker.

    Three passes over the source, hop by hop: frame analysis of the raw and low-passed blocks (with
    the stereo test), spectral features of the raw blocks followed by frame classification, and the
    period marks of a freshly primed low-pass stream. The final stages build the pitch curve, the
    onset curve and the notes, and the result goes to the task. The pool's stop request is tested
    before every frame and between the stages; a stopped job stores nothing. runJob() spreads the
    frames of each pass over threads of its own (ParallelFrameAnalysis), with the same result.

    The passes are public static functions over a BlockSource so that tools and tests drive exactly
    the same code on signals held in memory.
*/
class PitchTrackThreadJob : public GlobalThreadPoolJob
{
public:
    /** task may be null (the result is then only kept in the job); status is the host side's
        analysis state of request.audioSource, null without a host. The request's reader belongs
        to the caller and outlives the job. */
    PitchTrackThreadJob (PitchTrackTask* task, const PitchTrackResult& request,
                         AnalysisStatusReporter* status = nullptr);

    /** The same for a reader the job owns (it becomes the request's reader): a host source's
        reader stays with the job, a file's goes to the task with the finished result. */
    PitchTrackThreadJob (PitchTrackTask* task, const PitchTrackResult& request,
                         std::unique_ptr<juce::AudioFormatReader> readerToOwn, AnalysisStatusReporter* status = nullptr);
    ~PitchTrackThreadJob() override;

    JobStatus runJob() override;

    /** 0 to 1; any thread. */
    double getProgress() const noexcept   { return progress.load (std::memory_order_relaxed); }

    /** The request, and after a completed run the analysis too. Read it only when the job has left
        the pool. */
    const PitchTrackResult& getResult() const noexcept   { return result; }

    /** The request reader's length in samples, 0 without a reader. */
    int64_t getSourceLength() const noexcept   { return sourceLength; }

    /** Whether the last run went through to the hand-over. */
    bool hasCompleted() const noexcept   { return completed.load(); }

    /** The analysis rate of a source rate: 44100, 48000, 88200 or 96000. */
    static double analysisRateFor (double sourceRate) noexcept;

    //==============================================================================
    /** Blocks of a source in analysis order: the block for a position, mean channel first. */
    class BlockSource
    {
    public:
        virtual ~BlockSource() = default;

        /** frameSize samples of the mono block for the position; valid until the next call. */
        virtual const float* readBlock (int64_t position) = 0;

        /** Mean absolute difference of the channels of the last block read; 0 for mono. */
        virtual float channelDifference() const   { return 0.0f; }

        virtual bool isStereo() const   { return false; }

        /** Whether a block read after a jump is the one reading in order gives; not so for a
            resampled stream, which starts afresh where it is sent. */
        virtual bool readsAnyPositionExactly() const   { return true; }
    };

    /** Stop test and progress sink of the passes; either may be empty. */
    struct PassControl
    {
        std::function<bool()> shouldStop;
        std::function<void (double)> setProgress;

        bool stopped() const   { return shouldStop && shouldStop(); }
        void report (double p) const   { if (setProgress) setProgress (p); }
    };

    static int64_t frameCountFor (int64_t length, int32_t hop) noexcept   { return (length + hop - 1) / hop; }

    /** Pushes one frame's worth of blocks from position 0 into the filter. */
    static void primeFilter (FftLowPassFilter& filter, BlockSource& filterInput, int32_t hop);

    /** Pass 1: progress 0 to 0.7. False when stopped. */
    static bool analyseFramesPass (PitchFrameAnalyser& analyser, FftLowPassFilter& filter, BlockSource& filterInput,
                                   BlockSource& raw, int64_t length, const PassControl& control,
                                   bool& channelsDiffer);

    /** Pass 2: progress 0.7 to 0.8; fills novelty, level and the novelty boundaries. False when stopped. */
    static bool spectralFeaturesPass (const AnalysisFrameSizes& sizes, BlockSource& raw, int64_t length,
                                      const PassControl& control, PitchTrackStages& stages);

    /** Pass 3: progress 0.8 to 1; the filter is reset and primed again first, and blocks whose periods
        the pitch track ignores are passed over where the source reads any position exactly. False
        when stopped. */
    static bool markPeriodsPass (PitchFrameAnalyser& analyser, FftLowPassFilter& filter, BlockSource& filterInput,
                                 int64_t length, const PassControl& control);

    /** Pitch track, onset curve and note boundaries after the three passes. */
    static void finishStages (double analysisRate, PitchTrackStages& stages);

    /** Everything, in order; false when stopped. */
    static bool analyseSource (BlockSource& filterInput, BlockSource& raw, int64_t length, double analysisRate,
                               const PassControl& control, PitchTrackStages& stages);

    /** Copies the analysis into a result (rate, sizes and padding included). */
    static void storeStages (const PitchTrackStages& stages, double analysisRate, int64_t length,
                             PitchTrackResult& result);

private:
    void setProgress (double p);
    void start();
    void finish();
    bool analyse();

    std::atomic<double> progress { 0.0 };
    std::atomic<bool> completed { false };
    PitchTrackTask* const task;
    AnalysisStatusReporter* const status;
    std::unique_ptr<juce::AudioFormatReader> ownedReader;
    PitchTrackResult result;
    const int64_t sourceLength;

    JUCE_DECLARE_NON_COPYABLE (PitchTrackThreadJob)
};
