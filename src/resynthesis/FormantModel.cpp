/*
 * Computes the five positions from polynomials of at most second degree, one set per voice type.
 */
#include "FormantModel.h"

std::array<float, 5> formantModel (float f, bool highVoice) noexcept
{
    const float f2 = f * f;

    if (highVoice)
        return { 0.0f,
                 0.94f * f + 0.000443f * f2,
                 0.00138f * f2 + 1.305368f * f + 62.627735f,
                 0.480854f * f + 0.000781f * f2 + 210.74284f,
                 320.88446f };

    // For f = 10 the second value is about 9.5, the third about 63.5.
    return { 0.0f,
             0.950027f * f,
             0.004062f * f2 + 1.276786f * f + 50.369762f,
             0.00665f * f2 + 0.18915f * f + 182.94362f,
             263.23663f };
}
