/*
 * Analyses a source in three passes, each split into ranges of frames that can run on several
 * threads. Within a pass every range works with its own sources, filter and result slot, and the
 * slots are joined in range order once the whole pass is complete, so the joined data is in frame
 * order. The first pass gives frame measurements and spectra, the second adds band levels and
 * yields the novelty boundaries, and the third measures periods in the classified frames. A stop
 * request ends the run with false before the final stages are computed.
 */
#include "ParallelFrameAnalysis.h"

#include "analysis/FftLowPassFilter.h"
#include "analysis/FrameSegmentRunner.h"
#include "analysis/LowPassBlockStream.h"
#include "analysis/OnsetCurves.h"
#include "analysis/SpectralFeatureAnalyser.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#if JUCE_LINUX
 #include <sched.h>
#endif

namespace
{
    using Range = FrameSegmentRunner::Range;
    using FrameGate = FrameSegmentRunner::FrameGate;
    using PassControl = PitchTrackThreadJob::PassControl;

    constexpr float lowPassEdgeHz = 1200.0f;    // as in the one-thread run
    constexpr float stereoDifference = 0.01f;

    size_t index (int64_t i) noexcept   { return static_cast<size_t> (i); }

    FftLowPassFilter makeFilter (double analysisRate, const AnalysisFrameSizes& sizes)
    {
        // The filter takes its edge as a fraction of the sample rate: 1200 Hz at a rate of 48000
        // is 0.025.
        return FftLowPassFilter (lowPassEdgeHz / static_cast<float> (analysisRate), sizes.frameSize, sizes.hop);
    }

    /** Progress of a pass after `done` frames, on the one-thread run's scale. */
    std::function<void (int64_t)> passProgress (const PassControl& control, double base, double span,
                                                int64_t length, const AnalysisFrameSizes& sizes)
    {
        // control is captured by reference and must outlive the returned function; the other
        // values are copied.
        return [&control, base, span, length, sizes] (int64_t done)
        {
            const double half = sizes.frameSize / 2;
            // Measures up to the middle of the last finished block. With frameSize 1024, hop 256
            // and length 100000, 101 frames give (512 + 25600) / 100512, about 0.26; a pass with
            // base 0 and span 0.7 then reports about 0.18.
            const double fraction = (half + double (done - 1) * sizes.hop) / (double (length) + half);
            control.report (base + span * fraction);
        };
    }

    // Holds what the passes over one source share: the frame sizes, the ranges and the executor.
    // The factory and the control are kept by reference, so both must live until run returns.
    class SplitAnalysis
    {
    public:
        SplitAnalysis (const ParallelFrameAnalysis::SourceFactory& factory, int64_t lengthToUse, double rate,
                       int threads, int64_t minimumRangeFrames, const PassControl& controlToUse)
            : makeSource (factory),
              length (lengthToUse),
              analysisRate (rate),
              sizes (AnalysisFrameSizes::forRate (rate)),
              control (controlToUse),
              ranges (FrameSegmentRunner::split (PitchTrackThreadJob::frameCountFor (length, sizes.hop), threads,
                                                 minimumRangeFrames)),
              executor (FrameSegmentRunner::executor (threads, minimumRangeFrames))
        {
        }

        // The passes depend on each other's results and cannot be reordered. On false, stages may
        // be partly filled: the analyser is already set, but finishStages has not run.
        bool run (PitchTrackStages& stages)
        {
            stages.analyser = std::make_unique<PitchFrameAnalyser> (sizes);
            stages.channelsDiffer = false;

            {
                // The spectra are needed only for the novelty curve; they go before the third pass.
                SpectralFeatureAnalyser spectral (rateMultiple());

                if (! analyseFrames (*stages.analyser, spectral, stages.channelsDiffer))
                    return false;

                if (control.stopped() || ! spectralFeatures (spectral, stages))
                    return false;
            }

            // Needs the novelty boundaries from the second pass, and has to come before
            // markPeriods, which skips blocks according to the voicing found here.
            stages.analyser->classifyFrames (stages.boundaryFrames, executor);

            // A stop that arrives after the last frame still counts as an unfinished run.
            if (! markPeriods (*stages.analyser) || control.stopped())
                return false;

            PitchTrackThreadJob::finishStages (analysisRate, stages);
            return true;
        }

