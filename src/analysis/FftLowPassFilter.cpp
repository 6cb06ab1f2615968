#include "FftLowPassFilter.h"

#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cassert>

FftLowPassFilter::FftLowPassFilter (float cutoff, int32_t fftSizeToUse, int32_t hopToUse)
    : fftSize (fftSizeToUse),
      hop (hopToUse),
      blocksPerFrame (fftSizeToUse / hopToUse),
      ringSlots (2 * blocksPerFrame),
      // Undoes the unscaled inverse transform (1 / N) and the sum of the overlapping Hann windows
      // (N / (2 H)).
      outputScale (1.0f / (static_cast<float> (fftSizeToUse / 2) * static_cast<float> (fftSizeToUse / hopToUse))),
      fft (fftSizeToUse)
{
    assert (hop > 0 && fftSize % hop == 0 && fftSize >= taps);

    const auto n = static_cast<size_t> (fftSize);
    const auto bins = static_cast<size_t> (fft.getBinCount());
    kernelPowerResponse.resize (bins);
    window.resize (n);
    windowed.resize (n);
    spectrumReal.resize (bins);
    spectrumImag.resize (bins);
    filtered.resize (n);
    outputRing.assign (static_cast<size_t> (ringSlots * hop), 0.0f);

    const auto kernel = makeLowPassKernel (taps, cutoff);
    std::fill (windowed.begin(), windowed.end(), 0.0f);
    std::copy (kernel.begin(), kernel.end(), windowed.begin());
    fft.forward (windowed.data(), spectrumReal.data(), spectrumImag.data());

    for (size_t k = 0; k < bins; ++k)
        kernelPowerResponse[k] = spectrumReal[k] * spectrumReal[k] + spectrumImag[k] * spectrumImag[k];

    fillHannWindow (fftSize, window.data());
}

void FftLowPassFilter::pushBlock (const float* block)
{
    const auto n = static_cast<size_t> (fftSize);

    for (size_t i = 0; i < n; ++i)
        windowed[i] = block[i] * window[i];

    fft.forward (windowed.data(), spectrumReal.data(), spectrumImag.data());

    for (size_t k = 0; k < spectrumReal.size(); ++k)
    {
        spectrumReal[k] *= kernelPowerResponse[k];
        spectrumImag[k] *= kernelPowerResponse[k];
    }

    // A real response keeps the spectrum conjugate-symmetric, so the filtered block is real.
    fft.inverse (spectrumReal.data(), spectrumImag.data(), filtered.data());

    // Segment i of this block belongs to the hop i positions after the block's start; the last
    // segment opens a hop that no earlier block has touched.
    for (int32_t i = 0; i < blocksPerFrame; ++i)
    {
        auto* destination = slot ((ringPosition + i) % ringSlots);
        const auto* source = filtered.data() + static_cast<size_t> (i * hop);

        if (i == blocksPerFrame - 1)
            std::fill (destination, destination + hop, 0.0f);

        for (int32_t s = 0; s < hop; ++s)
            destination[s] += source[s] * outputScale;
    }

    ringPosition = (ringPosition + 1) % ringSlots;
}

void FftLowPassFilter::readOutput (float* destination) const
{
    const int32_t first = ringPosition + blocksPerFrame - 1;

    for (int32_t i = 0; i < blocksPerFrame; ++i)
    {
        const auto* source = slot ((first + i) % ringSlots);
        std::copy (source, source + hop, destination + i * hop);
    }
}

void FftLowPassFilter::reset()
{
    std::fill (outputRing.begin(), outputRing.end(), 0.0f);
    ringPosition = 0;
}
