/*
 * High-passes a block in the frequency domain: forward transform, zeroed low bins, inverse
 * transform, then a scaled copy of the wanted stretch. The work vectors are members sized once at
 * construction, so process reuses them and each call overwrites the last one's values.
 */
#include "UpperBandExtractor.h"

#include <algorithm>
#include <cassert>

UpperBandExtractor::UpperBandExtractor (int32_t sizeToUse, int32_t outputLengthToUse)
    : size (sizeToUse),
      outputLength (outputLengthToUse),
      transform (sizeToUse, true),
      inputRe (static_cast<size_t> (sizeToUse)),
      inputIm (static_cast<size_t> (sizeToUse)),
      spectrumRe (static_cast<size_t> (sizeToUse)),
      spectrumIm (static_cast<size_t> (sizeToUse)),
      timeRe (static_cast<size_t> (sizeToUse)),
      timeIm (static_cast<size_t> (sizeToUse))
{
    assert (size >= 4 && outputLength >= 0);
}

void UpperBandExtractor::process (const float* input, float* output, int32_t offset)
{
    // The input is copied before any output is written, so the two may overlap.
    std::copy (input, input + size, inputRe.begin());
    transform.forward (inputRe.data(), inputIm.data(), spectrumRe.data(), spectrumIm.data());

    // Below a quarter of the rate, and its mirror image among the negative frequencies.
    const auto quarter = static_cast<size_t> (size / 4);
    const auto mirrorStart = static_cast<size_t> (size) - quarter;

    // For size 8, quarter is 2 and mirrorStart 6: bins 0, 1, 6 and 7 are zeroed, 2 to 5 stay.
    for (auto* bins : { &spectrumRe, &spectrumIm })
    {
        std::fill (bins->begin(), bins->begin() + static_cast<std::ptrdiff_t> (quarter), 0.0f);
        std::fill (bins->begin() + static_cast<std::ptrdiff_t> (mirrorStart), bins->end(), 0.0f);
    }

    transform.inverse (spectrumRe.data(), spectrumIm.data(), timeRe.data(), timeIm.data());

    const float scale = 1.0f / static_cast<float> (size);

    for (int32_t k = 0; k < outputLength; ++k)
    {
        // With size 4096 and offset 4000, k up to 95 copies samples and later ones give 0, as do
        // positions before the block.
        const int32_t source = offset + k;
        output[k] = (source >= 0 && source < size) ? timeRe[static_cast<size_t> (source)] * scale : 0.0f;
    }
}
