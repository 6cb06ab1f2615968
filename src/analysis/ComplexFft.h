#pragma once

#include <cstdint>
#include <memory>

/** One prepared, unscaled complex transform of a fixed size on split real and imaginary arrays.

    The fast form needs a power-of-two size; the discrete form takes any length (5120 and 10240
    are used by the analysis). Plans are shared process-wide per size and created under a lock,
    so transforms can be built on any thread. One object may be used by one thread at a time,
    because every call shares its work buffers.
*/
class ComplexFft
{
public:
    ComplexFft (int32_t size, bool usesFft);
    ~ComplexFft();

    ComplexFft (ComplexFft&&) noexcept;
    ComplexFft& operator= (ComplexFft&&) noexcept;
    ComplexFft (const ComplexFft&) = delete;
    ComplexFft& operator= (const ComplexFft&) = delete;

    /** Forward transform, no scaling. All four arrays hold getSize() values and are distinct. */
    void forward (const float* sourceReal, const float* sourceImag, float* destReal, float* destImag) const;

    /** Inverse transform, no scaling: forward then inverse multiplies by the size. */
    void inverse (const float* sourceReal, const float* sourceImag, float* destReal, float* destImag) const;

    int32_t getSize() const noexcept   { return size; }
    bool isFast() const noexcept       { return usesFft; }
    int32_t getOrder() const noexcept  { return order; }

private:
    struct Buffers;

    void run (const float* inA, const float* inB, float* outA, float* outB) const;

    int32_t size = 0;
    bool usesFft = false;
    int32_t order = 0;
    void* plan = nullptr;                 // shared, owned by the process-wide plan cache
    std::unique_ptr<Buffers> workBuffer;  // aligned copies for callers whose arrays the plan cannot take
};
