#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads Core Audio files (".caf") and MPEG-4 audio (".m4a": AAC, ALAC) through FFmpeg's
    demuxers and decoders, as 32-bit float. Read only; it accepts only those two containers, so
    that the framework's own readers keep the formats they read. The reader decodes forward and
    goes back to the start for a read behind its position. */
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    FfmpegAudioFormat();

    juce::Array<int> getPossibleSampleRates() override   { return {}; }
    juce::Array<int> getPossibleBitDepths() override     { return {}; }
    bool canDoStereo() override                          { return true; }
    bool canDoMono() override                            { return true; }
    bool isCompressed() override                         { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override   { return nullptr; }
    using juce::AudioFormat::createWriterFor;

    static constexpr const char* formatName = "FFmpeg audio file";
};
