// pelinor-export IN OUT [--pitch SEMITONES] [--rate HZ] [--bits 16|24|32] [--mono] [--cycle START END]:
// IN is an audio file (analysed and placed as one clip in an editing session without a window) or a
// ".vpf" project (opened through the session's project loader); the pitch shifts the main voice;
// OUT's extension chooses the path: ".wav", ".aiff", ".flac" the audio export, ".mid" the MIDI
// export, ".vpf" the project save. Every path writes beside OUT first, so a failure leaves OUT as it was.

#include "DriverArguments.h"

#include "analysis/GlobalThreadPool.h"
#include "analysis/PitchTrackTask.h"
#include "model/EngineGeometry.h"
#include "session/ExportTask.h"
#include "resynthesis/TrackRenderState.h"
#include "session/SessionView.h"
#include "support/PlaybackRenderSession.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <optional>

namespace
{
    constexpr const char* usageText =
        "usage: pelinor-export IN OUT [--pitch SEMITONES] [--rate HZ] [--bits 16|24|32] [--mono] [--cycle START END]\n";
    // Largest shift accepted in either direction. The error text in parse spells the number out,
    // so the two must change together.
    constexpr double maxShiftSemitones = 36.0;
    constexpr int defaultBits = 24;

    // Status 2 stands for a wrong command line, status 1 from fail() for a run that went wrong.
    int usage()
    {
        std::fputs (usageText, stderr);
        return 2;
    }

    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "pelinor-export: %s\n", message.toRawUTF8());
        return 1;
    }

    // The defaults double as "not given" marks: no pitch leaves the shift the session has after
    // loading, a rate of 0 means the clip's own rate, and a negative cycleStart means the whole
    // length is exported.
    struct Options
    {
        juce::File input, output;
        std::optional<double> pitch;
        double rate = 0.0;
        int bits = defaultBits;
        bool mono = false;
        float cycleStart = -1.0f, cycleEnd = -1.0f;
    };

    /** The options, or an error text (empty for a plain usage error). */
    bool parse (int argc, char** argv, Options& options, juce::String& error)
    {
        if (argc < 3)
            return false;

        const auto cwd = juce::File::getCurrentWorkingDirectory();
        options.input = cwd.getChildFile (argv[1]);
        options.output = cwd.getChildFile (argv[2]);

        for (int i = 3; i < argc; ++i)
        {
            const juce::String arg (argv[i]);
            // Reads the argument after the current one and moves i onto it, so calling it twice
            // reads two values. For "--cycle 1.5 3" the first call takes 1.5 and the second 3. On
            // failure it leaves i alone and names the option in the error.
            const auto number = [&] (double& value)
            {
                // The next argument is taken as the value whatever it starts with, so "--pitch -3"
                // works, while "--pitch --mono" fails as not a number.
                if (i + 1 >= argc || ! DriverArguments::parseNumber (argv[i + 1], value))
                {
                    error = arg + " needs a finite number";
                    return false;
                }

                ++i;
                return true;
            };
            double value = 0.0;

            if (arg == "--mono")
                options.mono = true;
            else if (arg == "--pitch")
            {
                if (! number (value))
                    return false;
                // The comma expression sets the error and yields false in one return; the other
                // range checks here and in load do the same.
                if (std::abs (value) > maxShiftSemitones)
                    return (error = "--pitch must lie within +-36 semitones", false);
                options.pitch = value;
            }
            else if (arg == "--rate")
            {
                if (! number (value))
                    return false;
                if (! EngineGeometry::isSupportedRate (value))
                    return (error = "--rate must lie within 8000 to 384000 Hz", false);
                options.rate = value;
            }
            else if (arg == "--bits")
            {
                if (! number (value))
                    return false;
                // Comparing doubles exactly is fine here, as these three values have exact
                // representations. 16.5 is refused, so the cast below loses nothing.
                if (value != 16 && value != 24 && value != 32)
                    return (error = "--bits must be 16, 24 or 32", false);
                options.bits = static_cast<int> (value);
            }
            else if (arg == "--cycle")
            {
                double end = 0.0;
                if (! number (value) || ! number (end))
                    return false;
                // A start of 0 is allowed, an empty range is not. Refusing negative starts also
                // keeps them free as the "no cycle" mark that exportAudio tests.
                if (value < 0.0 || end <= value)
                    return (error = "--cycle needs 0 <= START < END (seconds)", false);
                options.cycleStart = static_cast<float> (value);
                options.cycleEnd = static_cast<float> (end);
            }
            else
            {
                // An unknown argument leaves the error empty, so main prints the usage text alone.
                return false;
            }
        }

        return true;
    }

    /** What the driver's session shows: its messages on stderr, each answered with Cancel, and the
        transfer files a project misses named once (nobody is there to find them). The voice values
        a read brings go to the render parameters as in a session without a view; nothing else shows. */
    class PrintingSessionView : public SessionView
    {
    public:
        // The view enters itself in the session and takes itself out again when destroyed, so it
        // has to be declared after the session and go before it.
        explicit PrintingSessionView (EditingSession& s) : session (s)   { session.view = this; }
        ~PrintingSessionView() override                                  { session.view = nullptr; }

        int showMessage (const EditorMessage& message, juce::String*) override
        {
            std::fprintf (stderr, "pelinor-export: %s: %s\n", message.title.toRawUTF8(), message.text.toRawUTF8());

            // A message that does not block gets its answer through the callback, as its sender
            // may not look at the return value. Both ways answer Cancel.
            if (! message.blocking && message.onResult)
                message.onResult (EditorMessage::cancel, {});
            return EditorMessage::cancel;
        }

        void transferFilesMissing() override
        {
            juce::String names;

            // Joins the paths on one line; the separator is left out while the list is still
            // empty, so two files read "a, b".
            for (const auto& [clipId, path] : session.parkedRendererPaths())
                names << (names.isEmpty() ? "" : ", ") << path;

            std::fprintf (stderr, "pelinor-export: Error: missing transfer files: %s\n", names.toRawUTF8());
        }

        // There are no controls to read from, so the captured values are simply those the session
        // holds.
        VoiceStateValues captureVoiceState() const override                 { return session.voiceState; }
        void applyVoiceState (const VoiceStateValues& values) override      { session.applyStoredVoice (values); }
        void applyHarmonyVoices (const RenderParameters::VoiceSettingsList& voices) override
        {
            session.renderParameters.publishVoiceSettings (voices);
        }

        void showExportProgress (std::atomic<double>&) override {}
        void hideExportProgress() override {}
        void modifiedChanged() override {}
        void documentWillBeReplaced() override {}
        void documentReplaced() override {}
        void trackDataCollected() override {}
        void clipWillBeDeleted() override {}
        void clipDeleted() override {}
        void processingRegionsChanged() override {}
        void clipTimesChanged() override {}
        void hostSourceWillBeRemoved() override {}
        void readTrackEntry (juce::InputStream&) override {}
        void showAnalysisProgress (const juce::String&, const juce::String&, double, bool) override {}
        void hideAnalysisProgress() override {}
        bool isOnScreen() const override                   { return false; }
        void commandStatusChanged() override {}
        float referenceFrequencyEntered() const override   { return 0.0f; }
        void sourcesChanged() override {}
        void documentTempoChanged() override {}
        void sourceDataLoaded() override {}
        void scalesDetected (const std::vector<ScaleCandidate>&, bool) override {}
        void historyWillChange() override {}
        void pendingClipApplied (bool, bool) override {}
        void pendingClipsApplied (std::optional<double>, bool) override {}
        void notifyOtherInstances() override {}
        void pitchTrackingApplied() override {}
        void documentWillBeReset() override {}
        void clipsReset() override {}

    private:
        EditingSession& session;
    };

    /** The project or the analysed audio file in the session; false with the reason. */
    bool load (EditingSession& session, const juce::File& input, juce::String& error)
    {
        const auto path = input.getFullPathName();

        // The loader's own rule: only the exact ".vpf" is a project.
        if (path.endsWith (EditingSession::projectExtension))
        {
            if (! session.openProject (path))
                return (error = "could not open the project " + path, false);

            // exportAudio takes its default rate from the first clip's renderer without a null
            // test, so a project without a clip has to stop here. The check applies to MIDI and
            // project output too.
            if (session.firstClipRenderer() == nullptr)
                return (error = "the project " + path + " holds no clip to export", false);

            return true;
        }

        PlaybackRenderSession::AnalysedFile analysed;

        if (! PlaybackRenderSession::analyseFile (input, analysed))
            return (error = analysed.error, false);

        // The reader moves into the session along with the clip, so the local analysis must not be
        // used for reading after this call.
        PlaybackRenderSession::addAnalysedClip (session, analysed.result, std::move (analysed.renderReader),
                                                input.getFileNameWithoutExtension());
        // The clip is named after the bare file name only, so the full path is recorded here.
        session.stateValues.mainAudioPath = path;
        return true;
    }

    // Runs one export from start to finish and reports it. It needs a session that load has
    // filled, and returns false with the reason in error.
    bool exportAudio (EditingSession& session, const Options& options, const juce::String& format, juce::String& error)
    {
        const auto* state = session.firstClipRenderer();
        // Without --rate the clip's own rate is kept, so a clip at 48000 Hz is exported at 48000
        // Hz.
        const double rate = options.rate > 0.0 ? options.rate : state->sampleRate;
        const int channels = options.mono ? 1 : 2;
        const bool cycle = options.cycleStart >= 0.0f;

        if (cycle)
            session.renderParameters.setCycle (options.cycleStart, options.cycleEnd);

        // An export can fail in two places: here, when it cannot be started, and later on its
        // thread, which is why the task's own error is checked as well.
        if (! session.exportAudioTo (options.output, format, rate, options.bits, channels, false, cycle, error))
            return false;

        session.exportTask->waitUntilFinished();
        // Read only after the wait, since the export may still fail while it is running.
        error = session.exportTask->getLastError();

        if (error.isNotEmpty())
            return false;

        std::printf ("wrote %s: %s, %d samples, %.0f Hz, %d channel(s), %d bit\n", options.output.getFullPathName().toRawUTF8(),
                     format.toRawUTF8(), (int) session.exportTask->getLength(), rate, channels, options.bits);
        return true;
    }
}

