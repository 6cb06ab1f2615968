#pragma once

#include <array>

/** Five formant positions of a voice as functions of its fundamental, in bins of a 4096-point
    transform at 44100 Hz (44100 / 4096 Hz each). The fundamental f is given in the same unit.
    The first position is always 0 and the fifth a constant; a high voice (the source's formant set)
    uses its own, steeper set of curves. */
std::array<float, 5> formantModel (float fundamental, bool highVoice) noexcept;
