#pragma once

#include "analysis/ComplexFft.h"
#include "resynthesis/NarrowBandInverse.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/** Harmonic-band resynthesis of one voice or one channel.

    Every analysis frame is cut into one band per harmonic of its fundamental; each band is kept as
    a short decimated complex signal in a ring of three frames. Synthesis builds every harmonic of a
    new fundamental as a sinusoid whose amplitude and phase motion come from the source band at its
    (formant-corrected) position, writes the frame into a ring of slots and plays the slot written
    five frames earlier, so that the phase deviation of each harmonic from the pure harmonic
    relation can be smoothed centred in time and laid back onto voiced frames.

    Per frame the caller runs phaseVocoderFrame, then multiResolutionFrame, then synthesiseFrame,
    all on the same thread. Fundamentals are bins of the source's analysis transform (cycles per
    analysis block), so harmonic k lies at k times the fundamental. Every buffer is allocated when
    the engine is built; the frame operations allocate nothing. Nothing is locked: one thread at a
    time owns an engine.
*/
class ResynthesisEngine
{
public:
    /** Built as (4096, 256, 200) for sources up to 60 kHz (and high-rate sources in double-block
        mode) or (8192, 512, 400) for high-rate sources. */
    ResynthesisEngine (int32_t blockSize, int32_t hopSize, int32_t maxBands,
                       float minFundamentalBin, float maxFundamentalBin);

    /** The maxBands of the two engine sizes. */
    static constexpr int32_t standardMaxBands = 200;
    static constexpr int32_t highRateMaxBands = 400;
    ~ResynthesisEngine();

    ResynthesisEngine (const ResynthesisEngine&) = delete;
    ResynthesisEngine& operator= (const ResynthesisEngine&) = delete;

    /** The lowest and highest fundamental the engine will meet: they size the band count and each
        band's transform. Values below 1, and NaN, count as 1. */
    void setFundamentalRange (float minFundamentalBin, float maxFundamentalBin);

    /** Back to the start state after a jump; does nothing unless a frame was synthesised since the
        last reset. The next two frames only fill the analysis ring. */
    void reset();

    /** Follows the phase of the band around the fundamental over one hop and returns the phase
        track of the output fundamental for outputLength samples (outputLength + 1 values, radians,
        unwrapped; valid until the next call). input holds blockSize samples, or twice that in
        double-block mode. outputLength is a multiple of the hop, at most blockSize. restartPhase
        starts the output track at this frame's measured phase. */
    const float* phaseVocoderFrame (const float* input, float fundamentalBin, float pitchFactor, float timeRatio,
                                    int32_t outputLength, bool restartPhase, bool doubleBlock);

    /** Cuts the block into harmonic bands and stores their decimated signals in the next ring entry.
        Given the block that phaseVocoderFrame has just analysed (the same array, unchanged), it
        takes that transform instead of making it again. */
    void multiResolutionFrame (const float* input, float fundamentalBin, bool doubleBlock);

    /** Synthesises one frame into its slot and plays the slot written five frames earlier.

        output receives outputLength samples of the delayed slot; its first 4 x blockSize values are
        cleared first. blockLength (a multiple of the hop, at most blockSize / 4) is the length of
        the slot written now, outputLength the length the delayed slot was written with.
        fundamentalTrack is what phaseVocoderFrame returned for this frame. overtoneGains, when
        given, scales overtone k (harmonic k + 1, the fundamental being overtone 0) of this frame. */
    void synthesiseFrame (float* output, float targetFundamentalBin, float pitchFactor, float formantFactor,
                          int32_t blockLength, float timeRatio, bool highVoice, bool voiced, float rateFactor,
                          int32_t outputLength, const float* fundamentalTrack, float phaseOffset,
                          const std::vector<float>* overtoneGains = nullptr);

    //==============================================================================================
    int32_t getBlockSize() const noexcept          { return blockSize; }
    int32_t getHopSize() const noexcept            { return hopSize; }
    int32_t getHalfBlockSize() const noexcept      { return halfBlockSize; }
    int32_t getHopsPerBlock() const noexcept       { return hopsPerBlock; }
    int32_t getHalfHopsPerBlock() const noexcept   { return halfHopsPerBlock; }
    int32_t getCentreOffset() const noexcept       { return centreOffset; }
    int32_t getHistorySpan() const noexcept        { return historySpan; }
    int32_t getHistoryStep() const noexcept        { return historyStep; }
    int32_t getHistoryDelaySteps() const noexcept  { return historyDelaySteps; }
    int32_t getHistoryLength() const noexcept      { return historyLength; }
    int32_t getSlotCapacity() const noexcept       { return slotCapacity; }
    int32_t getSlotCount() const noexcept          { return slotCount; }
    int32_t getMaxBands() const noexcept           { return maxBands; }
    int32_t getActiveBands() const noexcept        { return activeBands; }

