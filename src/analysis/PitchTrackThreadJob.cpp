/*
 * Runs one pitch analysis as a thread pool job and hands the finished result to the task. The job
 * first surveys the source for frames without any movement and for a cancelling stereo mean, then
 * has three passes run over it: frame analysis, spectral features and period marking.
 * PitchTrackStages carries what one pass finds to the next, so their order is fixed, and
 * storeStages copies it into the result at the end. Blocks reach the passes through BlockSource,
 * while PassControl carries stop requests in and progress out. For host sources, start,
 * setProgress and finish keep the status reporter up to date.
 */
#include "PitchTrackThreadJob.h"

#include "analysis/AnalysisStatusReporter.h"
#include "analysis/BlockReader.h"
#include "analysis/FftLowPassFilter.h"
#include "analysis/FiniteSampleReader.h"
#include "analysis/LowPassBlockStream.h"
#include "analysis/NoteBoundaries.h"
#include "analysis/OnsetCurves.h"
#include "analysis/ParallelFrameAnalysis.h"
#include "analysis/PitchTrackTask.h"
#include "analysis/SpectralFeatureAnalyser.h"
#include "model/EngineGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float lowPassEdgeHz = 1200.0f;      // the kernel's sinc factor: a 600 Hz pass band
    constexpr float stereoDifference = 0.01f;     // mean absolute channel difference of a stereo source
    constexpr float publishStep = 0.01f;          // the host hears of progress at most this often

    /** Blocks from a BlockReader: the mean, and both channels of a two-channel source. */
    class ReaderBlocks : public PitchTrackThreadJob::BlockSource
    {
    public:
        // The source has to be set before the channel count is asked for. A two-channel source
        // gets three buffer channels (mean, first, second), any other count gets the mean alone.
        // Clearing the buffer gives lastBlock() defined samples before the first read.
        ReaderBlocks (juce::AudioFormatReader* reader, const AnalysisFrameSizes& sizes, double rate)
            : blockReader (sizes.frameSize, sizes.hop, rate)
        {
            blockReader.setSource (*reader);
            blockReader.prepare();
            stereo = blockReader.getNumChannels() == 2;
            buffer.setSize (stereo ? 3 : 1, sizes.frameSize);
            buffer.clear();
        }

        // The pointer leads into the shared buffer, so the next read on this object overwrites
        // what it shows. The channels stay available beside the mean whichever of them is
        // returned.
        const float* readBlock (int64_t position) override
        {
            blockReader.readBlock (buffer, position);
            return buffer.getReadPointer (firstChannelOnly ? 1 : 0);
        }

        bool readsAnyPositionExactly() const override   { return ! blockReader.isResampling(); }

        /** From now on the blocks are the first channel's rather than the mean's. */
        void readFirstChannelOnly()   { firstChannelOnly = stereo; }

        /** The block last read: the mean, then the channels of a two-channel source. */
        const juce::AudioBuffer<float>& lastBlock() const noexcept   { return buffer; }

        // Measures the block last read, so it has to follow readBlock. A constant 0.50 on the left
        // against 0.48 on the right gives 0.02, which is over stereoDifference. Reading the first
        // channel only does not change the outcome, as channels 1 and 2 are compared directly.
        float channelDifference() const override
        {
            if (! stereo)
                return 0.0f;

            const auto* left = buffer.getReadPointer (1);
            const auto* right = buffer.getReadPointer (2);
            const int n = buffer.getNumSamples();
            double sum = 0.0;

            for (int i = 0; i < n; ++i)
                sum += std::abs (left[i] - right[i]);

            return static_cast<float> (sum / n);
        }

        bool isStereo() const override   { return stereo; }

        int64_t length() const   { return blockReader.getLengthAtTargetRate(); }

    private:
        BlockReader blockReader;
        juce::AudioBuffer<float> buffer;
        bool stereo = false;
        bool firstChannelOnly = false;
    };

    constexpr int32_t minTurnsPerFrame = 4;     // a 55 Hz tone turns about ten times in a 4096 block
    constexpr double cancellingMeanRatio = 0.01;   // the mean 20 dB below the quieter channel

    /** Turning points (sign changes of the slope, flat steps ignored) in samples [from, to). */
    int32_t turningPoints (const float* x, int32_t from, int32_t to, float& lastSlope)
    {
        int32_t turns = 0;

        // The slope needs the sample before, and sample 0 of the block has none, hence the start
        // at 1. Later hops find their predecessor inside the same block.
        for (int32_t i = std::max (1, from); i < to; ++i)
        {
            const float slope = x[i] - x[i - 1];

            if (slope == 0.0f)
                continue;

            // A lastSlope of 0 means that no slope has been seen yet, so the first rise or fall is
            // no turn. The samples 0, 1, 1, 0 have the slopes 1, 0 and -1: the flat step is
            // skipped and one turn is counted.
            if ((slope > 0.0f) != (lastSlope > 0.0f) && lastSlope != 0.0f)
                ++turns;

            lastSlope = slope;
        }

        return turns;
    }

    /** One read of the source before the passes: which frames' blocks vary at all (silence, DC
        and steps do not: no pitch can be found in them), and whether the mean of two channels
        cancels (one channel inverted), in which case the analysis reads the first channel. */
    struct SourceSurvey
    {
        // One entry per frame, 1 where the block has enough turning points and 0 where it has not.
        // finishStages clears the voiced flag of the frames with 0.
        std::vector<uint8_t> frameVaries;
        bool meanCancels = false;

        SourceSurvey (ReaderBlocks& raw, int64_t length, const AnalysisFrameSizes& sizes)
        {
            const auto frames = PitchTrackThreadJob::frameCountFor (length, sizes.hop);
            // Frames are judged by a sliding sum over this many hops, which relies on the frame
            // size being a whole multiple of the hop.
            const int32_t hopsPerBlock = sizes.frameSize / sizes.hop;
            std::vector<int32_t> hopTurns;
            double energy[3] {};
            int32_t inBlock = 0;
            float lastSlope[2] {};   // the mean's, and the first channel's (its mean may cancel)
            frameVaries.reserve ((size_t) frames);

            for (int64_t k = 0; k < frames; ++k)
            {
                // This refers to the reader's own buffer, so taking it before the read is fine: it
                // shows the new samples once readBlock has filled them in.
                const auto& block = raw.lastBlock();
                raw.readBlock (k * sizes.hop);

                // Sequential reads bring one new hop, at the end of the block; the first brings all.
                const int32_t firstNew = k == 0 ? 0 : sizes.frameSize - sizes.hop;
                for (int32_t h = firstNew; h < sizes.frameSize; h += sizes.hop)
                {
                    // lastSlope lives outside the loops, so a turn that falls on the border
                    // between two hops or two blocks is still counted, and counted once.
                    hopTurns.push_back (turningPoints (block.getReadPointer (0), h, h + sizes.hop, lastSlope[0]));

                    // The larger count wins. With one channel inverted the mean is flat and has no
                    // turns, but the first channel still shows that the frame varies.
                    if (raw.isStereo())
                        hopTurns.back() = std::max (hopTurns.back(), turningPoints (block.getReadPointer (1), h, h + sizes.hop, lastSlope[1]));

                    inBlock += hopTurns.back();

                    // Drops the hop that has just left the block. With 4 hops per block, the fifth
                    // entry makes the size 5 and removes index 5 - 1 - 4 = 0, leaving the sum of
                    // entries 1 to 4.
                    if ((int32_t) hopTurns.size() > hopsPerBlock)
                        inBlock -= hopTurns[hopTurns.size() - 1 - (size_t) hopsPerBlock];

                    // Runs over the new hops alone, so overlapping blocks do not count a sample
                    // twice. Index 0 is the mean, 1 and 2 are the channels of a two-channel
                    // source; otherwise those two stay 0.
                    for (int c = 0; c < block.getNumChannels() && c < 3; ++c)
                        for (int32_t i = h; i < h + sizes.hop; ++i)
                            energy[c] += double (block.getSample (c, i)) * block.getSample (c, i);
                }

                frameVaries.push_back (inBlock >= minTurnsPerFrame ? 1 : 0);
            }

            // With an energy of 1.0 in both channels, a mean below 0.01 counts as cancelled. If
            // one channel is entirely silent, quieter is 0 and the mean is kept, since nothing can
            // cancel it.
            const double quieter = std::min (energy[1], energy[2]);
            meanCancels = raw.isStereo() && quieter > 0.0 && energy[0] < cancellingMeanRatio * quieter;
        }
    };

    /** Where frame k's block centre lies on the scale the passes report progress on. */
    double passFraction (int64_t k, int64_t length, const AnalysisFrameSizes& sizes)
    {
        // With 4096 samples per frame, a hop of 1024 and a length of 18432, frame 0 gives 2048 /
        // 20480 = 0.1 and frame 8 gives 10240 / 20480 = 0.5. The added half also keeps the divisor
        // above zero for an empty source.
        const double half = sizes.frameSize / 2;
        return (half + double (k) * sizes.hop) / (double (length) + half);
    }

    constexpr float unknownStatus = toStatusValue (AnalysisStatus::unknown);
    constexpr float finishedStatusValue = toStatusValue (AnalysisStatus::finished);
    constexpr float runBase = toStatusValue (AnalysisStatus::runBase);
    constexpr float nextRunBase = toStatusValue (AnalysisStatus::nextRunBase);

    /** The status value while an analysis starts: a run already under way keeps its base, an
        unknown source starts the first, and anything else the other one. */
    float startedStatus (float value) noexcept
    {
        // A running analysis stores its base plus its progress, so the tests use >= to recognise
        // the base underneath any progress.
        if (value >= nextRunBase)     return nextRunBase;
        if (value >= runBase)         return runBase;
        if (value == unknownStatus)   return runBase;
        return nextRunBase;
    }

    // The base that setProgress adds its value to. A run keeps the base it is on, a finished
    // source moves to nextRunBase and an unknown one to runBase; whatever remains counts from the
    // plain running value.
    float progressBase (float value) noexcept
    {
        if (value >= nextRunBase)          return nextRunBase;
        if (value >= runBase)              return runBase;
        if (value == finishedStatusValue)  return nextRunBase;
        if (value == unknownStatus)        return runBase;
        return toStatusValue (AnalysisStatus::running);
    }

    // The base of the run decides how it ends: one on nextRunBase becomes finished, one on runBase
    // goes back to unknown. Values below runBase become finished too, except unknown, which stays
    // as it is.
    float finishedStatus (float value) noexcept
    {
        if (value >= nextRunBase || (value < runBase && value != unknownStatus))
            return finishedStatusValue;
        return unknownStatus;
    }

    // Applies change to the status atomically and tells whether a value was written. change may
    // run several times for one call, so it must do nothing but compute next from current;
    // returning false leaves the status alone.
    template <typename Change>
    bool changeStatus (std::atomic<float>& statusValue, Change change)
    {
        float current = statusValue.load();

        for (;;)
        {
            float next = current;

            if (! change (current, next))
                return false;

            // On failure the exchange loads the value now stored into current, so the next round
            // computes from what another thread wrote. The weak form may also fail without a
            // reason, which the loop absorbs.
            if (statusValue.compare_exchange_weak (current, next))
                return true;
        }
    }
}

