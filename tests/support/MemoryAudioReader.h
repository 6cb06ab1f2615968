#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/** An audio-format reader over a float buffer held in memory, for tests that need a source reader.

    It counts its reads and notes how many threads are inside readSamples() at once, so tests can
    check caching and the serialisation of shared readers. Its read log is a plain vector on
    purpose: unsynchronised concurrent reads show up under ThreadSanitizer.
*/
class MemoryAudioReader : public juce::AudioFormatReader
{
public:
    MemoryAudioReader (juce::AudioBuffer<float> samples, double sampleRate);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    const juce::AudioBuffer<float>& getSamples() const noexcept { return samples; }

    /** (start, count) of every read, in order. */
    const std::vector<std::pair<juce::int64, int>>& getReads() const noexcept { return reads; }

    int getMaxConcurrentReads() const noexcept { return maxInside.load(); }

private:
    juce::AudioBuffer<float> samples;
    std::vector<std::pair<juce::int64, int>> reads;
    std::atomic<int> inside { 0 };
    std::atomic<int> maxInside { 0 };
};

/** Uniform values in [-1, 1), different in every channel, the same for the same seed. */
juce::AudioBuffer<float> makeRandomAudio (int channels, int samples, uint32_t seed);

/** A WAV file of the buffer in memory, at the given bit depth (32 writes floats). */
juce::MemoryBlock makeWavFile (const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample);

/** A reader of such a file, owning its stream. */
std::unique_ptr<juce::AudioFormatReader> makeWavReader (const juce::MemoryBlock& wavFile);
