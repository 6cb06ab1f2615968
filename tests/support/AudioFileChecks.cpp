/*
 * Writes test audio as WAV and reads files back in two independent ways, through JUCE's readers
 * and through the soxi program. Failures come back as false or an empty value, so the caller has
 * to check.
 */
#include "AudioFileChecks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

bool AudioFileChecks::writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));

    // When no writer can be made, the stream still belongs to the unique_ptr and is freed on
    // return; releasing it before this check would leak it.
    if (writer == nullptr)
        return false;

    stream.release();   // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::String AudioFileChecks::soxi (const char* option, const juce::File& file)
{
    juce::ChildProcess process;

    if (! process.start (juce::StringArray { "soxi", option, file.getFullPathName() }, juce::ChildProcess::wantStdOut))
        return {};

    // The output is drained before the wait, since a child blocked on a full pipe would never
    // finish. The exit code is read only after the process has ended.
    const auto out = process.readAllProcessOutput().trim();
    process.waitForProcessToFinish (-1);
    return process.getExitCode() == 0 ? out : juce::String();
}

juce::AudioBuffer<float> AudioFileChecks::readAll (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