namespace
{
    // Works on its own copy, so the caller's request keeps its reader. It lets the owning
    // constructor set the reader while result is being initialised.
    PitchTrackResult withReader (PitchTrackResult request, juce::AudioFormatReader* reader)
    {
        request.reader = reader;
        return request;
    }
}

// The reader stays with the caller and has to outlive the job. Without a reader the source length
// is 0 and analyse() gives up at once.
PitchTrackThreadJob::PitchTrackThreadJob (PitchTrackTask* taskToUse, const PitchTrackResult& request,
                                          AnalysisStatusReporter* statusToUse)
    : task (taskToUse), status (statusToUse), result (request),
      sourceLength (result.reader != nullptr ? result.reader->lengthInSamples : 0)
{
}

// result takes its pointer from ownedReader, and sourceLength reads result. Members are
// initialised in the order of their declaration, so the class has to declare ownedReader, result
// and sourceLength in that order.
PitchTrackThreadJob::PitchTrackThreadJob (PitchTrackTask* taskToUse, const PitchTrackResult& request,
                                          std::unique_ptr<juce::AudioFormatReader> readerToOwn,
                                          AnalysisStatusReporter* statusToUse)
    : task (taskToUse), status (statusToUse), ownedReader (std::move (readerToOwn)),
      result (withReader (request, ownedReader.get())),
      sourceLength (result.reader != nullptr ? result.reader->lengthInSamples : 0)
{
}

