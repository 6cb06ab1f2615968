#pragma once

#include <fftw3.h>

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

/** The one lock of all FFTW planning in the process: the planner is not thread-safe, whatever
    kind of plan it makes. */
inline std::mutex& fftwPlanningLock()
{
    static std::mutex lock;
    return lock;
}

/** FFTW plans by transform size, made on first use and kept for the whole process. Executing a
    plan is thread-safe, so every transform of one size shares its plans. The maker plans with
    FFTW_ESTIMATE, which chooses without timing, so every run computes the same bits. */
template <size_t planCount>
class FftwPlanCache
{
public:
    using Plans = std::array<fftwf_plan, planCount>;
    using Maker = Plans (*) (int32_t size);

    explicit FftwPlanCache (Maker makerToUse) : maker (makerToUse) {}

    ~FftwPlanCache()
    {
        for (auto& entry : plans)
            for (auto* plan : entry.second)
                fftwf_destroy_plan (plan);
    }

    FftwPlanCache (const FftwPlanCache&) = delete;
    FftwPlanCache& operator= (const FftwPlanCache&) = delete;

    Plans get (int32_t size)
    {
        const std::lock_guard<std::mutex> lock (fftwPlanningLock());

        if (const auto found = plans.find (size); found != plans.end())
            return found->second;

        const auto made = maker (size);
        for ([[maybe_unused]] auto* plan : made)
            assert (plan != nullptr);

        plans.emplace (size, made);
        return made;
    }

private:
    Maker maker;
    std::map<int32_t, Plans> plans;
};

/** Whether FFTW's vector code may run on the array in place (the plans were made for aligned ones). */
inline bool isFftwAligned (const float* p) noexcept
{
    return fftwf_alignment_of (const_cast<float*> (p)) == 0;
}