    int32_t getSlotIndex() const noexcept          { return slotIndex; }
    int32_t getHistoryWritePos() const noexcept    { return historyWritePos; }
    int32_t getRingIndex() const noexcept          { return ringIndex; }
    bool isDirty() const noexcept                  { return dirty; }
    float getFundamentalPhase() const noexcept     { return fundamentalPhase; }
    float getFundamentalEndPhase() const noexcept  { return fundamentalEndPhase; }
    int32_t getRingBandCount (int32_t entry) const noexcept      { return ringBandCount[static_cast<size_t> (entry)]; }
    float getRingFundamentalBin (int32_t entry) const noexcept   { return ringFundamentalBin[static_cast<size_t> (entry)]; }
    int32_t getSlotHarmonicCount (int32_t slot) const noexcept   { return slotHarmonicCount[static_cast<size_t> (slot)]; }

    /** Bin edge i of the bands of the last analysed frame: band i spans [edge i, edge i + 1). */
    int32_t getBandEdge (int32_t index) const noexcept            { return bandEdges[static_cast<size_t> (index)]; }

    /** Inverse-transform size of band i (a power of two from 64 to blockSize). */
    int32_t getBandTransformSize (int32_t band) const noexcept   { return bandTransformSize[static_cast<size_t> (band)]; }

    /** The 2 x (decimated hop) ring samples of one band in one ring entry; the fundamental ring when
        band is -1. */
    std::pair<const float*, const float*> getRingSignal (int32_t entry, int32_t band) const noexcept;

    /** The band window for transform size m (2 x hop x m / blockSize values). */
    const std::vector<float>& getBandWindow (int32_t size) const noexcept;

    /** Bytes held by the engine's buffers and transforms (the shared transform plans excluded). */
    size_t getMemoryBytes() const noexcept;

private:
    //==============================================================================================
    struct FrontEnd
    {
        float fundamentalBin;
        float bandScale;
    };

    FrontEnd analyseBlock (const float* input, float fundamentalBin, bool doubleBlock, bool keepForBands);
    const ComplexFft& transformOfSize (int32_t size) const noexcept;
    void inverseBand (int32_t first, int32_t end, int32_t size, int32_t halfCount, float bandScale,
                      float* ringRe, float* ringIm);
    void overlapAddHop (const float* __restrict oldest, const float* __restrict middle,
                        const float* __restrict newest, int32_t hop, float* __restrict out) const noexcept;
    void buildBandCurves (int32_t bandCount);

    struct HarmonicMapping;

    struct FormantShifts
    {
        float sourceFundamental = 1.0f;       // in 44100 / 4096 Hz units
        std::array<float, 5> source {};       // formant positions at the source fundamental
        std::array<float, 5> shift {};        // source minus target position, in source harmonics
    };

    HarmonicMapping mapHarmonic (int32_t harmonic, float pitchFactor, float formantFactor,
                                 const FormantShifts& formants, int32_t bandCount) const noexcept;
    struct TargetCurves
    {
        const float* amplitude = nullptr;
        const float* phase = nullptr;
        int32_t length = 0;   // curve steps: amplitude and phase hold length + 1 values
    };

    TargetCurves buildTargetCurves (int32_t harmonic, const HarmonicMapping& mapping, bool voiced);
    TargetCurves buildSingleBandCurves (int32_t harmonic, const HarmonicMapping& mapping, bool voiced);
    TargetCurves buildTwoBandCurves (int32_t harmonic, const HarmonicMapping& mapping);
    void writeSlot (int32_t harmonic, const TargetCurves& curves, float gain, int32_t blockLength, float timeRatio);
    void writeSilentSlot (int32_t harmonic, int32_t blockLength, const float* fundamentalTrack);
    void recordPhaseDeviation (int32_t harmonic, float harmonicPosition, int32_t bandCount, int32_t blockLength,
                               const float* fundamentalTrack);
    void playDelayedSlot (float* output, int32_t outputLength, float phaseOffset);

    // The steps of a slot's phase deviation, each into the engine's scratch: the fade weights of
    // an unvoiced slot beside voiced ones, the deviation direction per history entry over the
    // window, and that direction per sample.
    const float* fillDeviationFades (bool previousVoiced, bool nextVoiced, int32_t outputLength);
    const float* windowedDeviation (int32_t harmonic, int32_t windowStart, int32_t windowEnd, int32_t entries);
    const float* deviationPerSample (int32_t harmonic, int32_t windowStart, int32_t windowEnd, int32_t entries,
                                     int32_t outputLength);
    void prefetchHistories (int32_t harmonic, int32_t position, int32_t count) const noexcept;
    float overtoneGain (int32_t harmonic, const std::vector<float>* overtoneGains) const noexcept;

