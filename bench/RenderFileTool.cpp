// pelinor-render IN.wav OUT.wav [--pitch SEMITONES] [--formant SEMITONES] [--rate HZ]: analyses the
// file, places it as one clip in an editing session without a view, shifts the main voice's pitch and
// formants, renders the clip through the render-ahead into its playback ring at the output rate
// (default: the file's) and writes what the ring gives as a 32-bit float WAV.

#include "DriverArguments.h"

#include "analysis/GlobalThreadPool.h"
#include "model/EngineGeometry.h"
#include "persistence/FileReplacement.h"
#include "support/PlaybackRenderSession.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
    // Exit codes: 2 for a command line that cannot be used, 1 for a failure in analysing,
    // rendering or writing, 0 for success.
    int usage()
    {
        std::fprintf (stderr, "usage: pelinor-render IN.wav OUT.wav [--pitch SEMITONES] [--formant SEMITONES] [--rate HZ]\n");
        return 2;
    }

    using DriverArguments::secondsSince;

    constexpr double maxShiftSemitones = 36.0;

    int invalid (const char* what, const char* value)
    {
        std::fprintf (stderr, "pelinor-render: %s %s is not allowed (shifts: finite, within +-36 semitones; "
                              "rates: 8000 to 384000 Hz)\n", what, value);
        return 2;
    }

    // Writes the first so many channels of the audio as a 32-bit WAV. Answers false when the
    // stream cannot be opened, the format refuses the settings or the samples cannot be written.
    bool writeWavTo (const juce::File& file, const juce::AudioBuffer<float>& audio, int channels, double rate)
    {
        auto stream = file.createOutputStream();

        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        // The stream is only lent here: when no writer comes back, ownership has not passed on and
        // the unique_ptr still frees it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 32, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();   // the writer owns it now
        const bool written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        writer.reset();     // completes the header
        return written;
    }

    // One NaN or infinity in any channel is enough for false; an empty buffer passes.
    bool hasOnlyFiniteSamples (const juce::AudioBuffer<float>& audio)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (c, i)))
                    return false;

        return true;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    // Relative paths are resolved against the working directory, while absolute ones are taken as
    // they are.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto input = cwd.getChildFile (argv[1]);
    const auto output = cwd.getChildFile (argv[2]);
    double pitch = 0.0, formant = 0.0, rate = 0.0;

    // Options come as name and value pairs, so each round consumes two arguments: with "--pitch 3
    // --rate 48000" the index goes from 3 to 5 to 7. A name without a value ends in the usage
    // text, and a repeated option overrides the earlier one.
    for (int i = 3; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (i + 1 >= argc)
            return usage();

        const char* text = argv[++i];
        double value = 0.0;
        const bool isNumber = DriverArguments::parseNumber (text, value);

        if (arg == "--pitch" || arg == "--formant")
        {
            // The limits themselves are allowed: 36 and -36 pass, 36.5 does not. After the
            // increment above, the option's name is at i - 1.
            if (! isNumber || std::abs (value) > maxShiftSemitones)
                return invalid (argv[i - 1], text);

            (arg == "--pitch" ? pitch : formant) = value;
        }
        else if (arg == "--rate")
        {
            if (! isNumber || ! EngineGeometry::isSupportedRate (value))
                return invalid (argv[i - 1], text);

            rate = value;
        }
        else
        {
            return usage();
        }
    }

    PlaybackRenderSession::AnalysedFile analysed;
    auto begin = std::chrono::steady_clock::now();

    // The time taken covers everything analyseFile does, not the pitch analysis alone.
    if (! PlaybackRenderSession::analyseFile (input, analysed))
    {
        std::fprintf (stderr, "pelinor-render: %s\n", analysed.error.toRawUTF8());
        return 1;
    }

    // A reference into analysed, which therefore has to live on until the last line reads the
    // count of non-finite samples.
    const auto& result = analysed.result;
    const double seconds = analysed.seconds;
    const int channels = analysed.channels;
    // Zero stands for "no --rate given", which cannot clash with a real value because the option's
    // check has a lower limit above it.
    const double outputRate = rate > 0.0 ? rate : analysed.sampleRate;
    const double analysisSeconds = secondsSince (begin);

    EditingSession session;

    // Made after the session, so that it renders ahead on this thread only, while the second-channel
    // and harmony jobs of its frames run on the pool's workers as in the editor.
    GlobalThreadPool::createInstance();
    // The clip takes over the reader, so analysed.renderReader is empty from here on; the other
    // members stay usable.
    const auto clipId = PlaybackRenderSession::addAnalysedClip (session, result, std::move (analysed.renderReader),
                                                                input.getFileNameWithoutExtension());
    session.renderParameters.setMainPitchShift (pitch);
    session.renderParameters.setMainFormantShift (formant);

    begin = std::chrono::steady_clock::now();
    const auto rendered = PlaybackRenderSession::renderClip (session, clipId, outputRate);
    const double renderSeconds = secondsSince (begin);
    // The pool is taken down before any of the returns below, so the error paths need no clean-up
    // of their own, and the session outlives it.
    GlobalThreadPool::deleteInstance();

    // Keeps as many channels as the file has, so a mono file gives a mono WAV. The render must
    // have at least that many.
    juce::AudioBuffer<float> written (channels, rendered.getNumSamples());

    for (int c = 0; c < channels; ++c)
        written.copyFrom (c, 0, rendered, c, 0, rendered.getNumSamples());

    // Checked before the output is touched, so that a bad render leaves an existing file as it
    // was.
    if (! hasOnlyFiniteSamples (written))
    {
        std::fprintf (stderr, "pelinor-render: the render of %s gave non-finite samples; nothing written\n",
                      input.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::String error;

    // The samples go to the file that the replacement hands to the callback, not to output
    // directly; a false from writeWavTo tells it that the writing failed.
    if (! FileReplacement::write (output, [&] (const juce::File& file) { return writeWavTo (file, written, channels, outputRate); },
                                  error))
    {
        std::fprintf (stderr, "pelinor-render: %s\n", error.toRawUTF8());
        return 1;
    }

    std::printf ("audio: %.3f s\n", seconds);
    std::printf ("analysis: %.3f s\n", analysisSeconds);
    std::printf ("render: %.3f s\n", renderSeconds);
    // 60 s of audio rendered in 2 s prints 30.0. A render too short for the clock to measure
    // prints 0.0 instead of dividing by zero.
    std::printf ("speed: %.1f x real time\n", renderSeconds > 0.0 ? seconds / renderSeconds : 0.0);

    if (result.nonFiniteSamples > 0)
        std::printf ("non-finite samples: %lld read as 0\n", (long long) result.nonFiniteSamples);
    return 0;
}
