#include "NarrowBandInverse.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace
{
    // Measured on this engine's sizes: one complex multiply-add of the direct sum costs about as
    // much as half a butterfly unit (size x log2 size) of the library transform.
    constexpr int32_t directCostFactor = 2;
    constexpr int32_t smallestOrder = 5;

    // GCC and Clang vector types: plain arithmetic on four or eight floats at once.
    typedef float Narrow __attribute__ ((vector_size (16)));
    typedef float Wide __attribute__ ((vector_size (32)));
    constexpr int32_t narrowLanes = 4;
    constexpr int32_t wideLanes = 8;
    constexpr int32_t maxLanes = 16;   // two wide vectors: the outputs of one register block

    // Vectors pass by reference only: a wide vector by value would change the calling convention
    // between the code built for wide vectors and the rest.
    template <typename Vector>
    [[gnu::always_inline]] inline void load (Vector& v, const float* p) noexcept
    {
        std::memcpy (&v, p, sizeof (v));
    }

    /** Two consecutive vectors of one array. */
    template <typename Vector, int32_t width>
    [[gnu::always_inline]] inline void loadTwo (Vector& first, Vector& second, const float* p) noexcept
    {
        load (first, p);
        load (second, p + width);
    }

    template <typename Vector>
    [[gnu::always_inline]] inline void store (float* p, const Vector& v) noexcept
    {
        std::memcpy (p, &v, sizeof (v));
    }

    /** Horner's rule from the top bin down, acc = acc z + X[k], for 2 x blocks vectors of outputs at a
        time held in registers. Even and odd bins run as two independent chains in z^2, joined as
        even + z odd, so that the latency of one chain hides behind the other. The sum runs over
        k - first; a rotation by z^first, stepped from one block of two vectors to the next, puts
        the band back in place. Two blocks at once hide the latency of the chains further where
        there are registers enough; each output's arithmetic is the same either way. */
    template <typename Vector, int32_t width, int32_t blocks>
    [[gnu::always_inline]] inline void sumBand (const NarrowBandInverse::Block& b) noexcept
    {
        constexpr int32_t vectors = 2 * blocks;
        const int32_t bins = b.end - b.first;
        const int32_t pairs = bins / 2;

        Vector sr0, sr1;
        loadTwo<Vector, width> (sr0, sr1, b.shiftRe);
        Vector si0, si1;
        loadTwo<Vector, width> (si0, si1, b.shiftIm);

        for (int32_t t0 = 0; t0 < b.count; t0 += vectors * width)
        {
            Vector wr[vectors], wi[vectors];
           #pragma GCC unroll 4
            for (int32_t v = 0; v < vectors; ++v)
            {
                load (wr[v], b.squareRe + t0 + v * width);
                load (wi[v], b.squareIm + t0 + v * width);
            }

            Vector er[vectors], ei[vectors], odr[vectors], odi[vectors];
           #pragma GCC unroll 4
            for (int32_t v = 0; v < vectors; ++v)
            {
                er[v] = Vector {};
                ei[v] = Vector {};
                odr[v] = Vector {};
                odi[v] = Vector {};
            }

            if ((bins & 1) != 0)
            {
                // An odd count: the top bin starts the even chain alone.
               #pragma GCC unroll 4
                for (int32_t v = 0; v < vectors; ++v)
                {
                    er[v] += b.binsRe[b.end - 1];
                    ei[v] += b.binsIm[b.end - 1];
                }
            }

            for (int32_t i = pairs - 1; i >= 0; --i)
            {
                const int32_t k = b.first + 2 * i;
                const float xr = b.binsRe[k], xi = b.binsIm[k], yr = b.binsRe[k + 1], yi = b.binsIm[k + 1];

               #pragma GCC unroll 4
                for (int32_t v = 0; v < vectors; ++v)
                {
                    const Vector ner = er[v] * wr[v] - ei[v] * wi[v] + xr, nei = er[v] * wi[v] + ei[v] * wr[v] + xi;
                    const Vector nor = odr[v] * wr[v] - odi[v] * wi[v] + yr, noi = odr[v] * wi[v] + odi[v] * wr[v] + yi;
                    er[v] = ner; ei[v] = nei;
                    odr[v] = nor; odi[v] = noi;
                }
            }

           #pragma GCC unroll 2
            for (int32_t block = 0; block < blocks; ++block)
            {
                const int32_t t = t0 + 2 * block * width;
                const int32_t v0 = 2 * block, v1 = 2 * block + 1;
                Vector zr0, zr1;
                loadTwo<Vector, width> (zr0, zr1, b.rootRe + t);
                Vector zi0, zi1;
                loadTwo<Vector, width> (zi0, zi1, b.rootIm + t);
                const Vector ar0 = er[v0] + odr[v0] * zr0 - odi[v0] * zi0, ai0 = ei[v0] + odr[v0] * zi0 + odi[v0] * zr0;
                const Vector ar1 = er[v1] + odr[v1] * zr1 - odi[v1] * zi1, ai1 = ei[v1] + odr[v1] * zi1 + odi[v1] * zr1;

                Vector outRe0 = ar0 * sr0 - ai0 * si0, outIm0 = ar0 * si0 + ai0 * sr0;
                Vector outRe1 = ar1 * sr1 - ai1 * si1, outIm1 = ar1 * si1 + ai1 * sr1;

                if (b.window != nullptr)
                {
                    Vector w0, w1;
                    loadTwo<Vector, width> (w0, w1, b.window + t);
                    w0 = w0 * b.windowScale;
                    w1 = w1 * b.windowScale;
                    outRe0 = outRe0 * w0;
                    outIm0 = outIm0 * w0;
                    outRe1 = outRe1 * w1;
                    outIm1 = outIm1 * w1;
                }

                store (b.outRe + t, outRe0);
                store (b.outIm + t, outIm0);
                store (b.outRe + t + width, outRe1);
                store (b.outIm + t + width, outIm1);

                const Vector nsr0 = sr0 * b.shiftStepRe - si0 * b.shiftStepIm, nsi0 = sr0 * b.shiftStepIm + si0 * b.shiftStepRe;
                const Vector nsr1 = sr1 * b.shiftStepRe - si1 * b.shiftStepIm, nsi1 = sr1 * b.shiftStepIm + si1 * b.shiftStepRe;
                sr0 = nsr0; si0 = nsi0; sr1 = nsr1; si1 = nsi1;
            }
        }
    }

    bool hasWideVectors() noexcept
    {
       #if defined(__x86_64__) || defined(__i386__)
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
       #else
        return false;
       #endif
    }

    bool hasManyVectorRegisters() noexcept
    {
       #if defined(__x86_64__)
        return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
       #else
        return false;
       #endif
    }
}

