// pelinor-render IN.wav OUT.wav [--pitch SEMITONES] [--formant SEMITONES] [--rate HZ]: analyses the
// file, places it as one clip in an editor without a window, shifts the main voice's pitch and
// formants, renders the clip through the render-ahead into its playback ring at the output rate
// (default: the file's) and writes what the ring gives as a 32-bit float WAV.

#include "support/PlaybackRenderSession.h"
#include "ui/sidepanels/SideBar.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
    int usage()
    {
        std::fprintf (stderr, "usage: pelinor-render IN.wav OUT.wav [--pitch SEMITONES] [--formant SEMITONES] [--rate HZ]\n");
        return 2;
    }

    double secondsSince (std::chrono::steady_clock::time_point begin)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int channels, double rate)
    {
        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 32, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();   // the writer owns it now
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto input = cwd.getChildFile (argv[1]);
    const auto output = cwd.getChildFile (argv[2]);
    double pitch = 0.0, formant = 0.0, rate = 0.0;

    for (int i = 3; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (i + 1 >= argc)
            return usage();

        const double value = juce::String (argv[++i]).getDoubleValue();

        if (arg == "--pitch")
            pitch = value;
        else if (arg == "--formant")
            formant = value;
        else if (arg == "--rate" && value > 0.0)
            rate = value;
        else
            return usage();
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> analysisReader (formats.createReaderFor (input));
    std::unique_ptr<juce::AudioFormatReader> renderReader (formats.createReaderFor (input));

    if (analysisReader == nullptr || renderReader == nullptr || analysisReader->sampleRate <= 0.0)
    {
        std::fprintf (stderr, "pelinor-render: cannot read %s\n", input.getFullPathName().toRawUTF8());
        return 1;
    }

    const double seconds = static_cast<double> (analysisReader->lengthInSamples) / analysisReader->sampleRate;
    const int channels = juce::jlimit (1, 2, (int) analysisReader->numChannels);
    const double outputRate = rate > 0.0 ? rate : analysisReader->sampleRate;

    PitchTrackResult result;
    auto begin = std::chrono::steady_clock::now();

    if (! PlaybackRenderSession::analyse (*analysisReader, result))
    {
        std::fprintf (stderr, "pelinor-render: the analysis did not complete\n");
        return 1;
    }

    const double analysisSeconds = secondsSince (begin);

    MainComponent editor;
    const auto clipId = PlaybackRenderSession::addAnalysedClip (editor, result, std::move (renderReader),
                                                                input.getFileNameWithoutExtension());
    editor.sideBar->setMainPitchShift (pitch);
    editor.sideBar->setMainFormantShift (formant);

    begin = std::chrono::steady_clock::now();
    const auto rendered = PlaybackRenderSession::renderClip (editor, clipId, outputRate);
    const double renderSeconds = secondsSince (begin);

    juce::AudioBuffer<float> written (channels, rendered.getNumSamples());

    for (int c = 0; c < channels; ++c)
        written.copyFrom (c, 0, rendered, c, 0, rendered.getNumSamples());

    if (! writeWav (output, written, channels, outputRate))
    {
        std::fprintf (stderr, "pelinor-render: cannot write %s\n", output.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("audio: %.3f s\n", seconds);
    std::printf ("analysis: %.3f s\n", analysisSeconds);
    std::printf ("render: %.3f s\n", renderSeconds);
    std::printf ("speed: %.1f x real time\n", renderSeconds > 0.0 ? seconds / renderSeconds : 0.0);
    return 0;
}
