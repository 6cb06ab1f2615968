#pragma once

#include "analysis/AnalysisFrameSizes.h"
#include "analysis/RealFft.h"
#include "analysis/ConstantWeightNetworks.h"
#include "analysis/FrameClassification.h"
#include "analysis/LagMinimum.h"
#include "analysis/PitchTrack.h"
#include "analysis/RangeExecutor.h"
#include "analysis/VoicingDecision.h"
#include "analysis/VoicingFeatures.h"

#include <cstdint>
#include <set>
#include <vector>

/** The per-frame measurements of one source's pitch analysis, and the stages that work on them.

    analyseFrame() is called once per hop, in order, with the raw block and the low-passed block of
    the same position (frameSize samples each) and appends one entry to every per-frame vector:
    level and zero-crossing features, the minima of a normalised difference function (the period
    candidates) with twelve features each, and the five voicing features. classifyFrames() then
    decides which frames are voiced, silent or sounding unvoiced and chooses the lag of every frame.
    markPeriods() measures individual period lengths around those lags on the low-passed blocks of a
    third pass, and buildPitchTrack() turns them into the pitch curve.

    All transforms and work buffers are allocated at construction; per frame only the per-frame
    vectors grow. One analyser belongs to one analysis job and is used by one thread at a time.
*/
class PitchFrameAnalyser
{
public:
    explicit PitchFrameAnalyser (const AnalysisFrameSizes& sizes);

    /** Size of the discrete transform that yields the autocorrelation for lags below maxLag: the
        smallest value of the form {16, 18, 20, 24, 25, 27, 30, 32} << k not below maxLag + frameSize. */
    static int32_t differenceTransformSize (int32_t frameSize, int32_t maxLag) noexcept;

    //==============================================================================
    /** Measures one frame. Both blocks hold frameSize samples. */
    void analyseFrame (const float* rawBlock, const float* lowPassedBlock);

    /** Moves the measured frames of another analyser of the same sizes to the end of this one, as if
        they had been analysed here next; the other keeps its work arrays but no frames. For frames
        measured in contiguous ranges on several threads; call before classifyFrames(). */
    void appendFrames (PitchFrameAnalyser& other);

    /** Makes room for this many frames in every per-frame vector, so that appending grows none. */
    void reserveFrames (size_t frames);

    /** Smooths the zero-crossing rates, runs the voicing network over every frame, applies the
        cleaning rules for voiced, silent and sounding unvoiced frames, then tracks the lag of every
        frame (see trackLags()), which adds the voicing edges to boundaryFrames. Call once, after the
        last frame. boundaryFrames holds the frames that lag chains must not run across. The network
        scores of the frames may be computed on several threads through the executor; the voiced
        flags follow the given rule (see decideVoicedFrames()). */
    void classifyFrames (std::set<int32_t>& boundaryFrames, const RangeExecutor& executor = {},
                         VoicingDecision decision = VoicingDecision::periodicityFirst);

    /** Sets the chosen lag (period in samples) of every frame and prepares one empty period list per
        frame for markPeriods(). With the frames classified, the frames inside an unvoiced stretch
        (not its edges) get no periods: the pitch track fills those from the stretch's edges. */
    void setLagCurve (std::vector<float> lags);

    /** Whether the third pass's block of this frame can add a period: false for a block whose
        periods would all fall inside unvoiced stretches, which the pass need not filter at all. */
    bool blockMeasuresPeriods (int64_t frame) const;

    /** Appends the lengths of the periods starting at four positions of this hop (block offset is
        the block's position relative to the first block, a multiple of the hop) to the frames they
        fall into, each the frame's lag corrected by the best-matching shift of the next period. */
    void markPeriods (int32_t blockOffset, const float* lowPassedBlock);

    /** A period length measured by markPeriods() and the frame it belongs to. */
    struct PeriodMark
    {
        int32_t frame = 0;
        int32_t length = 0;
    };

    /** What markPeriods() would append for a block, appended to marks in the same order instead;
        changes nothing here, so several threads may measure blocks of one analyser at once. */
    void measurePeriods (int32_t blockOffset, const float* lowPassedBlock, std::vector<PeriodMark>& marks) const;

    /** Appends measured periods to their frames, in order. */
    void addPeriodMarks (const std::vector<PeriodMark>& marks);

    /** The pitch curve from the measured periods, with the voicing revised (here as well as in the
        result). sampleRate is the analysis rate. Call once, after the last markPeriods(). */
    PitchTrack buildPitchTrack (double sampleRate);

    //==============================================================================
    int32_t getFrameCount() const noexcept                 { return frameCount; }
    const AnalysisFrameSizes& getSizes() const noexcept    { return sizes; }
    int32_t getTransformSize() const noexcept              { return transformSize; }