PitchTrackThreadJob::~PitchTrackThreadJob() = default;

double PitchTrackThreadJob::analysisRateFor (double sourceRate) noexcept
{
    // The fraction is cut off before comparing, so 48000.5 is looked up as 48000. A rate on the
    // list is kept. For others, 22050 gives 44100, 64000 gives 48000 and 192000 gives 96000.
    const auto r = static_cast<int64_t> (sourceRate);

    for (const auto rate : EngineGeometry::analysisRates)
        if (double (r) == rate)
            return rate;

    if (r < 44100)
        return 44100.0;
    // Halving 176400 gives exactly 88200; the tests below would send it to 96000 instead.
    if (r == 176400)
        return 88200.0;
    if (r <= 96000)
        return 48000.0;
    return 96000.0;
}

//==============================================================================
void PitchTrackThreadJob::primeFilter (FftLowPassFilter& filter, BlockSource& filterInput, int32_t hop)
{
    // Fills the filter with the blocks from 0 up to one frame's worth. analyseFramesPass continues
    // with the block right after these, so the two must agree on getBlocksPerFrame().
    for (int32_t b = 0; b < filter.getBlocksPerFrame(); ++b)
        filter.pushBlock (filterInput.readBlock (int64_t (b) * hop));
}

bool PitchTrackThreadJob::analyseFramesPass (PitchFrameAnalyser& analyser, FftLowPassFilter& filter,
                                             BlockSource& filterInput, BlockSource& raw, int64_t length,
                                             const PassControl& control, bool& channelsDiffer)
{
    const auto& sizes = analyser.getSizes();
    // The filter is fed this far ahead of the frame being analysed. With 4 blocks per frame and a
    // hop of 1024, priming pushes the blocks at 0 to 3072 and frame 0 pushes the one at 4096.
    const int64_t ahead = int64_t (filter.getBlocksPerFrame()) * sizes.hop;
    std::vector<float> lowPassed (static_cast<size_t> (sizes.frameSize));
    const bool testStereo = raw.isStereo();

    for (int64_t k = 0; k < frameCountFor (length, sizes.hop); ++k)
    {
        if (control.stopped())
            return false;

        filter.pushBlock (filterInput.readBlock (k * sizes.hop + ahead));
        filter.readOutput (lowPassed.data());
        const float* rawBlock = raw.readBlock (k * sizes.hop);
        analyser.analyseFrame (rawBlock, lowPassed.data());

        // Has to follow the raw read above, whose channels it compares. One differing block
        // settles the question for the whole source, after which the comparison is skipped.
        if (testStereo && ! channelsDiffer && raw.channelDifference() > stereoDifference)
            channelsDiffer = true;

        // This pass covers the first 0.7 of the progress, the spectral pass the next 0.1 and the
        // period pass the last 0.2.
        control.report (0.7 * passFraction (k, length, sizes));
    }

    return true;
}

