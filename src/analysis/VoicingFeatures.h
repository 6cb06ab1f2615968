#pragma once

#include <cstddef>

/** The five per-frame measurements the voicing network decides from, in the network's input order. */
struct VoicingFeatures
{
    float peak = 0.0f;                      // largest magnitude over the centre two hops of the raw block
    float zeroCrossingRate = 0.0f;          // sign changes about the centre mean, per sample
    float bandEnergyRatio = 0.0f;           // spectral magnitude above bin 400 over that below it
    float minNormalisedDifference = 1.0f;   // deepest value of the normalised difference function
    float spectralPeakToMean = 0.0f;        // largest over mean magnitude of bins 2 to 1599

    static constexpr size_t count = 5;
};
