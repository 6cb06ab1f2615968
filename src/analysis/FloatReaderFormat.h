#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/** What a reader that wraps another gives out: the source's rate, length, channels and metadata,
    as 32-bit float samples. */
inline void takeFormatAsFloat (juce::AudioFormatReader& reader, const juce::AudioFormatReader& source)
{
    reader.sampleRate = source.sampleRate;
    reader.lengthInSamples = source.lengthInSamples;
    reader.numChannels = source.numChannels;
    reader.metadataValues = source.metadataValues;
    reader.bitsPerSample = 32;
    reader.usesFloatingPointData = true;
}

/** The float destinations of a readSamples call, each moved on by the offset; null stays null. */
inline std::vector<float*> floatDestinationsOf (int* const* destChannels, int numDestChannels, int offset)
{
    std::vector<float*> channels ((size_t) numDestChannels, nullptr);

    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr)
            channels[(size_t) c] = reinterpret_cast<float*> (destChannels[c]) + offset;

    return channels;
}