int32_t NarrowBandInverse::orderOf (int32_t powerOfTwo) noexcept
{
    int32_t order = 0;
    while ((1 << order) < powerOfTwo)
        ++order;
    return order;
}

NarrowBandInverse::NarrowBandInverse (int32_t blockSizeToUse, int32_t hopSizeToUse)
    : blockSize (blockSizeToUse),
      hopSize (hopSizeToUse),
      unitRe (static_cast<size_t> (blockSizeToUse)),
      unitIm (static_cast<size_t> (blockSizeToUse)),
      wideVectors (hasWideVectors()),
      manyRegisters (wideVectors && hasManyVectorRegisters())
{
    for (int32_t m = 0; m < blockSize; ++m)
    {
        const double angle = 2.0 * juce::MathConstants<double>::pi * static_cast<double> (m) / static_cast<double> (blockSize);
        unitRe[static_cast<size_t> (m)] = static_cast<float> (std::cos (angle));
        unitIm[static_cast<size_t> (m)] = static_cast<float> (std::sin (angle));
    }

    const int32_t topOrder = orderOf (blockSize);
    tables.resize (static_cast<size_t> (topOrder + 1));

    for (int32_t order = smallestOrder; order <= topOrder; ++order)
    {
        const int32_t size = 1 << order;
        const int32_t count = centreCount (size);
        const int32_t start = size / 2 - count / 2;
        const int32_t stride = blockSize / size;
        auto& t = tables[static_cast<size_t> (order)];

        for (auto* v : { &t.rootRe, &t.rootIm, &t.squareRe, &t.squareIm })
            v->resize (static_cast<size_t> (std::max (count, maxLanes)));

        for (int32_t i = 0; i < count; ++i)
        {
            const auto root = static_cast<size_t> (((start + i) & (size - 1)) * stride);
            const auto square = static_cast<size_t> (((2 * (start + i)) & (size - 1)) * stride);
            t.rootRe[static_cast<size_t> (i)] = unitRe[root];
            t.rootIm[static_cast<size_t> (i)] = unitIm[root];
            t.squareRe[static_cast<size_t> (i)] = unitRe[square];
            t.squareIm[static_cast<size_t> (i)] = unitIm[square];
        }
    }
}

