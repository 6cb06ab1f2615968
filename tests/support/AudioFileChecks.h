#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Audio files for tests: writing generated audio as WAV, and what the independent reader (sox's
    soxi, from Debian) says of a file. */
class AudioFileChecks
{
public:
    /** Writes the buffer as a WAV file of the given depth; false when it could not. */
    static bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits);

    /** Every sample of the file through JUCE's readers, as many channels as it has; empty when it
        cannot be read. */
    static juce::AudioBuffer<float> readAll (const juce::File& file);

    /** soxi's answer to one option ("-s" samples, "-r" rate, "-c" channels, "-b" bits) for the
        file, trimmed; empty when soxi failed. Its warnings are left out. */
    static juce::String soxi (const char* option, const juce::File& file);
};