bool PitchTrackThreadJob::spectralFeaturesPass (const AnalysisFrameSizes& sizes, BlockSource& raw, int64_t length,
                                                const PassControl& control, PitchTrackStages& stages)
{
    SpectralFeatureAnalyser spectral (sizes.highRate ? 2 : 1);

    for (int64_t k = 0; k < frameCountFor (length, sizes.hop); ++k)
    {
        if (control.stopped())
            return false;

        const float* block = raw.readBlock (k * sizes.hop);
        // Both calls take the same block, so the novelty and level curves share their frame
        // numbering, which computeOnsetCurve relies on when it combines them.
        spectral.addSpectrumFrame (block, sizes.frameSize);
        spectral.addBandLevelFrame (block, sizes.frameSize);
        control.report (0.7 + 0.1 * passFraction (k, length, sizes));
    }

    // The curves are computed once all frames are in. A stopped pass returns before this and
    // leaves these stages unset.
    stages.novelty = spectral.computeNoveltyCurve();
    stages.level = spectral.computeLevelCurve();
    stages.boundaryFrames = findNoveltyBoundaries (stages.novelty);
    return true;
}

bool PitchTrackThreadJob::markPeriodsPass (PitchFrameAnalyser& analyser, FftLowPassFilter& filter,
                                           BlockSource& filterInput, int64_t length, const PassControl& control)
{
    const auto& sizes = analyser.getSizes();
    LowPassBlockStream lowPassed (filter, filterInput);

    // When a position cannot be read exactly on its own, all blocks go through the filter in
    // order, even those whose periods are not measured.
    const bool mayJump = filterInput.readsAnyPositionExactly();

    for (int64_t k = 0; k < frameCountFor (length, sizes.hop); ++k)
    {
        if (control.stopped())
            return false;

        // Blocks inside unvoiced stretches need no filtering where jumping over them is exact.
        if (! mayJump || analyser.blockMeasuresPeriods (k))
            analyser.markPeriods (static_cast<int32_t> (k * sizes.hop), lowPassed.blockOf (k));

        control.report (0.8 + 0.2 * passFraction (k, length, sizes));
    }

    return true;
}