const NarrowBandInverse::Tables& NarrowBandInverse::tablesOf (int32_t size) const noexcept
{
    return tables[static_cast<size_t> (orderOf (size))];
}

bool NarrowBandInverse::isCheaperThanTransform (int32_t binCount, int32_t size) const noexcept
{
    return static_cast<int64_t> (binCount) * centreCount (size) * directCostFactor
         < static_cast<int64_t> (size) * orderOf (size);
}

void NarrowBandInverse::evaluateCentre (const float* binsRe, const float* binsIm, int32_t first, int32_t end,
                                        int32_t size, float* outRe, float* outIm,
                                        const float* window, float windowScale) const noexcept
{
    assert (size >= (1 << smallestOrder) && size <= blockSize);
    assert (first >= 0 && end <= size);

    const int32_t count = centreCount (size);

    // The window as a pass of its own, where the vector kernels do not take it on their way out.
    const auto applyWindow = [=]
    {
        if (window != nullptr)
        {
            for (int32_t i = 0; i < count; ++i)
            {
                const float w = window[i] * windowScale;
                outRe[i] *= w;
                outIm[i] *= w;
            }
        }
    };

    if (end <= first)
    {
        std::fill (outRe, outRe + count, 0.0f);
        std::fill (outIm, outIm + count, 0.0f);
        applyWindow();
        return;
    }

    const auto& t = tablesOf (size);
    const int32_t start = size / 2 - count / 2;
    const int32_t stride = blockSize / size;
    const int32_t mask = size - 1;
    const bool wide = wideVectors && count % (2 * wideLanes) == 0;
    const int32_t blockLanes = 2 * (wide ? wideLanes : narrowLanes);

    // z^first for the outputs of the first register block, and its step to the next block.
    float shiftRe[maxLanes], shiftIm[maxLanes];
    for (int32_t i = 0; i < blockLanes; ++i)
    {
        const auto root = static_cast<size_t> (((first * (start + i)) & mask) * stride);
        shiftRe[i] = unitRe[root];
        shiftIm[i] = unitIm[root];
    }

    const auto step = static_cast<size_t> (((first * blockLanes) & mask) * stride);
    const bool pair = wide && manyRegisters && count % (4 * wideLanes) == 0;
    const Block block { binsRe, binsIm, first, end, t.rootRe.data(), t.rootIm.data(), t.squareRe.data(), t.squareIm.data(),
                        shiftRe, shiftIm, unitRe[step], unitIm[step], pair ? window : nullptr, windowScale,
                        outRe, outIm, count };

    if (pair)
    {
        sumBandWidePair (block);
        return;
    }

    if (wide)
        sumBandWide (block);
    else
        sumBandNarrow (block);

    applyWindow();
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__ ((target ("avx2,fma"), optimize ("fp-contract=fast")))
#endif
void NarrowBandInverse::sumBandWide (const Block& block) noexcept
{
    sumBand<Wide, wideLanes, 1> (block);
}

// The same eight-float arithmetic; the larger register file holds two blocks of chains at once.
#if defined(__x86_64__)
__attribute__ ((target ("avx2,fma,avx512f,avx512vl"), optimize ("fp-contract=fast")))
#endif
void NarrowBandInverse::sumBandWidePair (const Block& block) noexcept
{
    sumBand<Wide, wideLanes, 2> (block);
}

void NarrowBandInverse::sumBandNarrow (const Block& block) noexcept
{
    sumBand<Narrow, narrowLanes, 1> (block);
}

size_t NarrowBandInverse::getMemoryBytes() const noexcept
{
    size_t floats = unitRe.capacity() + unitIm.capacity();
    for (const auto& t : tables)
        floats += t.rootRe.capacity() + t.rootIm.capacity() + t.squareRe.capacity() + t.squareIm.capacity();
    return floats * sizeof (float);
}
