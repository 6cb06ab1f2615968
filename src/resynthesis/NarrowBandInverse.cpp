#include "NarrowBandInverse.h"

#include <cassert>
#include <cmath>

namespace
{
    // Measured on this engine's sizes: one complex multiply-add of the direct sum costs about as
    // much as half a butterfly unit (size x log2 size) of the library transform.
    constexpr int32_t directCostFactor = 2;

    int32_t log2Of (int32_t powerOfTwo) noexcept
    {
        int32_t order = 0;
        while ((1 << order) < powerOfTwo)
            ++order;
        return order;
    }
}

NarrowBandInverse::NarrowBandInverse (int32_t maxSizeToUse, int32_t maxCount)
    : maxSize (maxSizeToUse),
      rootRe (static_cast<size_t> (maxSizeToUse)),
      rootIm (static_cast<size_t> (maxSizeToUse)),
      stepRe (static_cast<size_t> (maxCount)),
      stepIm (static_cast<size_t> (maxCount))
{
    for (int32_t m = 0; m < maxSize; ++m)
    {
        const double angle = 2.0 * 3.14159265358979323846 * static_cast<double> (m) / static_cast<double> (maxSize);
        rootRe[static_cast<size_t> (m)] = static_cast<float> (std::cos (angle));
        rootIm[static_cast<size_t> (m)] = static_cast<float> (std::sin (angle));
    }
}

bool NarrowBandInverse::isCheaperThanTransform (int32_t binCount, int32_t size, int32_t count) noexcept
{
    return static_cast<int64_t> (binCount) * count * directCostFactor
         < static_cast<int64_t> (size) * log2Of (size);
}

void NarrowBandInverse::evaluate (const float* binsRe, const float* binsIm, int32_t first, int32_t end,
                                  int32_t size, int32_t start, int32_t count, float* outRe, float* outIm) noexcept
{
    assert (size <= maxSize && (maxSize % size) == 0);
    assert (count <= static_cast<int32_t> (stepRe.size()) && start >= 0 && start + count <= size);

    const int32_t stride = maxSize / size;
    const int32_t mask = size - 1;

    for (int32_t t = 0; t < count; ++t)
    {
        const auto root = static_cast<size_t> (((start + t) & mask) * stride);
        stepRe[static_cast<size_t> (t)] = rootRe[root];
        stepIm[static_cast<size_t> (t)] = rootIm[root];
        outRe[t] = 0.0f;
        outIm[t] = 0.0f;
    }

    if (end <= first)
        return;

    float* const zRe = stepRe.data();
    float* const zIm = stepIm.data();

    // Horner's rule from the top bin down: acc = acc * z + X[k], one pass over the outputs per bin.
    for (int32_t k = end - 1; k >= first; --k)
    {
        const float xr = binsRe[k], xi = binsIm[k];

        for (int32_t t = 0; t < count; ++t)
        {
            const float ar = outRe[t], ai = outIm[t];
            outRe[t] = ar * zRe[t] - ai * zIm[t] + xr;
            outIm[t] = ar * zIm[t] + ai * zRe[t] + xi;
        }
    }

    // The sum ran over k - first; rotate by z^first to put the band back at its own frequency.
    if (first == 0)
        return;

    for (int32_t t = 0; t < count; ++t)
    {
        const auto root = static_cast<size_t> (((first * (start + t)) & mask) * stride);
        const float wr = rootRe[root], wi = rootIm[root];
        const float ar = outRe[t], ai = outIm[t];
        outRe[t] = ar * wr - ai * wi;
        outIm[t] = ar * wi + ai * wr;
    }
}

size_t NarrowBandInverse::getMemoryBytes() const noexcept
{
    return (rootRe.capacity() + rootIm.capacity() + stepRe.capacity() + stepIm.capacity()) * sizeof (float);
}
