/*
 * Passes each read on to the wrapped reader and cleans the samples in place in the caller's
 * buffers, remembering between calls how far bad samples have been counted.
 */
#include "FiniteSampleReader.h"

#include "analysis/FloatReaderFormat.h"

#include <algorithm>
#include <cmath>
#include <vector>

FiniteSampleReader::FiniteSampleReader (std::unique_ptr<juce::AudioFormatReader> sourceReader)
    : juce::AudioFormatReader (nullptr, sourceReader->getFormatName()),
      source (std::move (sourceReader))
{
    // sourceReader has been moved from by now, so the format is read from the member.
    takeFormatAsFloat (*this, *source);
}

bool FiniteSampleReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    const auto channels = floatDestinationsOf (destChannels, numDestChannels, startOffsetInDestBuffer);

    const bool ok = source->read (channels.data(), numDestChannels, startSampleInFile, numSamples);
    int64_t replaced = 0;

    // Each pass of an analysis reads the file again; a sample is counted on its first read only.
    const auto firstUncounted = (int) juce::jlimit<juce::int64> (0, numSamples, countedUpTo - startSampleInFile);
    // With countedUpTo at 1000, a read of 300 samples from 900 counts from index 100 and moves the
    // mark to 1200; the same read again counts nothing.
    countedUpTo = std::max (countedUpTo, startSampleInFile + numSamples);

    for (auto* samples : channels)
    {
        if (samples == nullptr)
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            // Tested before the limit, because jlimit would turn infinity into full scale and let
            // NaN through.
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                replaced += i >= firstUncounted ? 1 : 0;
            }
            else
            {
                samples[i] = juce::jlimit (-1.0f, 1.0f, samples[i]);
            }
        }
    }

    if (replaced > 0)
        nonFinite->fetch_add (replaced);

    return ok;
}