void PitchTrackThreadJob::finishStages (double analysisRate, PitchTrackStages& stages)
{
    auto& analyser = *stages.analyser;
    stages.track = analyser.buildPitchTrack (analysisRate);

    // Overrules the analyser where the survey found no movement. This must happen before the onset
    // curve and the note boundaries are computed, as both read the voiced flags. An empty
    // frameVaries leaves the track as it was.
    for (size_t j = 0; j < stages.frameVaries.size() && j < stages.track.voiced.size(); ++j)
        if (stages.frameVaries[j] == 0)
            stages.track.voiced[j] = false;

    stages.peakVariation = envelopeFeatureCurve (analyser.getFramePeaks());
    stages.pitchVariation = pitchVariationCurve (stages.track.pitchCurve);
    stages.onset = computeOnsetCurve (stages.novelty, stages.level, stages.pitchVariation, stages.peakVariation,
                                      stages.track.voiced, analyser.getFramePeaksAbs());

    stages.noteBoundaries = pickNoteBoundaries (stages.onset, analyser.getFramePeaks(), stages.track.voiced,
                                                analyser.getSilentFlags(),
                                                static_cast<int32_t> (stages.track.pitchCurve.size()));
}

bool PitchTrackThreadJob::analyseSource (BlockSource& filterInput, BlockSource& raw, int64_t length,
                                         double analysisRate, const PassControl& control, PitchTrackStages& stages)
{
    const auto sizes = AnalysisFrameSizes::forRate (analysisRate);
    // The edge is given as a fraction of the sample rate: 1200 / 48000 = 0.025.
    FftLowPassFilter filter (lowPassEdgeHz / static_cast<float> (analysisRate), sizes.frameSize, sizes.hop);
    stages.analyser = std::make_unique<PitchFrameAnalyser> (sizes);
    // The frame pass can set this flag but does not clear it, so it starts out false here.
    stages.channelsDiffer = false;

    primeFilter (filter, filterInput, sizes.hop);

    if (! analyseFramesPass (*stages.analyser, filter, filterInput, raw, length, control, stages.channelsDiffer))
        return false;

    if (control.stopped() || ! spectralFeaturesPass (sizes, raw, length, control, stages))
        return false;

    // Belongs between these two passes: it needs the boundary frames that the spectral pass stores
    // last, and the period pass then asks the analyser which blocks to measure.
    stages.analyser->classifyFrames (stages.boundaryFrames);

    if (! markPeriodsPass (*stages.analyser, filter, filterInput, length, control))
        return false;

    // finishStages does not look at the control, so this is the last chance to stop before it
    // runs.
    if (control.stopped())
        return false;

    finishStages (analysisRate, stages);
    return true;
}

