#include "FrameAnalysisDriver.h"

#include "analysis/FftLowPassFilter.h"
#include "analysis/NoteBoundaries.h"
#include "analysis/OnsetCurves.h"
#include "analysis/SpectralFeatureAnalyser.h"

#include <algorithm>

namespace
{
    constexpr float lowPassEdgeHz = 1200.0f;   // the kernel's sinc factor: a 600 Hz pass band

    int64_t frameCountOf (const std::vector<float>& signal, int32_t hop)
    {
        return (static_cast<int64_t> (signal.size()) + hop - 1) / hop;
    }

    /** The low-passed blocks of a signal, one per hop, kept one frame's worth of blocks ahead of
        the raw blocks as the job's filter reader is. */
    class LowPassedBlocks
    {
    public:
        LowPassedBlocks (const std::vector<float>& signalToUse, double analysisRate)
            : signal (signalToUse),
              sizes (AnalysisFrameSizes::forRate (analysisRate)),
              filter (lowPassEdgeHz / static_cast<float> (analysisRate), sizes.frameSize, sizes.hop),
              input (static_cast<size_t> (sizes.frameSize)),
              output (input.size())
        {
            for (int32_t b = 0; b < filter.getBlocksPerFrame(); ++b)
            {
                copyAnalysisBlock (signal, int64_t (b) * sizes.hop, sizes.frameSize, sizes.hop, input.data());
                filter.pushBlock (input.data());
            }
        }

        /** The low-passed block of frame k (frames in order). */
        const float* blockOfFrame (int64_t k)
        {
            const int64_t ahead = int64_t (filter.getBlocksPerFrame()) * sizes.hop;
            copyAnalysisBlock (signal, k * sizes.hop + ahead, sizes.frameSize, sizes.hop, input.data());
            filter.pushBlock (input.data());
            filter.readOutput (output.data());
            return output.data();
        }

    private:
        const std::vector<float>& signal;
        const AnalysisFrameSizes sizes;
        FftLowPassFilter filter;
        std::vector<float> input, output;
    };
}

void copyAnalysisBlock (const std::vector<float>& signal, int64_t position, int32_t blockSize, int32_t hop,
                        float* destination)
{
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
    LowPassedBlocks lowPassed (signal, analysisRate);
    std::vector<float> raw (static_cast<size_t> (sizes.frameSize));

    for (int64_t k = 0; k < frameCountOf (signal, sizes.hop); ++k)
    {
        const float* filtered = lowPassed.blockOfFrame (k);
        copyAnalysisBlock (signal, k * sizes.hop, sizes.frameSize, sizes.hop, raw.data());
        analyser->analyseFrame (raw.data(), filtered);
    }

    return analyser;
}

void analyseSpectralFeatures (const std::vector<float>& signal, double analysisRate, PitchTrackAnalysis& analysis)
{
    const auto sizes = AnalysisFrameSizes::forRate (analysisRate);
    SpectralFeatureAnalyser spectral (sizes.highRate ? 2 : 1);
    std::vector<float> raw (static_cast<size_t> (sizes.frameSize));

    for (int64_t k = 0; k < frameCountOf (signal, sizes.hop); ++k)
    {
        copyAnalysisBlock (signal, k * sizes.hop, sizes.frameSize, sizes.hop, raw.data());
        spectral.addSpectrumFrame (raw.data(), sizes.frameSize);
        spectral.addBandLevelFrame (raw.data(), sizes.frameSize);
    }

    analysis.novelty = spectral.computeNoveltyCurve();
    analysis.level = spectral.computeLevelCurve();
    analysis.boundaryFrames = findNoveltyBoundaries (analysis.novelty);
}

void markSignalPeriods (const std::vector<float>& signal, double analysisRate, PitchFrameAnalyser& analyser)
{
    const auto hop = analyser.getSizes().hop;
    LowPassedBlocks lowPassed (signal, analysisRate);

    for (int64_t k = 0; k < frameCountOf (signal, hop); ++k)
        analyser.markPeriods (static_cast<int32_t> (k * hop), lowPassed.blockOfFrame (k));
}

void finishPitchTrack (double analysisRate, PitchTrackAnalysis& analysis)
{
    auto& analyser = *analysis.analyser;
    analysis.track = analyser.buildPitchTrack (analysisRate);

    analysis.peakVariation = envelopeFeatureCurve (analyser.getFramePeaks());
    analysis.pitchVariation = pitchVariationCurve (analysis.track.pitchCurve);
    analysis.onset = computeOnsetCurve (analysis.novelty, analysis.level, analysis.pitchVariation,
                                        analysis.peakVariation, analysis.track.voiced, analyser.getFramePeaksAbs());

    analysis.noteBoundaries = pickNoteBoundaries (analysis.onset, analyser.getFramePeaks(), analysis.track.voiced,
                                                  analyser.getSilentFlags(),
                                                  static_cast<int32_t> (analysis.track.pitchCurve.size()));
}

PitchTrackAnalysis analysePitchTrack (const std::vector<float>& signal, double analysisRate)
{
    PitchTrackAnalysis analysis;
    analysis.analyser = analyseSignal (signal, analysisRate);
    analyseSpectralFeatures (signal, analysisRate, analysis);
    analysis.analyser->classifyFrames (analysis.boundaryFrames);
    markSignalPeriods (signal, analysisRate, *analysis.analyser);
    finishPitchTrack (analysisRate, analysis);
    return analysis;
}
