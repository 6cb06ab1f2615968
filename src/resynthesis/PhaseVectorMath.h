#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Element-wise phase arithmetic for the resynthesis hot loops.

    The trigonometric functions are branch-free polynomial forms that the compiler vectorises; they
    agree with the standard library to a few units in the last place of single precision over the
    phase range the engine produces (a few thousand radians), which is far below what the float
    phases themselves resolve. Every array may be the same as another only where stated.
*/

constexpr float phasePi = juce::MathConstants<float>::pi;
constexpr float phaseTwoPi = juce::MathConstants<float>::twoPi;

/** Brings x into (-pi, pi]: ((x + pi) - 2 pi ceil ((x + pi) / 2 pi)) + pi. */
float wrapPhase (float x) noexcept;

/** destination[i] = cos (source[i]); the arrays may be the same. */
void vectorCosine (const float* source, float* destination, int32_t count) noexcept;

/** sine[i] = sin (source[i]), cosine[i] = cos (source[i]). */
void vectorSineCosine (const float* source, float* sine, float* cosine, int32_t count) noexcept;

/** destination[i] = atan2 (imag[i], real[i]) in [-pi, pi]; atan2 (0, 0) = 0. */
void vectorPhase (const float* real, const float* imag, float* destination, int32_t count) noexcept;

/** destination[i] = sqrt (real[i]^2 + imag[i]^2). */
void vectorMagnitude (const float* real, const float* imag, float* destination, int32_t count) noexcept;

/** Piecewise-linear fill: destination[i] = start[j] + step[j] x (i - j x 2^shift) with
    j = i >> shift, for curves whose points lie 2^shift samples apart. */
void vectorLinearSteps (const float* start, const float* step, int32_t shift, float* destination, int32_t count) noexcept;

/** One harmonic into an output: output[i] += cos (phase[i] + deviation[i] x weight[i] + offset)
    x (amplitude[i] + rampStart + rampStep x i). deviation may be null (none), weight may be null
    (weight 1). */
void accumulateHarmonic (const float* phase, const float* deviation, const float* weight, float offset,
                         const float* amplitude, float rampStart, float rampStep, float* output, int32_t count) noexcept;

/** Unwraps a phase curve of positive frequencies in place: only falls of more than pi are taken as
    wraps, each adding 2 pi to everything after it. */
void unwrapRisingPhase (float* phase, int32_t count) noexcept;