int main (int argc, char** argv)
{
    Options options;
    juce::String error;

    if (! parse (argc, argv, options, error))
    {
        // An empty error means a plain usage mistake. Otherwise the specific reason comes first
        // and the usage text follows it.
        if (error.isNotEmpty())
            std::fprintf (stderr, "pelinor-export: %s\n", error.toRawUTF8());
        return usage();
    }

    // Declared before the inner block so that JUCE's message framework exists before the session
    // is built and stays until the session and both shared instances are gone.
    const juce::ScopedJuceInitialiser_GUI framework;
    // Created before the session and deleted after the inner block has destroyed it, so the task
    // is there for the session's whole life.
    PitchTrackTask::createInstance();

    int status = 0;
    {
        EditingSession session;
        session.setRunMode (RunMode::standalone);
        const PrintingSessionView view (session);

        // Made after the session, so that its second-channel and harmony jobs run on the pool's workers.
        GlobalThreadPool::createInstance();

        const auto extension = options.output.getFileExtension();
        // The comparison is case-sensitive and knows only these spellings, so "out.WAV" and
        // "out.aif" leave the format empty and are refused below.
        const juce::String format = extension == ".wav" ? "Wav" : extension == ".aiff" ? "Aiff" : extension == ".flac" ? "Flac" : "";

        // Checked before loading, so a wrong ending does not cost a whole analysis first.
        if (format.isEmpty() && extension != ".vpf" && extension != ".mid")
            status = fail ("OUT must end in .wav, .aiff, .flac, .mid or .vpf");
        else if (! load (session, options.input, error))
            status = fail (error);
        else
        {
            // Has to follow load: reading a project brings its own voice values, which would
            // otherwise replace the shift from the command line.
            if (options.pitch)
                session.renderParameters.setMainPitchShift (*options.pitch);

            if (format.isNotEmpty())
                status = exportAudio (session, options, format, error) ? 0 : fail (error);
            else if (extension == ".mid")
            {
                const auto notes = session.exportMidiTo (options.output, session.voiceValuesForState().signatureText, error);
                // A negative count signals failure. Zero notes is a success and is reported as
                // such.
                status = notes >= 0 ? 0 : fail (error);

                if (status == 0)
                    std::printf ("wrote %s: MIDI, %d notes\n", options.output.getFullPathName().toRawUTF8(), notes);
            }
            else if (session.saveProjectTo (options.output.getFullPathName()))
                std::printf ("wrote %s: project, %d clip(s)\n", options.output.getFullPathName().toRawUTF8(),
                             (int) session.model.getClips().size());
            else
                status = 1;   // the session's message said why
        }

        // The pool goes while the session still exists, because the session's jobs run on its
        // workers. The view and then the session are destroyed at the end of this block.
        GlobalThreadPool::deleteInstance();
    }

    PitchTrackTask::deleteInstance();
    return status;
}
