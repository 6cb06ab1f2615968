#include "RealFft.h"
#include "FftwPlanCache.h"

#include <fftw3.h>

#include <cassert>
#include <cstring>
#include <utility>

namespace
{
    /** A real array of the transform size and an interleaved complex array of its bins, aligned
        as FFTW's vector code wants them. */
    struct RealArrays
    {
        explicit RealArrays (int32_t n)
            : signal (fftwf_alloc_real (static_cast<size_t> (n))),
              bins (fftwf_alloc_complex (static_cast<size_t> (n / 2 + 1)))
        {
        }

        ~RealArrays()
        {
            fftwf_free (signal);
            fftwf_free (bins);
        }

        RealArrays (const RealArrays&) = delete;
        RealArrays& operator= (const RealArrays&) = delete;

        float* signal = nullptr;
        fftwf_complex* bins = nullptr;
    };

    /** The forward and inverse plans of a size. They work on interleaved bins: FFTW's vector code
        for real data has no split-array form, and its split plans copy through buffers that cost
        more than the transform. */
    FftwPlanCache<2>::Plans makeRealPlans (int32_t size)
    {
        const RealArrays scratch (size);
        return { fftwf_plan_dft_r2c_1d (size, scratch.signal, scratch.bins, FFTW_ESTIMATE),
                 fftwf_plan_dft_c2r_1d (size, scratch.bins, scratch.signal, FFTW_ESTIMATE) };
    }

    FftwPlanCache<2>& realPlans()
    {
        static FftwPlanCache<2> cache (makeRealPlans);
        return cache;
    }
}

struct RealFft::Buffers : RealArrays
{
    using RealArrays::RealArrays;
};

RealFft::RealFft (int32_t sizeToUse)
    : size (sizeToUse),
      workBuffer (std::make_unique<Buffers> (sizeToUse))
{
    assert (size >= 2 && size % 2 == 0);

    const auto plans = realPlans().get (size);
    forwardPlan = plans[0];
    inversePlan = plans[1];
}

RealFft::~RealFft() = default;
RealFft::RealFft (RealFft&&) noexcept = default;
RealFft& RealFft::operator= (RealFft&&) noexcept = default;

void RealFft::forward (const float* source, float* destReal, float* destImag) const
{
    auto* const plan = static_cast<fftwf_plan> (forwardPlan);
    auto& work = *workBuffer;

    // The shared plan was made for aligned arrays; others go through our own aligned buffer.
    if (isFftwAligned (source))
    {
        fftwf_execute_dft_r2c (plan, const_cast<float*> (source), work.bins);
    }
    else
    {
        std::memcpy (work.signal, source, static_cast<size_t> (size) * sizeof (float));
        fftwf_execute_dft_r2c (plan, work.signal, work.bins);
    }

    for (int32_t k = 0; k < getBinCount(); ++k)
    {
        destReal[k] = work.bins[k][0];
        destImag[k] = work.bins[k][1];
    }
}

void RealFft::inverse (const float* sourceReal, const float* sourceImag, float* dest) const
{
    auto* const plan = static_cast<fftwf_plan> (inversePlan);
    auto& work = *workBuffer;

    // The inverse real transform overwrites its input, which is our own interleaved copy.
    for (int32_t k = 0; k < getBinCount(); ++k)
    {
        work.bins[k][0] = sourceReal[k];
        work.bins[k][1] = sourceImag[k];
    }

    if (isFftwAligned (dest))
    {
        fftwf_execute_dft_c2r (plan, work.bins, dest);
        return;
    }

    fftwf_execute_dft_c2r (plan, work.bins, work.signal);
    std::memcpy (dest, work.signal, static_cast<size_t> (size) * sizeof (float));
}