    float* slotPhase (int32_t harmonic, int32_t slot) noexcept;
    float* slotAmplitude (int32_t harmonic, int32_t slot) noexcept;
    float* bandRing (std::vector<float>& ring, int32_t entry, int32_t band) noexcept;
    const float* bandRing (const std::vector<float>& ring, int32_t entry, int32_t band) const noexcept;
    float* curve (std::vector<float>& curves, int32_t band) noexcept;
    int32_t decimatedHopOf (int32_t band) const noexcept;

    //==============================================================================================
    const int32_t blockSize, hopSize;
    const int32_t halfBlockSize = blockSize / 2;
    const int32_t hopsPerBlock = blockSize / hopSize;
    const int32_t halfHopsPerBlock = blockSize / hopSize / 2;
    const int32_t centreOffset = blockSize / 2;
    const int32_t historySpan = blockSize / 2 + 2 * blockSize;
    const int32_t historyStep = (blockSize / 2) / 256;
    const int32_t historyDelaySteps = (blockSize / 2) / historyStep;
    const int32_t historyLength = (blockSize / 2 + 2 * blockSize) / historyStep;
    const int32_t slotCapacity = blockSize / 4 + 1;
    const int32_t slotCount = (blockSize / 2) / hopSize + 1;
    const int32_t maxBands;

    int32_t slotIndex = 0;
    int32_t historyWritePos = 0;
    int32_t activeBands = 0;
    bool dirty = true;

    std::vector<float> analysisWindow, analysisWindowDouble, hopWindow;
    std::vector<float> inputRe, inputIm, spectrumRe, spectrumIm;
    const float* keptInput = nullptr;     // the block whose transform the spectrum holds
    bool keptDoubleBlock = false;
    bool spectrumKept = false;            // left by phaseVocoderFrame for multiResolutionFrame
    std::unique_ptr<ComplexFft> transform, transformDouble;
    std::vector<float> bandRe, bandIm, bandTimeRe, bandTimeIm;
    std::vector<std::unique_ptr<ComplexFft>> transformsBySize;   // indexed by log2 of the size
    std::vector<std::vector<float>> bandWindows;                 // indexed by log2 of the size
    NarrowBandInverse narrowBand;

    int32_t ringIndex = 0;
    std::vector<float> fundamentalRingRe, fundamentalRingIm;     // 3 x 2H
    std::vector<float> bandRingRe, bandRingIm;                   // 3 x B x 2H
    std::vector<int32_t> bandTransformSize;
    std::array<int32_t, 3> ringBandCount {};
    std::array<float, 3> ringFundamentalBin {};
    std::vector<int32_t> bandEdges;

    float fundamentalPhase = 0.0f, fundamentalEndPhase = 0.0f;
    std::vector<float> bandPhase;

    std::vector<float> overlapRe, overlapIm;
    std::vector<float> bandPhaseCurve, bandMagnitudeCurve;       // B x (H + 1)
    std::vector<float> bandPeak;                                 // B: the magnitude curve's peak
    std::vector<float> fundamentalPhaseCurve, fundamentalPhaseTrack, fundamentalPhaseOut;

    // Synthesis scratch: target phase and amplitude, the doubled curves of a lower band (reused for
    // the level steps of a slot), and the phase steps of a slot.
    std::vector<float> targetPhase, targetAmplitude, doubledPhase, doubledAmplitude, targetScratchStart, targetScratchStep;
    std::vector<uint8_t> bandUsed;
    std::vector<uint8_t> harmonicSkipped;

    std::vector<float> slotPhases, slotAmplitudes;               // B x S x slotCapacity
    std::vector<int32_t> slotHarmonicCount, slotHistoryPos;
    std::vector<bool> slotVoiced;
    std::vector<std::pair<float, float>> slotEdgeAmplitude;      // B x S

    // Scratch of one harmonic: deviation per history entry, their cosines and sines (or window sums),
    // the fade weights of an unvoiced slot and the deviation per output sample.
    std::vector<float> sampleDeviation, sampleCos, sampleSin, sampleWeight, perSampleDeviation;

    std::vector<float> bandCosSum, bandSinSum;
    std::vector<float> bandCosHistory, bandSinHistory;           // B x historyLength

    int32_t fundamentalFrames = 0;
    int32_t renormaliseCounter = 0;
    int32_t renormalisePeriod = 20;
};