    private:
        // base and span place a pass on the common progress scale: the three passes cover 0 to
        // 0.7, 0.7 to 0.8 and 0.8 to 1.
        FrameSegmentRunner runner (double base, double span) const
        {
            return FrameSegmentRunner ([this] { return control.stopped(); },
                                       passProgress (control, base, span, length, sizes));
        }

        int32_t rateMultiple() const noexcept   { return sizes.highRate ? 2 : 1; }

        /** The first pass, which also keeps the spectrum of every raw block for the second: the
            frame analysis transforms the block with the same window and size. */
        bool analyseFrames (PitchFrameAnalyser& analyser, SpectralFeatureAnalyser& spectral, bool& channelsDiffer)
        {
            std::vector<std::unique_ptr<PitchFrameAnalyser>> parts (ranges.size());
            std::vector<std::vector<std::vector<float>>> spectra (ranges.size());
            // One char per range rather than vector<bool>, whose neighbouring elements share a
            // word: ranges writing their flags at the same time would race.
            std::vector<char> differs (ranges.size(), 0);

            const bool complete = runner (0.0, 0.7).run (ranges, [&] (size_t i, const Range& range, FrameGate& gate)
            {
                parts[i] = std::make_unique<PitchFrameAnalyser> (sizes);
                bool differ = false;
                const bool done = analyseFrameRange (range, gate, *parts[i], spectra[i], differ);
                differs[i] = differ ? 1 : 0;
                return done;
            });

            if (! complete)
                return false;

            // Ranges follow one another, so the end of the last one is the total number of frames.
            const auto frames = index (ranges.empty() ? 0 : ranges.back().end);
            analyser.reserveFrames (frames);

            // Ranges are appended in ascending order to keep the frames in sequence, whichever
            // range finished first. Each part is released as soon as it has been appended, so the
            // separate results do not all stay in memory beside the joined ones.
            for (size_t i = 0; i < parts.size(); ++i)
            {
                analyser.appendFrames (*parts[i]);
                parts[i].reset();
                spectral.appendSpectrumFrames (spectra[i], frames);
            }

            channelsDiffer = std::any_of (differs.begin(), differs.end(), [] (char d) { return d != 0; });
            return true;
        }

        bool analyseFrameRange (const Range& range, FrameGate& gate, PitchFrameAnalyser& analyser,
                                std::vector<std::vector<float>>& spectra, bool& differ) const
        {
            // The low-pass stream reads blocks ahead of the frame it returns, while the raw block
            // is read at the frame itself. With a source each, both read positions only move
            // forward within the range.
            const auto filterInput = makeSource();
            const auto raw = makeSource();
            auto filter = makeFilter (analysisRate, sizes);
            LowPassBlockStream lowPassed (filter, *filterInput);
            const bool testStereo = raw->isStereo();

            spectra.reserve (index (range.end - range.first));

            for (int64_t k = range.first; k < range.end; ++k)
            {
                if (! gate.open())
                    return false;

                // A range that starts after frame 0 leads the filter in from the preceding blocks,
                // so its output matches that of an unbroken run. The pointer holds only until the
                // next call, hence its use within this iteration.
                const float* filtered = lowPassed.blockOf (k);
                analyser.analyseFrame (raw->readBlock (k * sizes.hop), filtered);
                // Taken right after analyseFrame, before the next frame replaces the analyser's
                // spectrum.
                spectra.push_back (SpectralFeatureAnalyser::spectrumFrameOf (analyser.getSpectrumReal().data(),
                                                                             analyser.getSpectrumImag().data()));

                // One block above the threshold settles the answer for the range, and later blocks
                // are not tested.
                if (testStereo && ! differ && raw->channelDifference() > stereoDifference)
                    differ = true;

                gate.passed();
            }

            return true;
        }

