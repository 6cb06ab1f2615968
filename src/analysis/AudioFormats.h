#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The audio file formats the program reads, in one place: the framework's WAV, AIFF, FLAC, Ogg
    Vorbis and MP3 readers, then FFmpeg's decoders for Core Audio files and MPEG-4 audio. */
class AudioFormats
{
public:
    static void registerAll (juce::AudioFormatManager& formats);

    /** The same without MP3, whose reader takes almost any bytes for frames: for files whose
        extension names no format and that are tried by their content. */
    static void registerSignedFormats (juce::AudioFormatManager& formats);

    /** The file extensions those formats read, lower case with their dots. */
    static juce::StringArray readableExtensions();
};
