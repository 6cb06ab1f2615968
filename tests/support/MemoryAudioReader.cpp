/*
 * Serves audio from a float buffer as a JUCE reader, and makes random audio and in-memory WAV
 * files to read. The reader logs the request and tracks overlapping calls before it copies
 * samples. The WAV helpers work as a pair: the block that makeWavFile returns is what
 * makeWavReader opens.
 */
#include "MemoryAudioReader.h"

#include "SeededRandom.h"

#include <algorithm>

MemoryAudioReader::MemoryAudioReader (juce::AudioBuffer<float> samplesToUse, double rate)
    : juce::AudioFormatReader (nullptr, "Memory"),
      samples (std::move (samplesToUse))
{
    sampleRate = rate;
    lengthInSamples = samples.getNumSamples();
    numChannels = (unsigned int) samples.getNumChannels();
    bitsPerSample = 32;
    // Tells callers that the int pointers given to readSamples are really filled with floats.
    usesFloatingPointData = true;
}

bool MemoryAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                     juce::int64 startSampleInFile, int numSamples)
{
    const int nowInside = ++inside;
    int previousMax = maxInside.load();

    // A failed exchange reloads previousMax, so the loop ends once this thread has stored its
    // count or another has stored one at least as high.
    while (nowInside > previousMax && ! maxInside.compare_exchange_weak (previousMax, nowInside))
    {
    }

    reads.emplace_back (startSampleInFile, numSamples);

    // Zeroes the part past the end and shortens numSamples to what is available, possibly to zero
    // or below, hence the check in the loop. The log above keeps the length that was asked for.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    for (int channel = 0; channel < numDestChannels && numSamples > 0; ++channel)
    {
        // Callers may pass null for channels they do not want.
        if (auto* dest = reinterpret_cast<float*> (destChannels[channel]))
        {
            if (channel < samples.getNumChannels())
                std::copy_n (samples.getReadPointer (channel, (int) startSampleInFile), numSamples,
                             dest + startOffsetInDestBuffer);
            else
                std::fill_n (dest + startOffsetInDestBuffer, numSamples, 0.0f);
        }
    }

    --inside;
    return true;
}

juce::AudioBuffer<float> makeRandomAudio (int channels, int samples, uint32_t seed)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    SeededRandom random (seed);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (float) random.uniform (-1.0, 1.0));

    return buffer;
}

juce::MemoryBlock makeWavFile (const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
{
    juce::MemoryBlock file;

    {
        juce::WavAudioFormat format;
        // The writer owns the output stream, and its destruction at the end of this scope
        // completes the WAV header and the block before it is returned.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (file, false), sampleRate,
                                    (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));
        jassert (writer != nullptr);
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    return file;
}

std::unique_ptr<juce::AudioFormatReader> makeWavReader (const juce::MemoryBlock& wavFile)
{
    juce::WavAudioFormat format;
    // The stream refers to the block without copying it, so wavFile must outlive the reader.
    return std::unique_ptr<juce::AudioFormatReader> (
        format.createReaderFor (new juce::MemoryInputStream (wavFile, false), true));
}
