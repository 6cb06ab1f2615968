#include "RealFft.h"

#include <fftw3.h>

#include <cassert>
#include <cstring>
#include <map>
#include <mutex>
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

    /** FFTW planning is not thread-safe; executing a plan is. Plans live for the whole process and
        are shared by every transform of the same size. FFTW_ESTIMATE chooses the algorithm without
        timing it, so every run of the program computes the same bits. The plans write interleaved
        bins: FFTW's vector code for real data has no split-array form, and its split plans copy
        through buffers that cost more than the transform. */
    class RealPlanCache
    {
    public:
        static RealPlanCache& instance()
        {
            static RealPlanCache cache;
            return cache;
        }

        fftwf_plan get (int32_t size)
        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (const auto found = plans.find (size); found != plans.end())
                return found->second;

            const RealArrays scratch (size);
            auto plan = fftwf_plan_dft_r2c_1d (size, scratch.signal, scratch.bins, FFTW_ESTIMATE);

            assert (plan != nullptr);
            plans.emplace (size, plan);
            return plan;
        }

    private:
        RealPlanCache() = default;

        ~RealPlanCache()
        {
            for (auto& entry : plans)
                fftwf_destroy_plan (entry.second);
        }

        std::mutex mutex;
        std::map<int32_t, fftwf_plan> plans;
    };

    bool isSimdAligned (const float* p) noexcept
    {
        return fftwf_alignment_of (const_cast<float*> (p)) == 0;
    }
}

struct RealFft::Buffers : RealArrays
{
    using RealArrays::RealArrays;
};

RealFft::RealFft (int32_t sizeToUse)
    : size (sizeToUse),
      plan (RealPlanCache::instance().get (sizeToUse)),
      workBuffer (std::make_unique<Buffers> (sizeToUse))
{
    assert (size >= 2 && size % 2 == 0);
}

RealFft::~RealFft() = default;
RealFft::RealFft (RealFft&&) noexcept = default;
RealFft& RealFft::operator= (RealFft&&) noexcept = default;

void RealFft::forward (const float* source, float* destReal, float* destImag) const
{
    auto* const p = static_cast<fftwf_plan> (plan);
    auto& work = *workBuffer;

    // The shared plan was made for aligned arrays; others go through our own aligned buffer.
    if (isSimdAligned (source))
    {
        fftwf_execute_dft_r2c (p, const_cast<float*> (source), work.bins);
    }
    else
    {
        std::memcpy (work.signal, source, static_cast<size_t> (size) * sizeof (float));
        fftwf_execute_dft_r2c (p, work.signal, work.bins);
    }

    for (int32_t k = 0; k < getBinCount(); ++k)
    {
        destReal[k] = work.bins[k][0];
        destImag[k] = work.bins[k][1];
    }
}

void RealFft::inverse (const float* sourceReal, const float* sourceImag, float* dest) const
{
    // Through the Hartley transform, which is its own inverse: the real signal whose spectrum
    // this is has the Hartley transform h[k] = re[k] - im[k], and transforming h once more gives
    // the signal. FFTW's forward real plans are much quicker than its inverse ones for the same
    // size when planned without timing.
    auto* const p = static_cast<fftwf_plan> (plan);
    auto& work = *workBuffer;
    float* const h = work.signal;
    const int32_t half = size / 2;

    h[0] = sourceReal[0];
    h[half] = sourceReal[half];

    for (int32_t k = 1; k < half; ++k)
    {
        h[k] = sourceReal[k] - sourceImag[k];
        h[size - k] = sourceReal[k] + sourceImag[k];
    }

    fftwf_execute_dft_r2c (p, h, work.bins);

    dest[0] = work.bins[0][0] - work.bins[0][1];
    dest[half] = work.bins[half][0] - work.bins[half][1];

    for (int32_t n = 1; n < half; ++n)
    {
        dest[n] = work.bins[n][0] - work.bins[n][1];
        dest[size - n] = work.bins[n][0] + work.bins[n][1];
    }
}
