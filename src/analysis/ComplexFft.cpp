#include "ComplexFft.h"
#include "FftwPlanCache.h"

#include <fftw3.h>

#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
    /** Four separately aligned arrays: input real and imaginary, output real and imaginary. */
    struct SplitArrays
    {
        explicit SplitArrays (int32_t n)
        {
            for (auto& p : part)
                p = fftwf_alloc_real (static_cast<size_t> (n));
        }

        ~SplitArrays()
        {
            for (auto* p : part)
                fftwf_free (p);
        }

        SplitArrays (const SplitArrays&) = delete;
        SplitArrays& operator= (const SplitArrays&) = delete;

        float* part[4] {};
    };

    /** The plan of a size, made on aligned scratch arrays, which FFTW_ESTIMATE leaves untouched. */
    FftwPlanCache<1>::Plans makeSplitPlan (int32_t size)
    {
        const SplitArrays scratch (size);
        fftwf_iodim dim { size, 1, 1 };
        return { fftwf_plan_guru_split_dft (1, &dim, 0, nullptr, scratch.part[0], scratch.part[1], scratch.part[2],
                                            scratch.part[3], FFTW_ESTIMATE) };
    }

    FftwPlanCache<1>& splitPlans()
    {
        static FftwPlanCache<1> cache (makeSplitPlan);
        return cache;
    }

    [[maybe_unused]] bool isPowerOfTwo (int32_t n) noexcept    { return n > 0 && (n & (n - 1)) == 0; }
}

struct ComplexFft::Buffers : SplitArrays
{
    using SplitArrays::SplitArrays;
};

ComplexFft::ComplexFft (int32_t sizeToUse, bool fast)
    : size (sizeToUse),
      usesFft (fast),
      order (static_cast<int32_t> (std::log2 (static_cast<float> (sizeToUse)))),
      plan (splitPlans().get (sizeToUse)[0]),
      workBuffer (std::make_unique<Buffers> (sizeToUse))
{
    assert (size > 0);
    assert (! usesFft || isPowerOfTwo (size));
}

ComplexFft::~ComplexFft() = default;
ComplexFft::ComplexFft (ComplexFft&&) noexcept = default;
ComplexFft& ComplexFft::operator= (ComplexFft&&) noexcept = default;

void ComplexFft::forward (const float* sourceReal, const float* sourceImag, float* destReal, float* destImag) const
{
    run (sourceReal, sourceImag, destReal, destImag);
}

void ComplexFft::inverse (const float* sourceReal, const float* sourceImag, float* destReal, float* destImag) const
{
    // The split-array transform runs backwards when real and imaginary parts trade places.
    run (sourceImag, sourceReal, destImag, destReal);
}

void ComplexFft::run (const float* inA, const float* inB, float* outA, float* outB) const
{
    if (size == 1)
    {
        // FFTW's size-1 split plan drops the imaginary part; the transform is the identity.
        const float a = *inA, b = *inB;
        *outA = a;
        *outB = b;
        return;
    }

    auto* p = static_cast<fftwf_plan> (plan);

    if (isFftwAligned (inA) && isFftwAligned (inB) && isFftwAligned (outA) && isFftwAligned (outB))
    {
        fftwf_execute_split_dft (p, const_cast<float*> (inA), const_cast<float*> (inB), outA, outB);
        return;
    }

    // The shared plan was made for aligned arrays; route others through our own aligned buffers.
    const auto bytes = static_cast<size_t> (size) * sizeof (float);
    auto* const buffer = workBuffer->part;
    std::memcpy (buffer[0], inA, bytes);
    std::memcpy (buffer[1], inB, bytes);
    fftwf_execute_split_dft (p, buffer[0], buffer[1], buffer[2], buffer[3]);
    std::memcpy (outA, buffer[2], bytes);
    std::memcpy (outB, buffer[3], bytes);
}
