/*
 * Runs the analysis job's static passes over a signal held in memory, through block sources that
 * cut each block from the signal. Each helper derives the frame sizes and builds its own sources,
 * so calls share nothing but the analyser or analysis passed between them. To run the stages one
 * by one, analyse the frames first, then the spectral features and period marks, then finish the
 * track; analysePitchTrack does it all in one call.
 */
#include "FrameAnalysisDriver.h"

#include "analysis/FftLowPassFilter.h"

namespace
{
    constexpr float lowPassEdgeHz = 1200.0f;   // the kernel's sinc factor: a 600 Hz pass band

    /** Blocks of a mono signal in memory, placed as the block reader places them. */
    class SignalBlocks : public PitchTrackThreadJob::BlockSource
    {
    public:
        // The signal is held by reference and must outlive this object. The block's length is read
        // from the member sizes, so sizes has to stay declared before block.
        SignalBlocks (const std::vector<float>& signalToUse, const AnalysisFrameSizes& sizesToUse)
            : signal (signalToUse), sizes (sizesToUse), block (static_cast<size_t> (sizes.frameSize))
        {
        }

        const float* readBlock (int64_t position) override
        {
            // Each call overwrites the one buffer, so a returned pointer holds its block only
            // until the next read. Passes that need filter input and raw blocks together therefore
            // get two objects.
            copyAnalysisBlock (signal, position, sizes.frameSize, sizes.hop, block.data());
            return block.data();
        }

    private:
        const std::vector<float>& signal;
        const AnalysisFrameSizes sizes;
        std::vector<float> block;
    };

    FftLowPassFilter makeFilter (double analysisRate, const AnalysisFrameSizes& sizes)
    {
        return FftLowPassFilter (lowPassEdgeHz / static_cast<float> (analysisRate), sizes.frameSize, sizes.hop);
    }

    int64_t lengthOf (const std::vector<float>& signal)   { return static_cast<int64_t> (signal.size()); }
}

void copyAnalysisBlock (const std::vector<float>& signal, int64_t position, int32_t blockSize, int32_t hop,
                        float* destination)
{
    // With a block of 1024 and a hop of 256, position 0 starts at -640: the first 640 values are
    // zeros and signal[0] lands at index 640.
    const int64_t start = position - blockSize / 2 - hop / 2;
    const auto length = static_cast<int64_t> (signal.size());

    for (int32_t i = 0; i < blockSize; ++i)
    {
        const int64_t s = start + i;
        destination[i] = (s >= 0 && s < length) ? signal[static_cast<size_t> (s)] : 0.0f;
    }
}

std::unique_ptr<PitchFrameAnalyser> analyseSignal (const std::vector<float>& signal, double analysisRate)
{
    const auto sizes = AnalysisFrameSizes::forRate (analysisRate);
    auto analyser = std::make_unique<PitchFrameAnalyser> (sizes);
    auto filter = makeFilter (analysisRate, sizes);
    SignalBlocks filterInput (signal, sizes), raw (signal, sizes);
    bool channelsDiffer = false;

    PitchTrackThreadJob::primeFilter (filter, filterInput, sizes.hop);
    PitchTrackThreadJob::analyseFramesPass (*analyser, filter, filterInput, raw, lengthOf (signal), {}, channelsDiffer);
    return analyser;
}

void analyseSpectralFeatures (const std::vector<float>& signal, double analysisRate, PitchTrackAnalysis& analysis)
{
    const auto sizes = AnalysisFrameSizes::forRate (analysisRate);
    SignalBlocks raw (signal, sizes);
    PitchTrackThreadJob::spectralFeaturesPass (sizes, raw, lengthOf (signal), {}, analysis);
}

void markSignalPeriods (const std::vector<float>& signal, double analysisRate, PitchFrameAnalyser& analyser)
{
    // The sizes come from the analyser, so analysisRate must be the rate its frames were analysed
    // at, or the filter's cutoff would not match them.
    const auto& sizes = analyser.getSizes();
    auto filter = makeFilter (analysisRate, sizes);
    SignalBlocks filterInput (signal, sizes);
    PitchTrackThreadJob::markPeriodsPass (analyser, filter, filterInput, lengthOf (signal), {});
}

void finishPitchTrack (double analysisRate, PitchTrackAnalysis& analysis)
{
    PitchTrackThreadJob::finishStages (analysisRate, analysis);
}

PitchTrackAnalysis analysePitchTrack (const std::vector<float>& signal, double analysisRate)
{
    const auto sizes = AnalysisFrameSizes::forRate (analysisRate);
    SignalBlocks filterInput (signal, sizes), raw (signal, sizes);
    PitchTrackAnalysis analysis;
    PitchTrackThreadJob::analyseSource (filterInput, raw, lengthOf (signal), analysisRate, {}, analysis);
    return analysis;
}