        /** The second pass: the band levels; the spectra came with the first. */
        bool spectralFeatures (SpectralFeatureAnalyser& spectral, PitchTrackStages& stages)
        {
            std::vector<std::unique_ptr<SpectralFeatureAnalyser>> parts (ranges.size());

            const bool complete = runner (0.7, 0.1).run (ranges, [&] (size_t i, const Range& range, FrameGate& gate)
            {
                parts[i] = std::make_unique<SpectralFeatureAnalyser> (rateMultiple());
                const auto raw = makeSource();

                for (int64_t k = range.first; k < range.end; ++k)
                {
                    if (! gate.open())
                        return false;

                    parts[i]->addBandLevelFrame (raw->readBlock (k * sizes.hop), sizes.frameSize);
                    gate.passed();
                }

                return true;
            });

            if (! complete)
                return false;

            // After this, spectral holds the spectra from the first pass and the band levels from
            // this one, both of which must cover all frames before the curves are computed.
            for (auto& part : parts)
            {
                spectral.appendFrames (*part);
                part.reset();
            }

            stages.novelty = spectral.computeNoveltyCurve (executor);
            stages.level = spectral.computeLevelCurve();
            stages.boundaryFrames = findNoveltyBoundaries (stages.novelty);
            return true;
        }

        bool markPeriods (PitchFrameAnalyser& analyser)
        {
            using Marks = std::vector<PitchFrameAnalyser::PeriodMark>;
            std::vector<Marks> parts (ranges.size());
            // All ranges read the one analyser through this const reference while each writes
            // marks to its own vector. The analyser itself is changed only after the whole pass
            // has finished.
            const auto& measured = analyser;

            const bool complete = runner (0.8, 0.2).run (ranges, [&] (size_t i, const Range& range, FrameGate& gate)
            {
                const auto filterInput = makeSource();
                auto filter = makeFilter (analysisRate, sizes);
                LowPassBlockStream lowPassed (filter, *filterInput);
                const bool mayJump = filterInput->readsAnyPositionExactly();
                // Room for four marks per frame, 2000 for a range of 500 frames; the vector still
                // grows if more are found.
                parts[i].reserve (index (4 * (range.end - range.first)));

                for (int64_t k = range.first; k < range.end; ++k)
                {
                    if (! gate.open())
                        return false;

                    // Blocks inside unvoiced stretches need no filtering where jumping over them
                    // is exact; a resampled source is read in order.
                    if (! mayJump || measured.blockMeasuresPeriods (k))
                        measured.measurePeriods (static_cast<int32_t> (k * sizes.hop), lowPassed.blockOf (k), parts[i]);

                    gate.passed();
                }

                return true;
            });

            if (! complete)
                return false;

            for (auto& part : parts)
            {
                analyser.addPeriodMarks (part);
                // Swapping with an empty vector frees the storage at once, where clear() would
                // keep the capacity.
                Marks().swap (part);
            }

            return true;
        }

        const ParallelFrameAnalysis::SourceFactory& makeSource;
        const int64_t length;
        const double analysisRate;
        // Must stay declared before ranges, since members are initialised in declaration order and
        // the split needs sizes.hop; the same holds for length.
        const AnalysisFrameSizes sizes;
        const PassControl& control;
        const std::vector<Range> ranges;
        const RangeExecutor executor;
    };
}

bool ParallelFrameAnalysis::analyseSource (const SourceFactory& makeSource, int64_t length, double analysisRate,
                                           int threads, const PitchTrackThreadJob::PassControl& control,
                                           PitchTrackStages& stages, int64_t minimumRangeFrames)
{
    return SplitAnalysis (makeSource, length, analysisRate, threads, minimumRangeFrames, control).run (stages);
}

int ParallelFrameAnalysis::defaultThreadCount()
{
    int processors = juce::SystemStats::getNumCpus();

   #if JUCE_LINUX
    // The processors this process may run on, which a container or taskset may limit.
    cpu_set_t allowed;
    CPU_ZERO (&allowed);

    // If the call fails, the processor count from JUCE stands. With 16 processors of which the
    // process may use 4, the result is 4.
    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        processors = std::min (processors, CPU_COUNT (&allowed));
   #endif

    // At least one thread remains even if the count comes back as zero.
    return std::clamp (processors, 1, maxThreads);
}
