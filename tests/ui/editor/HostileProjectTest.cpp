// Crafted project files, each opened by a fresh standalone editor as the program opens them: every
// one ends in "Damaged Data...", an error that names the audio file and why, or a document that
// renders and exports finite, bounded audio no longer than its clip. The projects also become the
// seed corpus of the fuzz run's render mode.

#include "support/AudioFileChecks.h"
#include "support/HostileProjects.h"
#include "support/PlaybackRenderSession.h"
#include "ui/editor/MainComponent.h"

#include "model/Clip.h"
#include "session/ExportTask.h"
#include "resynthesis/TrackRenderState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
    constexpr float largestSample = 20.0f;   // the renderer's output limit
    constexpr double clipSeconds = 1.0;

    struct Shown
    {
        juce::String title, text;
    };

    // An editor that answers its messages itself and keeps each title and text, so a case can
    // check both what was said and how often.
    struct RecordingEditor
    {
        RecordingEditor()
        {
            editor.setRunMode (RunMode::standalone);
            editor.setMessageHandler ([this] (const EditorMessage& m, juce::String&)
            {
                shown.push_back ({ m.title, m.text });
                // The missing-files question ends only with Discard or a path; its other button asks again.
                return m.kind == EditorMessage::retryDiscardOrSetPath ? EditorMessage::discard : EditorMessage::cancel;
            });
        }

        MainComponent editor;
        std::vector<Shown> shown;
    };

    /** The largest magnitude in the buffer, or infinity when a sample is not finite. */
    float peakOf (const juce::AudioBuffer<float>& audio)
    {
        float peak = 0.0f;

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto x = audio.getSample (c, i);
                // NaN needs its own test, because std::max (peak, NaN) returns peak and would hide
                // it. Infinity then stays: 0.5, NaN, 0.2 gives 0.5, infinity, infinity. An empty
                // buffer gives 0, so callers must check its length themselves.
                peak = std::isfinite (x) ? std::max (peak, std::abs (x)) : std::numeric_limits<float>::infinity();
            }

        return peak;
    }

    long peakResidentMegabytes()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        // Linux reports ru_maxrss in kilobytes. It is the highest value of the whole process so
        // far and never falls.
        return usage.ru_maxrss / 1024;
    }

    // The voice is analysed once, and the result serves each case. A failed ASSERT in SetUp keeps
    // the test body from running.
    class HostileProject : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory());
            ASSERT_TRUE (HostileProjects::writeVoice (audio));
            PlaybackRenderSession::AnalysedFile analysed;
            ASSERT_TRUE (PlaybackRenderSession::analyseFile (audio, analysed)) << analysed.error;
            analysis = analysed.result;
        }

        void TearDown() override { folder.deleteRecursively(); }

        // createTempFile only picks an unused name; SetUp makes the folder under it. The paths
        // must be declared in this order, as audio is built from folder.
        juce::File folder = juce::File::createTempFile ("hostile");
        juce::File audio = folder.getChildFile ("voice.wav");
        PitchTrackResult analysis;
        juce::ScopedJuceInitialiser_GUI framework;
    };
}

