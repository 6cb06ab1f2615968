#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

/** Equal temperament: the octave, a frequency ratio of 2, is twelve semitones. */
constexpr int32_t semitonesPerOctave = 12;

/** The frequency ratio of an interval: 2^(semitones / 12). It is worked out in the precision of
    the argument, so that a float interval gives the float power every harmony voice and note
    conversion has always used, and a double one the double power of the main voice. */
template <typename Real>
float semitoneRatio (Real semitones) noexcept
{
    static_assert (std::is_floating_point_v<Real>, "an interval in semitones is a floating-point value");
    return static_cast<float> (std::pow (Real (2), semitones / static_cast<Real> (semitonesPerOctave)));
}

/** The pitch class (0 for C to 11 for B) of a note number, also below 0. */
constexpr int32_t pitchClassOf (int32_t note) noexcept
{
    return ((note % semitonesPerOctave) + semitonesPerOctave) % semitonesPerOctave;
}