void PitchTrackThreadJob::storeStages (const PitchTrackStages& stages, double analysisRate, int64_t length,
                                       PitchTrackResult& result)
{
    const auto sizes = AnalysisFrameSizes::forRate (analysisRate);
    const auto& analyser = *stages.analyser;

    result.sampleRate = analysisRate;
    result.blockSize = sizes.frameSize;
    result.hopSize = sizes.hop;
    // With a frame of 4096, a hop of 1024 and a length of 10000, the remainder is 784 and the
    // padding 3312. A length that is a multiple of the hop gives a full frame of padding.
    result.endPadding = sizes.frameSize - static_cast<int32_t> (length % sizes.hop);
    result.channelsDiffer = stages.channelsDiffer;

    result.pitchCurve = stages.track.pitchCurve;
    result.voiced = stages.track.voiced;
    result.silent = analyser.getSilentFlags();
    result.unvoicedSegments.clear();

    for (const auto& segment : analyser.getUnvoicedSegments())
        result.unvoicedSegments.emplace_back (segment.first, segment.last);

    result.framePeak = analyser.getFramePeaks();
    result.zeroCrossingRate = analyser.getZeroCrossingRates();
    result.framePeakAbs = analyser.getFramePeaksAbs();

    result.notes.clear();

    // Neighbouring boundaries enclose one note, and a note ends on the frame where the next
    // begins: 0, 12, 30 gives 0 to 12 and 12 to 30. Writing j + 1 < size() keeps an empty list
    // from wrapping the unsigned size; fewer than two boundaries give no notes.
    for (size_t j = 0; j + 1 < stages.noteBoundaries.size(); ++j)
    {
        Note note;
        note.firstFrame = stages.noteBoundaries[j];
        note.endFrame = stages.noteBoundaries[j + 1];
        note.reservedFlagA = true;
        note.reservedFlagB = true;
        result.notes.push_back (note);
    }

    result.onsetStrength = normaliseOnsetStrength (stages.onset);
}

//==============================================================================
juce::ThreadPoolJob::JobStatus PitchTrackThreadJob::runJob()
{
    completed = false;
    start();

    if (! shouldExit() && analyse())
    {
        setProgress (1.0);

        // Asked again because a stop may arrive while the last steps run; the result is then
        // dropped and completed stays false.
        if (! shouldExit())
        {
            completed = true;

            // A file's reader goes with its result, to the first editor that takes it; a host
            // source's reader stays with its job.
            if (task != nullptr && result.audioSource == nullptr && ownedReader != nullptr)
                task->addResult (result, std::move (ownedReader));
            else if (task != nullptr)
                task->addResult (result);
        }
    }

    // Reached after success, failure and cancellation alike, so the host does not keep showing a
    // running analysis. It comes after addResult, so the result is stored before the status says
    // the run is over. The reader may belong to the task by now, and finish() does not touch it.
    finish();
    return jobHasFinished;
}