    const std::vector<float>& getFramePeaks() const noexcept                       { return framePeak; }
    const std::vector<float>& getFramePeaksAbs() const noexcept                    { return framePeakAbs; }
    const std::vector<float>& getZeroCrossingRates() const noexcept                { return zeroCrossingRate; }
    const std::vector<VoicingFeatures>& getVoicingFeatures() const noexcept        { return voicingFeatures; }
    const std::vector<std::vector<LagMinimum>>& getLagMinima() const noexcept      { return lagMinima; }
    const std::vector<std::vector<CandidateFeatures>>& getCandidateFeatures() const noexcept { return candidateFeatures; }
    const std::vector<float>& getMinNormalisedDifferences() const noexcept         { return minNormalisedDifference; }

    const std::vector<float>& getVoicingProbabilities() const noexcept   { return voicingProbability; }
    const std::vector<bool>& getVoicedFlags() const noexcept             { return voiced; }
    const std::vector<bool>& getSilentFlags() const noexcept             { return silent; }
    const std::vector<UnvoicedSegment>& getUnvoicedSegments() const noexcept { return unvoicedSegments; }

    const std::vector<float>& getLagCurve() const noexcept                   { return lagCurve; }
    const std::vector<std::vector<int32_t>>& getPeriodMarks() const noexcept { return periodMarks; }

    //==============================================================================
    /** The work arrays of the last analysed frame, for inspection. */
    const std::vector<float>& getDifference() const noexcept             { return difference; }
    const std::vector<float>& getNormalisedDifference() const noexcept   { return normalisedDifference; }

    /** The transform of the last raw block, windowed as the spectral features window it: bins 0
        to frameSize / 2 (the rest mirror them). */
    const std::vector<float>& getSpectrumReal() const noexcept   { return spectrumReal; }
    const std::vector<float>& getSpectrumImag() const noexcept   { return spectrumImag; }

    /** Fills the difference function of a centre-clipped frame of frameSize samples. */
    void computeDifferenceFunction (const float* clippedFrame);

    /** The local minima of the last frame's normalised difference function from minLag on. */
    std::vector<LagMinimum> findLagMinima() const;

    /** The local minima of a normalised difference function from minLag on, in ascending lag,
        without the larger of two minima less than 10 lags apart that no value between them
        separates by rising 10 % above their mean. */
    static std::vector<LagMinimum> findLagMinima (const std::vector<float>& normalisedDifference, int32_t minLag);

private:
    void measureCentre (const float* rawBlock);
    void centreClip (const float* lowPassedBlock);
    void normaliseDifference();
    float smallestNormalisedDifference() const;
    void measureSpectrum (const float* rawBlock, float& bandEnergyRatio, float& spectralPeakToMean);
    void computeCepstralEnvelope();
    std::vector<CandidateFeatures> describeCandidates (const std::vector<LagMinimum>& minima, float deepest);
    int32_t bestPeriodShift (const float* lowPassed, int32_t start, int32_t lag) const;
    int32_t periodMarkStride() const noexcept;
    int32_t frameOfPeriod (int64_t blockOffset, int32_t position) const noexcept;

    const AnalysisFrameSizes sizes;
    const int32_t transformSize;

    // Per frame
    std::vector<float> framePeak, zeroCrossingRate, framePeakAbs;
    std::vector<VoicingFeatures> voicingFeatures;
    std::vector<std::vector<LagMinimum>> lagMinima;
    std::vector<std::vector<CandidateFeatures>> candidateFeatures;
    std::vector<float> minNormalisedDifference;
    int32_t frameCount = 0;

    std::vector<float> voicingProbability;
    std::vector<bool> voiced, silent;
    std::vector<UnvoicedSegment> unvoicedSegments;

    std::vector<float> lagCurve;
    std::vector<std::vector<int32_t>> periodMarks;
    std::vector<char> periodsUsed;   // per frame: 0 inside an unvoiced stretch, whose periods the track ignores

    // Transforms and work arrays, allocated once
    RealFft differenceDft, spectrumFft;
    std::vector<float> window;
    std::vector<float> energyPrefix;
    std::vector<float> padded, paddedReal, paddedImag, powerReal, powerImag, correlation;
    std::vector<float> difference, normalisedDifference;
    std::vector<float> windowed, zeros, spectrumReal, spectrumImag, magnitude, logMagnitude;   // spectra: bins 0 to n / 2
    std::vector<float> cepstrum, envelope, envelopeImag;
    std::vector<float> shiftedLog, unshiftedLog;
};
