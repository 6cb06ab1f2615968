#pragma once

#include <cstdint>
#include <memory>

/** One prepared, unscaled transform of real signals of a fixed even size, with the spectrum in
    split real and imaginary arrays of getBinCount() = size / 2 + 1 bins (the other half of a real
    signal's spectrum is their complex conjugate, so it is neither computed nor stored).

    It does half the work of a complex transform of the same real data. Plans are shared
    process-wide per size and created under a lock, so transforms can be built on any thread. One
    object may be used by one thread at a time, because every call shares its work buffers.
*/
class RealFft
{
public:
    explicit RealFft (int32_t size);
    ~RealFft();

    RealFft (RealFft&&) noexcept;
    RealFft& operator= (RealFft&&) noexcept;
    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    /** Spectrum of getSize() real samples into getBinCount() bins; no scaling. */
    void forward (const float* source, float* destReal, float* destImag) const;

    /** getSize() real samples from getBinCount() bins of a conjugate-symmetric spectrum (the
        imaginary parts of the first and last bin are taken as 0); no scaling, so forward then
        inverse multiplies by the size. The source is left as it was. */
    void inverse (const float* sourceReal, const float* sourceImag, float* dest) const;

    int32_t getSize() const noexcept       { return size; }
    int32_t getBinCount() const noexcept   { return size / 2 + 1; }

private:
    struct Buffers;

    int32_t size = 0;
    void* forwardPlan = nullptr;          // both shared, owned by the process-wide plan cache
    void* inversePlan = nullptr;
    std::unique_ptr<Buffers> workBuffer;  // aligned interleaved bins, and a copy for unaligned callers
};
