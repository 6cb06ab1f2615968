#pragma once

#include "analysis/ComplexFft.h"

#include <cstdint>
#include <vector>

/** Keeps only the part of a block between a quarter and half of its sample rate.

    The renderer uses it to carry the top octave of a high-rate source through unprocessed while a
    smaller engine resynthesises the band below (double-block mode). One object serves one thread.
*/
class UpperBandExtractor
{
public:
    UpperBandExtractor (int32_t size, int32_t outputLength);

    UpperBandExtractor (const UpperBandExtractor&) = delete;
    UpperBandExtractor& operator= (const UpperBandExtractor&) = delete;

    /** Filters size samples of input (no window) and writes outputLength samples of the result,
        starting offset samples into the block. Samples past the block's end are written as 0. */
    void process (const float* input, float* output, int32_t offset);

    int32_t getSize() const noexcept          { return size; }
    int32_t getOutputLength() const noexcept  { return outputLength; }

private:
    const int32_t size;
    const int32_t outputLength;
    ComplexFft transform;
    std::vector<float> inputRe, inputIm, spectrumRe, spectrumIm, timeRe, timeIm;
};
