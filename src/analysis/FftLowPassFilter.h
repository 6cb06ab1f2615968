#pragma once

#include "analysis/RealFft.h"

#include <cstdint>
#include <vector>

/** Zero-phase low-pass of a stream of overlapping blocks, by Hann-windowed overlap-add in the
    frequency domain.

    Each block's spectrum is multiplied by the squared magnitude response of a windowed-sinc kernel
    (the kernel applied forwards and backwards, so nothing is delayed). Blocks are pushed one hop
    apart in order of position; once blocksPerFrame blocks have been pushed, readOutput() returns the
    filtered samples of the block pushed blocksPerFrame pushes earlier. Used by one thread at a time.
*/
class FftLowPassFilter
{
public:
    /** cutoff is the kernel's sinc factor: the pass band ends at cutoff / 2 cycles per sample. */
    FftLowPassFilter (float cutoff, int32_t fftSize, int32_t hop);

    /** Filters fftSize samples and adds them into the overlap-add ring. */
    void pushBlock (const float* block);

    /** Writes the fftSize finished samples of the block pushed blocksPerFrame pushes ago. */
    void readOutput (float* destination) const;

    /** Back to the state after construction: empty ring, first slot next. */
    void reset();

    int32_t getFftSize() const noexcept        { return fftSize; }
    int32_t getHop() const noexcept            { return hop; }
    int32_t getBlocksPerFrame() const noexcept { return blocksPerFrame; }

    static constexpr int32_t taps = 160;

private:
    float* slot (int32_t index) noexcept               { return outputRing.data() + static_cast<size_t> (index * hop); }
    const float* slot (int32_t index) const noexcept   { return outputRing.data() + static_cast<size_t> (index * hop); }

    const int32_t fftSize;
    const int32_t hop;
    const int32_t blocksPerFrame;
    const int32_t ringSlots;
    const float outputScale;

    RealFft fft;
    std::vector<float> kernelPowerResponse, window;           // response per bin of the real transform
    std::vector<float> windowed, spectrumReal, spectrumImag, filtered;
    std::vector<float> outputRing;   // ringSlots slots of hop samples
    int32_t ringPosition = 0;
};