bool PitchTrackThreadJob::analyse()
{
    if (result.reader == nullptr)
        return false;

    const double rate = analysisRateFor (result.reader->sampleRate);
    const auto sizes = AnalysisFrameSizes::forRate (rate);
    setProgress (0.0);

    ReaderBlocks raw (result.reader, sizes, rate);
    const int64_t length = raw.length();
    const SourceSurvey survey (raw, length, sizes);
    const bool firstChannelOnly = survey.meanCancels;

    auto* reader = result.reader;
    // Every call builds a block reader and buffer of its own over the same audio reader, so the
    // sources made here do not overwrite each other's blocks. The values are captured by copy, and
    // the channel choice of the survey applies to all of them.
    const ParallelFrameAnalysis::SourceFactory makeSource = [reader, sizes, rate, firstChannelOnly]
    {
        auto blocks = std::make_unique<ReaderBlocks> (reader, sizes, rate);

        if (firstChannelOnly)
            blocks->readFirstChannelOnly();

        return blocks;
    };

    PassControl control;
    control.shouldStop = [this] { return shouldExit(); };
    control.setProgress = [this] (double p) { setProgress (p); };

    // A resampled stream depends on where its reading started, and a file that decodes forward
    // only would go back to its start again and again: only other sources are read from the middle
    // by several threads.
    const auto* finite = dynamic_cast<const FiniteSampleReader*> (reader);
    // A reader of another type counts as readable from any position.
    const bool forwardOnly = finite != nullptr && finite->isReadForwardOnly();
    const int threads = reader->sampleRate == rate && ! forwardOnly ? ParallelFrameAnalysis::defaultThreadCount() : 1;
    PitchTrackStages stages;
    // Has to be in place before the analysis, because finishStages applies these flags while it
    // builds the track.
    stages.frameVaries = survey.frameVaries;

    // Shorter than one block, a source gives no frame whose pitch means anything.
    if (length < sizes.frameSize)
        stages.frameVaries.assign (stages.frameVaries.size(), 0);

    if (! ParallelFrameAnalysis::analyseSource (makeSource, length, rate, threads, control, stages))
        return false;

    storeStages (stages, rate, length, result);
    result.readFirstChannelOnly = survey.meanCancels;

    // Read after the last pass, once the reading is done. For other readers the result keeps the
    // value that came with the request.
    if (finite != nullptr)
        result.nonFiniteSamples = finite->getNonFiniteCounter()->load();
    return true;
}

//==============================================================================
void PitchTrackThreadJob::start()
{
    if (status == nullptr || result.audioSource == nullptr)
        return;

    if (status->providesModelUpdateNotifications())
    {
        changeStatus (status->analysisStatusOf (result.audioSource),
                      [] (float current, float& next) { next = startedStatus (current); return true; });
        status->markAnalysisProgressUnsynced();
    }

    // Resets the value that setProgress compares with. If an earlier run had left 1.0 here, no
    // progress of this one could exceed it and the host would hear nothing until the end.
    status->setReportedAnalysisProgress (result.audioSource, 0.0f);
}

void PitchTrackThreadJob::setProgress (double p)
{
    progress.store (p, std::memory_order_relaxed);

    if (status == nullptr || result.audioSource == nullptr)
        return;

    float reported = 0.0f;
    const auto value = static_cast<float> (p);

    // With 0.30 reported last, 0.305 is dropped and 0.32 goes through. The job's own progress was
    // stored above in either case, so getting it from the job is not limited to these steps.
    if (! status->getReportedAnalysisProgress (result.audioSource, reported) || ! (value > reported + publishStep))
        return;

    if (status->providesModelUpdateNotifications())
    {
        const bool changed = changeStatus (status->analysisStatusOf (result.audioSource),
                                           [value] (float current, float& next)
                                           {
                                               // A negative status gives way only to a value more
                                               // than 2.001 above it: at -1.5 the progress has to
                                               // exceed 0.501, so 0.5 leaves the status alone and
                                               // 0.51 replaces it.
                                               if (current < 0.0f && ! (value > current + 2.001f))
                                                   return false;

                                               next = progressBase (current) + value;
                                               return true;
                                           });
        if (changed)
            status->markAnalysisProgressUnsynced();
    }

    // Becomes the threshold for the next call, even when the status above was left unchanged.
    status->setReportedAnalysisProgress (result.audioSource, value);
}

void PitchTrackThreadJob::finish()
{
    if (status == nullptr || result.audioSource == nullptr)
        return;

    if (status->providesModelUpdateNotifications())
    {
        changeStatus (status->analysisStatusOf (result.audioSource),
                      [] (float current, float& next) { next = finishedStatus (current); return true; });
        status->markAnalysisProgressUnsynced();
    }

    // Closes the report at 1.0 even if the analysis was stopped halfway.
    status->setReportedAnalysisProgress (result.audioSource, 1.0f);
}
