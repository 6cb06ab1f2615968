/*
 * Fills a caller's format manager with newly made format objects, which the manager owns from then
 * on and tries in the order they were added, and derives the readable extensions from that same
 * registration, so the list follows whatever is registered.
 */
#include "AudioFormats.h"

#include "analysis/FfmpegAudioFormat.h"

void AudioFormats::registerAll (juce::AudioFormatManager& formats)
{
    registerSignedFormats (formats);
    formats.registerFormat (new juce::MP3AudioFormat(), false);
}

void AudioFormats::registerSignedFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats.registerFormat (new FfmpegAudioFormat(), false);
}

juce::StringArray AudioFormats::readableExtensions()
{
    juce::AudioFormatManager formats;
    registerAll (formats);
    juce::StringArray extensions;

    for (auto* format : formats)
        extensions.addArray (format->getFileExtensions());

    // Ignoring case lists an extension shared by two formats once.
    extensions.removeDuplicates (true);
    return extensions;
}
