#include "BenchmarkVoices.h"

#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackThreadJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/resource.h>

// A long mono 44.1 kHz file (16-bit WAV on disk, a 10 s phrase repeated) opened as the drivers
// open files and analysed by the whole job: the length must come through unwrapped. Reports the
// speed and the process's peak resident memory, so run one length per process, e.g.
//   pelinor-bench-longfile --benchmark_filter=/180
namespace
{
    constexpr double rate = 44100.0;
    constexpr int phraseSeconds = 10;

    juce::File writeLongFile (int minutes)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("pelinor-long-" + juce::String (minutes) + "min.wav");
        const auto phrase = benchmarkVoice (rate, phraseSeconds).audio;

        juce::WavAudioFormat wav;
        file.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));

        for (int i = 0; i < minutes * 60 / phraseSeconds; ++i)
            writer->writeFromAudioSampleBuffer (phrase, 0, phrase.getNumSamples());

        return file;
    }

    double peakResidentMegabytes()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return double (usage.ru_maxrss) / 1024.0;   // kilobytes on Linux
    }
}

static void BM_LongFileAnalysis (benchmark::State& state)
{
    const auto minutes = int (state.range (0));
    const auto file = writeLongFile (minutes);
    const auto expectedLength = (int64_t) (minutes * 60 * rate);
    size_t frames = 0;

    for (auto _ : state)
    {
        auto opened = AudioFileOpener::open (file);

        if (! opened || opened.reader->lengthInSamples != expectedLength)
        {
            state.SkipWithError ("the file's length did not come through");
            break;
        }

        PitchTrackResult request;
        request.reader = opened.reader.get();
        request.sourceId = file.getFullPathName();
        PitchTrackThreadJob job (nullptr, request);
        job.runJob();
        frames = job.getResult().frameCount();

        if (! job.hasCompleted() || (int64_t) frames != PitchTrackThreadJob::frameCountFor (expectedLength, 256))
        {
            state.SkipWithError ("the analysis did not cover the whole file");
            break;
        }
    }

    file.deleteFile();
    setRealTime (state, minutes * 60.0);
    state.counters["frames"] = double (frames);
    state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK (BM_LongFileAnalysis)->Arg (30)->Arg (180)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
