#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** A few output samples of an unscaled inverse transform whose input is zero outside one short run
    of bins.

    A harmonic band spans about one fundamental's width of bins, and the resynthesis needs only the
    central eighth of its inverse transform; summing the band directly (Horner's rule on the unit
    roots of the output positions) then costs a fraction of a full transform. The result is the
    same transform: out[t] = sum over k in [first, end) of X[k] e^(2 pi i k (start + t) / size).
    One object serves one thread; it allocates only at construction.
*/
class NarrowBandInverse
{
public:
    /** Handles every power-of-two size up to maxSize and up to maxCount outputs per call. */
    NarrowBandInverse (int32_t maxSize, int32_t maxCount);

    /** True when summing binCount bins into count outputs is cheaper than a transform of size. */
    static bool isCheaperThanTransform (int32_t binCount, int32_t size, int32_t count) noexcept;

    /** Writes count outputs of the size-point inverse transform from output index start on.
        first and end must lie in [0, size]; start + count must not exceed size. */
    void evaluate (const float* binsRe, const float* binsIm, int32_t first, int32_t end,
                   int32_t size, int32_t start, int32_t count, float* outRe, float* outIm) noexcept;

    size_t getMemoryBytes() const noexcept;

private:
    const int32_t maxSize;
    std::vector<float> rootRe, rootIm;      // e^(2 pi i m / maxSize), m < maxSize
    std::vector<float> stepRe, stepIm;      // the unit root of each output position
};
