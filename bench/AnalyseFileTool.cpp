// pelinor-analyse IN [--frames F.csv] [--notes N.csv]: runs the pitch-track job on an audio file and
// prints what it found, with the analysis time as a multiple of real time.

#include "analysis/AudioFileOpener.h"
#include "analysis/GlobalThreadPool.h"
#include "analysis/PitchTrackThreadJob.h"
#include "analysis/ScaleDetection.h"
#include "model/NoteNames.h"
#include "model/PitchTrackResult.h"
#include "model/ScaleDefinition.h"
#include "model/SourceData.h"
#include "persistence/FileReplacement.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
    int usage()
    {
        std::fprintf (stderr, "usage: pelinor-analyse IN.wav [--frames F.csv] [--notes N.csv]\n");
        return 2;
    }

    // The curve counts in steps of sampleRate / blockSize Hz, not in Hz. A value of 20 at 44100 Hz
    // with a block of 4096 samples is 20 * 44100 / 4096 = 215.3 Hz.
    double frequencyOf (const PitchTrackResult& result, size_t frame)
    {
        return result.pitchCurve[frame] * result.sampleRate / result.blockSize;
    }

    // Fractional MIDI note number: 440 Hz gives 69 and 220 Hz gives 57. Zero would give minus
    // infinity, which is why main tests the median before passing it in.
    double noteOf (double hz)   { return 12.0 * std::log2 (hz / 440.0) + 69.0; }

    // Appending to a juce::String copies it each time; a std::string grows geometrically.
    void append (std::string& text, double value, int decimals)
    {
        text += juce::String (value, decimals).toRawUTF8();
    }

    // The reason for a failure is printed here, so the callers only have to turn false into the
    // exit status.
    bool writeCsv (const juce::File& file, const std::string& text)
    {
        juce::String error;

        if (FileReplacement::writeText (file, text, error))
            return true;

        std::fprintf (stderr, "pelinor-analyse: %s\n", error.toRawUTF8());
        return false;
    }

    // Writes one row per frame, voiced or not, so row numbers stay equal to frame indices. The
    // source must be built from this same result, because its frame times are read with the
    // result's frame index.
    bool writeFrames (const juce::File& file, const PitchTrackResult& result, const SourceData& source)
    {
        std::string text ("time,f0_hz,voiced\n");
        const auto& times = source.frameTimes.values();

        for (size_t j = 0; j < result.frameCount(); ++j)
        {
            const bool voiced = result.voiced[j];
            append (text, times[j], 6);
            text += ",";
            // An unvoiced frame gets 0.000 instead of whatever the curve holds there; the last
            // column tells the two kinds apart.
            append (text, voiced ? frequencyOf (result, j) : 0.0, 3);
            text += voiced ? ",1\n" : ",0\n";
        }

        return writeCsv (file, text);
    }

    bool writeNotes (const juce::File& file, const PitchTrackResult& result, const SourceData& source)
    {
        std::string text ("start,end,pitch\n");
        // Notes are stored in frames, and a frame advances by one hop. With a hop of 256 at 44100
        // Hz, frame 100 is written as 0.580499 s.
        const double secondsPerFrame = result.hopSize / result.sampleRate;

        for (const auto& note : source.notes)
        {
            append (text, note.firstFrame * secondsPerFrame, 6);
            text += ",";
            append (text, note.endFrame * secondsPerFrame, 6);
            text += ",";
            append (text, note.pitch, 3);
            text += "\n";
        }

        return writeCsv (file, text);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();

    juce::File input (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::File framesFile, notesFile;

    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        // An option matches only when a value follows it, so a trailing "--frames" ends in the
        // usage text. The ++i consumes the value; a repeated option keeps its last file.
        if ((arg == "--frames" || arg == "--notes") && i + 1 < argc)
            (arg == "--frames" ? framesFile : notesFile) = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else
            return usage();
    }

    auto opened = AudioFileOpener::open (input);

    if (! opened)
    {
        std::fprintf (stderr, "pelinor-analyse: %s\n", opened.error.toRawUTF8());
        return 1;
    }

    const auto& reader = opened.reader;
    const double seconds = (double) reader->lengthInSamples / reader->sampleRate;

    PitchTrackResult request;
    // The request only borrows the reader. The opened file owns it and is declared earlier in
    // main, so it outlives the job.
    request.reader = reader.get();
    request.sourceId = input.getFullPathName();

    // The job runs on one pool worker, as in the editor.
    GlobalThreadPool pool (2);
    // The job lives on this stack frame and the pool does not own it, so main must not leave
    // before the pool has let go of it. The loop below sees to that.
    PitchTrackThreadJob job (nullptr, request);
    const auto begin = std::chrono::steady_clock::now();
    pool.addJobOwnedByCaller (job, true);

    // The result is read only after the job has left the pool, when no worker writes to it any
    // more. The 1 ms poll is part of the measured time, which matters only for very short files.
    while (pool.containsJob (&job))
        juce::Thread::sleep (1);

    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
    const auto& result = job.getResult();

    // Leaving the pool shows that the job ended, not that it succeeded, hence this separate test
    // before the result is used.
    if (! job.hasCompleted())
    {
        std::fprintf (stderr, "pelinor-analyse: the analysis did not complete\n");
        return 1;
    }

    const SourceData source (nullptr, 0, result, 440.0f);

    std::vector<float> voicedNotes;
    std::vector<double> voicedHz;

    for (size_t j = 0; j < result.frameCount(); ++j)
        if (result.voiced[j])
        {
            voicedHz.push_back (frequencyOf (result, j));
            voicedNotes.push_back (static_cast<float> (noteOf (voicedHz.back())));
        }

    double medianHz = 0.0;

    if (! voicedHz.empty())
    {
        // Takes the element at index size / 2 without averaging: of 200, 210, 220 and 230 Hz it
        // picks 220. The call reorders voicedHz, of which only the size is used afterwards.
        auto middle = voicedHz.begin() + static_cast<std::ptrdiff_t> (voicedHz.size() / 2);
        std::nth_element (voicedHz.begin(), middle, voicedHz.end());
        medianHz = *middle;
    }

    const double frames = static_cast<double> (result.frameCount());
    std::printf ("audio: %.3f s\n", seconds);
    std::printf ("analysis: %.3f s\n", elapsed);
    std::printf ("speed: %.1f x real time\n", elapsed > 0.0 ? seconds / elapsed : 0.0);
    std::printf ("frames: %zu\n", result.frameCount());
    std::printf ("voiced: %.1f %%\n", frames > 0.0 ? 100.0 * double (voicedHz.size()) / frames : 0.0);

    if (medianHz > 0.0)
        std::printf ("median pitch: %.2f Hz (note %.2f)\n", medianHz, noteOf (medianHz));
    else
        std::printf ("median pitch: none\n");

    std::printf ("notes: %zu\n", source.notes.size());

    if (result.nonFiniteSamples > 0)
        std::printf ("non-finite samples: %lld read as 0\n", (long long) result.nonFiniteSamples);

    if (result.readFirstChannelOnly)
        std::printf ("channels: their mean cancels; the first channel was analysed\n");

    if (! voicedNotes.empty())
    {
        const auto keys = detectScales (voicedNotes);
        const auto& scales = scaleDefinitions();

        // Prints at most three candidates, in the order detectScales returns them, and fewer if it
        // returns fewer.
        for (size_t i = 0; i < std::min<size_t> (3, keys.size()); ++i)
            std::printf ("key: %s %s\n", noteNameTable()[(size_t) keys[i].tonic].toRawUTF8(),
                         scales[(size_t) keys[i].scaleIndex].name.c_str());
    }

    // A default-constructed File means the option was not given. The frames are written first, and
    // a failure there ends the run before the notes file is touched.
    if (framesFile != juce::File() && ! writeFrames (framesFile, result, source))
        return 1;

    if (notesFile != juce::File() && ! writeNotes (notesFile, result, source))
        return 1;

    return 0;
}
