#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** The central samples of unscaled inverse transforms whose input is zero outside one short run of
    bins: out[t] = sum over k in [first, end) of X[k] e^(2 pi i k (start + t) / size), for the
    2 x hop x size / blockSize samples around size / 2 (start = size / 2 - hop x size / blockSize).

    A harmonic band spans about one fundamental's width of bins, and the resynthesis keeps only
    that central eighth of its inverse transform; summing the band directly (Horner's rule on the
    unit roots of the output positions) then costs a fraction of a full transform and gives the
    same samples. One object serves one thread; it allocates only at construction.
*/
class NarrowBandInverse
{
public:
    /** Serves every power-of-two size from 32 up to blockSize. */
    NarrowBandInverse (int32_t blockSize, int32_t hopSize);

    /** True when summing binCount bins directly is cheaper than a transform of size. */
    bool isCheaperThanTransform (int32_t binCount, int32_t size) const noexcept;

    /** Number of central samples written for a transform of size. */
    int32_t centreCount (int32_t size) const noexcept   { return 2 * hopSize * size / blockSize; }

    /** Writes centreCount (size) samples; first and end must lie in [0, size]. Given a window
        (centreCount (size) values), each sample is then multiplied by window[t] x windowScale. */
    void evaluateCentre (const float* binsRe, const float* binsIm, int32_t first, int32_t end,
                         int32_t size, float* outRe, float* outIm,
                         const float* window = nullptr, float windowScale = 1.0f) const noexcept;

    size_t getMemoryBytes() const noexcept;

    /** log2 of a power of two. */
    static int32_t orderOf (int32_t powerOfTwo) noexcept;

    /** One call's arrays, for the vector kernels. */
    struct Block
    {
        const float* binsRe;
        const float* binsIm;
        int32_t first, end;
        const float* rootRe;       // z = e^(2 pi i (start + t) / size) per output
        const float* rootIm;
        const float* squareRe;     // z^2
        const float* squareIm;
        const float* shiftRe;      // z^first for the first outputs of the block
        const float* shiftIm;
        float shiftStepRe, shiftStepIm;   // z^first advances by this per block of outputs
        const float* window;               // null: none
        float windowScale;
        float* outRe;
        float* outIm;
        int32_t count;
    };

private:
    struct Tables
    {
        std::vector<float> rootRe, rootIm, squareRe, squareIm;
    };

    const Tables& tablesOf (int32_t size) const noexcept;
    static void sumBandWide (const Block&) noexcept;
    static void sumBandWidePair (const Block&) noexcept;
    static void sumBandNarrow (const Block&) noexcept;

    const int32_t blockSize, hopSize;
    std::vector<float> unitRe, unitIm;     // e^(2 pi i m / blockSize), m < blockSize
    std::vector<Tables> tables;            // per log2 of the size
    const bool wideVectors;                // eight-float vectors with fused multiply-add
    const bool manyRegisters;              // and thirty-two vector registers
};
