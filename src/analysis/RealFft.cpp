#include "RealFft.h"

#include <fftw3.h>

#include <cassert>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace
{
    /** A real array of the transform size and the two halves of its spectrum, separately aligned. */
    struct RealArrays
    {
        explicit RealArrays (int32_t n)
            : signal (fftwf_alloc_real (static_cast<size_t> (n))),
              real (fftwf_alloc_real (static_cast<size_t> (n / 2 + 1))),
              imag (fftwf_alloc_real (static_cast<size_t> (n / 2 + 1)))
        {
        }

        ~RealArrays()
        {
            fftwf_free (signal);
            fftwf_free (real);
            fftwf_free (imag);
        }

        RealArrays (const RealArrays&) = delete;
        RealArrays& operator= (const RealArrays&) = delete;

        float* signal = nullptr;
        float* real = nullptr;
        float* imag = nullptr;
    };

    struct PlanPair
    {
        fftwf_plan forward = nullptr, inverse = nullptr;
    };

    /** FFTW planning is not thread-safe; executing a plan is. Plans live for the whole process and
        are shared by every transform of the same size. FFTW_ESTIMATE chooses the algorithm without
        timing it, so every run of the program computes the same bits. */
    class RealPlanCache
    {
    public:
        static RealPlanCache& instance()
        {
            static RealPlanCache cache;
            return cache;
        }

        PlanPair get (int32_t size)
        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (const auto found = plans.find (size); found != plans.end())
                return found->second;

            const RealArrays scratch (size);
            fftwf_iodim dim { size, 1, 1 };
            PlanPair pair;
            pair.forward = fftwf_plan_guru_split_dft_r2c (1, &dim, 0, nullptr, scratch.signal, scratch.real,
                                                          scratch.imag, FFTW_ESTIMATE);
            pair.inverse = fftwf_plan_guru_split_dft_c2r (1, &dim, 0, nullptr, scratch.real, scratch.imag,
                                                          scratch.signal, FFTW_ESTIMATE);

            assert (pair.forward != nullptr && pair.inverse != nullptr);
            plans.emplace (size, pair);
            return pair;
        }

    private:
        RealPlanCache() = default;

        ~RealPlanCache()
        {
            for (auto& entry : plans)
            {
                fftwf_destroy_plan (entry.second.forward);
                fftwf_destroy_plan (entry.second.inverse);
            }
        }

        std::mutex mutex;
        std::map<int32_t, PlanPair> plans;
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
      workBuffer (std::make_unique<Buffers> (sizeToUse))
{
    assert (size >= 2 && size % 2 == 0);

    const auto plans = RealPlanCache::instance().get (size);
    forwardPlan = plans.forward;
    inversePlan = plans.inverse;
}

RealFft::~RealFft() = default;
RealFft::RealFft (RealFft&&) noexcept = default;
RealFft& RealFft::operator= (RealFft&&) noexcept = default;

void RealFft::forward (const float* source, float* destReal, float* destImag) const
{
    auto* const plan = static_cast<fftwf_plan> (forwardPlan);

    if (isSimdAligned (source) && isSimdAligned (destReal) && isSimdAligned (destImag))
    {
        fftwf_execute_split_dft_r2c (plan, const_cast<float*> (source), destReal, destImag);
        return;
    }

    // The shared plan was made for aligned arrays; route others through our own aligned buffers.
    const auto bins = static_cast<size_t> (getBinCount()) * sizeof (float);
    std::memcpy (workBuffer->signal, source, static_cast<size_t> (size) * sizeof (float));
    fftwf_execute_split_dft_r2c (plan, workBuffer->signal, workBuffer->real, workBuffer->imag);
    std::memcpy (destReal, workBuffer->real, bins);
    std::memcpy (destImag, workBuffer->imag, bins);
}

void RealFft::inverse (const float* sourceReal, const float* sourceImag, float* dest) const
{
    auto* const plan = static_cast<fftwf_plan> (inversePlan);

    // The inverse real transform overwrites its input, so it always runs on copies.
    const auto bins = static_cast<size_t> (getBinCount()) * sizeof (float);
    std::memcpy (workBuffer->real, sourceReal, bins);
    std::memcpy (workBuffer->imag, sourceImag, bins);

    if (isSimdAligned (dest))
    {
        fftwf_execute_split_dft_c2r (plan, workBuffer->real, workBuffer->imag, dest);
        return;
    }

    fftwf_execute_split_dft_c2r (plan, workBuffer->real, workBuffer->imag, workBuffer->signal);
    std::memcpy (dest, workBuffer->signal, static_cast<size_t> (size) * sizeof (float));
}