TEST_F (HostileProject, EachCaseEndsInAClearErrorOrABoundedRender)
{
    using Outcome = HostileProjects::Outcome;
    const juce::File corpus (PELINOR_FUZZ_CORPUS_DIR);
    ASSERT_TRUE (corpus.createDirectory());
    // Taken after the analysis in SetUp, so that work doesn't count towards the limit checked at
    // the end.
    const auto startMegabytes = peakResidentMegabytes();

    // The cases of the shared table, and those that need files of their own.
    struct FileCase
    {
        HostileProjects::Case hostile;
        std::function<void (RecordingEditor&)> beforeSave;   // paths the project names
        std::function<void()> afterSave;                     // what happens to the audio then
        std::function<juce::MemoryBlock()> wholeFile;        // a project not made by an editor
    };

    std::vector<FileCase> cases;
    for (auto& c : HostileProjects::cases())
        cases.push_back ({ c, {}, {}, {} });

    const auto fifo = folder.getChildFile ("pipe.wav");
    // Opening a FIFO for reading can block until something writes to it, and nothing does here. A
    // loader that opened the path before looking at its type could hang the test.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    cases.push_back ({ { "audio path names a FIFO", {}, {}, Outcome::audioError, "not a regular file" },
                       [&fifo] (RecordingEditor& r)
                       {
                           // The project names the audio in two places, the main path and one path
                           // per renderer, so both are changed.
                           r.editor.getSession().stateValues.mainAudioPath = fifo.getFullPathName();
                           for (auto& entry : r.editor.getSession().stateValues.rendererPaths)
                               entry.second = fifo.getFullPathName();
                       }, {}, {} });
    cases.push_back ({ { "audio path names a folder", {}, {}, Outcome::asksForAudio, "" },
                       [this] (RecordingEditor& r)
                       {
                           r.editor.getSession().stateValues.mainAudioPath = folder.getFullPathName();
                           for (auto& entry : r.editor.getSession().stateValues.rendererPaths)
                               entry.second = folder.getFullPathName();
                       }, {}, {} });
    cases.push_back ({ { "audio file replaced by a longer one", {}, {}, Outcome::audioError, "was replaced" }, {},
                       [this]
                       {
                           auto longer = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 60.0f, 62.0f, 64.0f, 65.0f }, 0.3, 0.0, 48000.0));
                           ASSERT_TRUE (audio.deleteFile() && AudioFileChecks::writeWav (audio, longer.audio, 48000.0, 16));
                       }, {} });
    cases.push_back ({ { "audio file missing", {}, {}, Outcome::asksForAudio, "" }, {},
                       [this] { ASSERT_TRUE (audio.deleteFile()); }, {} });
    // 1 << 26 is 67,108,864, a quarter of the bytes in 256 MiB. Unpacking the payload into memory
    // in full would alone exceed the limit of 200 at the end, so the loader has to stop earlier.
    cases.push_back ({ { "payload inflating to 256 MiB", {}, {}, Outcome::damaged }, {}, {},
                       [] { return HostileProjects::inflatingProject (1 << 26); } });

    int index = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.hostile.name);
        // Counts each case from 1, also those that leave no seed. The number names both the
        // project and its seed, so a case inserted in the middle renumbers the seeds after it.
        ++index;
        // An earlier case may have deleted or replaced the voice. The same voice is written again,
        // which is what the shared analysis belongs to.
        ASSERT_TRUE (HostileProjects::writeVoice (audio));

        const auto project = folder.getChildFile ("case" + juce::String (index) + ".vpf");
        {
            RecordingEditor writer;
            ASSERT_GE (HostileProjects::fillEditor (writer.editor.getSession(), audio, analysis), 0);
            // The hooks come after this loop so that they can overwrite the paths it sets.
            for (const auto& [clipId, state] : writer.editor.getSession().trackRenderers)
                writer.editor.getSession().stateValues.rendererPaths[clipId] = audio.getFullPathName();

            if (c.hostile.changeEditor)
                c.hostile.changeEditor (writer.editor.getSession());
            if (c.beforeSave)
                c.beforeSave (writer);

            const auto bytes = c.wholeFile ? c.wholeFile() : HostileProjects::projectBytes (writer.editor.getSession(), c.hostile);
            ASSERT_TRUE (project.replaceWithData (bytes.getData(), bytes.getSize()));

            // The same project beside the fuzz target's copy of the voice: a seed of its render mode.
            if (! c.wholeFile && ! c.beforeSave)
            {
                // The case's own project is on disk by now, so the paths can be changed for the
                // seed. Cases with only an afterSave hook get a seed too, as that hook touches the
                // audio and not the project.
                const auto fuzzVoice = HostileProjects::fuzzVoiceFile().getFullPathName();
                writer.editor.getSession().stateValues.mainAudioPath = fuzzVoice;
                for (auto& entry : writer.editor.getSession().stateValues.rendererPaths)
                    entry.second = fuzzVoice;

                const auto seed = HostileProjects::projectBytes (writer.editor.getSession(), c.hostile);
                EXPECT_TRUE (corpus.getChildFile ("hostile-project-" + juce::String (index)).replaceWithData (seed.getData(), seed.getSize()));
            }
        }

        // Runs once the project is saved, so the project still describes the audio as it was
        // before.
        if (c.afterSave)
            c.afterSave();

        const auto output = folder.getChildFile ("out.wav");
        // A marker that shows below whether a failed open wrote to the output.
        ASSERT_TRUE (output.replaceWithText ("old"));

        RecordingEditor reader;
        const bool loaded = reader.editor.openProjectFile (project.getFullPathName(), false);

        switch (c.hostile.outcome)
        {
            case Outcome::damaged:
                EXPECT_FALSE (loaded);
                // An ASSERT, because shown[0] is indexed next; its failure ends the whole test,
                // with the remaining cases.
                ASSERT_EQ (reader.shown.size(), 1u);
                EXPECT_EQ (reader.shown[0].title, "Damaged Data...");
                break;

            case Outcome::audioError:
            {
                EXPECT_FALSE (loaded);
                ASSERT_EQ (reader.shown.size(), 1u);
                EXPECT_EQ (reader.shown[0].title, "Error");
                EXPECT_TRUE (reader.shown[0].text.startsWith ("Could not read audio file...")) << reader.shown[0].text;
                // With a beforeSave hook the project names the FIFO or the folder; otherwise it
                // names the voice file, and the message must give its full path.
                const auto named = c.beforeSave ? reader.shown[0].text.contains (fifo.getFileName()) || reader.shown[0].text.contains (folder.getFileName())
                                                : reader.shown[0].text.contains (audio.getFullPathName());
                EXPECT_TRUE (named) << reader.shown[0].text;
                EXPECT_TRUE (reader.shown[0].text.contains (c.hostile.reason)) << reader.shown[0].text;
                break;
            }

            case Outcome::asksForAudio:
                // The project opens without the clip's audio and asks where the file went.
                EXPECT_TRUE (loaded);
                ASSERT_EQ (reader.shown.size(), 1u);
                EXPECT_EQ (reader.shown[0].title, "Error");
                EXPECT_TRUE (reader.shown[0].text.contains (audio.getFileName()) || reader.shown[0].text.contains (folder.getFileName()))
                    << reader.shown[0].text;
                break;

            case Outcome::loads:
            {
                ASSERT_TRUE (loaded);
                // The streamed text is evaluated only when the check fails, and then shown has a
                // first entry.
                EXPECT_TRUE (reader.shown.empty()) << reader.shown[0].title << ": " << reader.shown[0].text;
                ASSERT_EQ (reader.editor.getSession().trackRenderers.size(), 1u);
                const auto clipId = reader.editor.getSession().trackRenderers.begin()->first;

                // Painting what loaded: the curves are drawn within the panel (and, under UBSan, without overflow).
                reader.editor.setSize (1400, 800);
                EXPECT_TRUE (reader.editor.createComponentSnapshot (reader.editor.getLocalBounds()).isValid());

                const auto played = PlaybackRenderSession::renderClip (reader.editor.getSession(), clipId, 44100.0, 2.0 * clipSeconds);
                EXPECT_GT (played.getNumSamples(), 0);
                EXPECT_LE (peakOf (played), largestSample);

                juce::String error;
                // 32 bits is the float depth for Wav, so samples beyond 1 reach the file unclipped
                // and the peak check against 20 means something.
                ASSERT_TRUE (reader.editor.getSession().exportAudioTo (output, "Wav", 44100.0, 32, 2, false, false, error)) << error;
                reader.editor.getSession().exportTask->waitUntilFinished();
                ASSERT_TRUE (reader.editor.getSession().exportTask->getLastError().isEmpty()) << reader.editor.getSession().exportTask->getLastError();

                juce::AudioFormatManager formats;
                formats.registerBasicFormats();
                const std::unique_ptr<juce::AudioFormatReader> exported (formats.createReaderFor (output));
                ASSERT_NE (exported, nullptr);
                // One second more than the clip is allowed: (1.0 + 1.0) times 44100 is 88200
                // samples.
                EXPECT_LE (exported->lengthInSamples, std::llround ((clipSeconds + 1.0) * 44100.0));
                juce::AudioBuffer<float> samples (2, static_cast<int> (exported->lengthInSamples));
                exported->read (&samples, 0, samples.getNumSamples(), 0, true, true);
                EXPECT_LE (peakOf (samples), largestSample);
                break;
            }
        }

        // A case that asks for the audio does load, so this covers only the damaged and the audio
        // error cases.
        if (! loaded)
        {
            EXPECT_EQ (output.loadFileAsString(), "old") << "a failed open touched the output";
        }
    }

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    // Peak use over every case: the sanitizers' shadow memory would count here as well.
    EXPECT_LT (peakResidentMegabytes() - startMegabytes, 200);
#else
    // Without the check above, the variable would be unused in a sanitizer build.
    juce::ignoreUnused (startMegabytes);
#endif
}
