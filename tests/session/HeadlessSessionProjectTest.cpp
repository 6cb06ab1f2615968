// A session without a view keeps a whole standalone document: it saves the project file, another
// one reads it back beside the same audio file, and both render and export the same samples. The
// session's own loader opens what it saved and refuses what it cannot use, with its message.

#include "support/AudioFileChecks.h"
#include "support/HostileProjects.h"
#include "support/PlaybackRenderSession.h"
#include "support/RecordingSessionView.h"

#include "persistence/SerializationInputStream.h"
#include "resynthesis/TrackRenderState.h"
#include "session/EditingSession.h"
#include "session/ExportTask.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
    /** The first sample (channel, index) at which two buffers differ, or empty when equal. */
    juce::String differenceOf (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // The loops below run over the counts of a, so unequal sizes must end here: otherwise
        // getSample would read outside a shorter b.
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
            return "sizes " + juce::String (a.getNumSamples()) + " and " + juce::String (b.getNumSamples());

        // The comparison is exact, with no tolerance, and goes through one whole channel before
        // the next. A NaN in both buffers counts as a difference too, because NaN is unequal to
        // itself.
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (c, i) != b.getSample (c, i))
                    return "channel " + juce::String (c) + " sample " + juce::String (i);

        // Callers compare the result with an empty juce::String rather than test a flag, so a
        // failing check prints the place of the first difference.
        return {};
    }

    // The export runs as a task held by the session, so the target is read back only once that
    // task has ended. The checks are EXPECT rather than ASSERT because a googletest ASSERT can
    // only leave a function that returns void.
    juce::AudioBuffer<float> exportOf (EditingSession& session, const juce::File& target)
    {
        juce::String error;
        EXPECT_TRUE (session.exportAudioTo (target, "Wav", 48000.0, 32, 2, false, false, error)) << error;
        // Both the error text and the file are final only after this wait; reading earlier could
        // compare a half-written file.
        session.exportTask->waitUntilFinished();
        EXPECT_TRUE (session.exportTask->getLastError().isEmpty()) << session.exportTask->getLastError();
        return AudioFileChecks::readAll (target);
    }

    /** The first clip of a session rendered ahead at 48 kHz, as playback hears it. */
    juce::AudioBuffer<float> playbackOf (EditingSession& session)
    {
        // begin() is followed without a check, so the session must hold at least one renderer. The
        // test below asserts the reader's count before it calls this.
        return PlaybackRenderSession::renderClip (session, session.trackRenderers.begin()->first, 48000.0);
    }
}

// Compares two sessions that share nothing but the files on disk. The project is read through
// readState directly here; the tests further down take the route through openProject.
TEST (HeadlessSessionProject, AProjectSavedWithoutAViewOpensAndSoundsTheSame)
{
    // juce::TemporaryFile only picks an unused path, so the folder itself has to be created before
    // anything is written into it.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto audio = folder.getFile().getChildFile ("voice.wav");
    ASSERT_TRUE (HostileProjects::writeVoice (audio));

    PitchTrackResult analysis;
    {
        // The scope closes the audio file once the analysis has its result. The reader is declared
        // after the format manager and is therefore destroyed before it.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (audio));
        ASSERT_NE (reader, nullptr);
        ASSERT_TRUE (PlaybackRenderSession::analyse (*reader, analysis));
    }

    EditingSession writer;
    writer.setRunMode (RunMode::standalone);
    ASSERT_GE (HostileProjects::fillEditor (writer, audio, analysis), 0);
    // Set explicitly so that the check on the reader shows the render parameters passing through
    // the file along with the clip.
    writer.renderParameters.setMainPitchShift (2.0);
    // Set by hand so that the later isModified check can only pass if the save itself cleared the
    // flag.
    writer.setModified (true);

    const auto project = folder.getFile().getChildFile ("take.vpf");
    ASSERT_TRUE (writer.saveProjectTo (project.getFullPathName()));
    EXPECT_EQ (writer.currentProjectPath, project.getFullPathName());
    EXPECT_FALSE (writer.isModified()) << "saving clears the modified flag";

    EditingSession reader;
    reader.setRunMode (RunMode::standalone);
    {
        juce::FileInputStream file (project);
        ASSERT_TRUE (file.openedOk());
        // The container reads from the file stream, which must outlive it; the order of the two
        // declarations ensures that. Damage is asked about before readState, so a bad container
        // fails here and not as a puzzling state error.
        SerializationInputStream container (file);
        ASSERT_FALSE (container.isDamaged());
        ASSERT_TRUE (reader.readState (container));
    }

    ASSERT_EQ (reader.trackRenderers.size(), 1u);
    EXPECT_DOUBLE_EQ (reader.renderParameters.mainVoiceValues().pitchShift, 2.0);

    const auto written = playbackOf (writer);
    // 48000 samples are one second at 48 kHz. Without this lower bound two empty renders would
    // count as equal and the comparison would prove nothing.
    ASSERT_GT (written.getNumSamples(), 48000);
    EXPECT_EQ (differenceOf (playbackOf (reader), written), juce::String()) << "playback";

    // Each session exports to a file of its own, so the reader's samples cannot be the writer's
    // file read a second time.
    const auto exported = exportOf (writer, folder.getFile().getChildFile ("writer.wav"));
    ASSERT_GT (exported.getNumSamples(), 48000);
    EXPECT_EQ (differenceOf (exportOf (reader, folder.getFile().getChildFile ("reader.wav")), exported), juce::String())
        << "export";
}

namespace
{
    /** A folder with the voice and its analysis; projects of a standalone session holding it. */
    class HeadlessSessionOpen : public ::testing::Test
    {
    protected:
        // A failed ASSERT in SetUp makes googletest skip the test body, so the tests can rely on
        // the voice file and its analysis being there.
        void SetUp() override
        {
            ASSERT_TRUE (folder.getFile().createDirectory());
            ASSERT_TRUE (HostileProjects::writeVoice (audio));
            PlaybackRenderSession::AnalysedFile analysed;
            ASSERT_TRUE (PlaybackRenderSession::analyseFile (audio, analysed)) << analysed.error;
            analysis = analysed.result;
        }

        /** The voice as one clip with its audio path, the session changed and then its stream. */
        juce::File writeProject (const juce::String& name, const std::function<void (EditingSession&)>& changeSession = {},
                                 const std::function<void (juce::MemoryBlock&)>& changeStream = {})
        {
            EditingSession writer;
            writer.setRunMode (RunMode::standalone);
            EXPECT_GE (HostileProjects::fillEditor (writer, audio, analysis), 0);
            // Every clip gets the path of the voice. The test with the deleted audio expects
            // exactly this path back from parkedRendererPaths.
            for (const auto& entry : writer.trackRenderers)
                writer.stateValues.rendererPaths[entry.first] = audio.getFullPathName();
            writer.renderParameters.setMainPitchShift (2.0);

            // A default std::function is empty and throws when called, hence the check. The change
            // comes after the standard setup, so it can override any of it.
            if (changeSession)
                changeSession (writer);

            // Unlike changeSession, changeStream is not called here but handed to projectBytes
            // inside the case description.
            const auto bytes = HostileProjects::projectBytes (writer, { "", {}, changeStream, HostileProjects::Outcome::loads });
            // The name alone decides the file, so a second call with the same name replaces the
            // first project. Tests that need several projects at once give each its own name.
            const auto file = folder.getFile().getChildFile (name + ".vpf");
            EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            return file;
        }

        // Must stay declared before audio, whose initialiser asks it for the path.
        juce::TemporaryFile folder;
        juce::File audio = folder.getFile().getChildFile ("voice.wav");
        PitchTrackResult analysis;
    };
}

TEST_F (HeadlessSessionOpen, AProjectOpensThroughTheSessionsLoader)
{
    const auto project = writeProject ("take");

    EditingSession reader;
    reader.setRunMode (RunMode::standalone);
    // openProject does what the first test did by hand with a stream and readState, and the checks
    // below cover what it restores: the project path, the clip with its source, the pitch shift
    // and the main audio path.
    ASSERT_TRUE (reader.openProject (project.getFullPathName()));

    EXPECT_EQ (reader.currentProjectPath, project.getFullPathName());
    ASSERT_EQ (reader.trackRenderers.size(), 1u);
    EXPECT_NE (reader.firstClipRenderer()->getSharedSource(), nullptr) << "the clip has its audio";
    EXPECT_DOUBLE_EQ (reader.renderParameters.mainVoiceValues().pitchShift, 2.0);
    EXPECT_EQ (reader.stateValues.mainAudioPath, audio.getFullPathName());

    // A view hears of nothing that went wrong.
    EditingSession shown;
    shown.setRunMode (RunMode::standalone);
    const RecordingSessionView view (shown);
    ASSERT_TRUE (shown.openProject (project.getFullPathName()));
    // messages[0] is safe to index here because googletest evaluates the streamed text only when
    // the check fails, which means the list is not empty.
    EXPECT_TRUE (view.messages.empty()) << view.messages[0].title << ": " << view.messages[0].text;
    EXPECT_EQ (view.count ("transferFilesMissing"), 0);
}

// Each row is opened in a fresh session that must refuse it with exactly one message and keep its
// earlier state.
TEST_F (HeadlessSessionOpen, WhatCannotBeOpenedIsRefusedWithItsMessage)
{
    // Borrows the change from the shared case list by its name. If no case had that name the
    // project would stay intact and open, and the refusal check below would report it.
    const auto gainOfNaN = [] (EditingSession& session)
    {
        for (const auto& c : HostileProjects::cases())
            if (juce::String (c.name) == "gain of NaN")
                c.changeEditor (session);
    };

    // Replaces the first four bytes, where the stream keeps its version, with a number one above
    // the current one. The rest is copied from offset 4, so the length stays the same and only the
    // version differs.
    const auto newerStream = [] (juce::MemoryBlock& stream)
    {
        juce::MemoryOutputStream changed;
        changed.writeInt (EditingSession::stateVersion + 1);
        changed.write (static_cast<const char*> (stream.getData()) + 4, stream.getSize() - 4);
        stream = changed.getMemoryBlock();
    };

    const auto intact = writeProject ("intact");
    juce::MemoryBlock cut;
    ASSERT_TRUE (intact.loadFileAsData (cut));
    // Shrinking keeps the front half: a file of 1000 bytes would keep its first 500. The cut is
    // made in the finished file, not in the session's stream before it is packed.
    cut.setSize (cut.getSize() / 2);
    const auto cutFile = folder.getFile().getChildFile ("cut.vpf");
    ASSERT_TRUE (cutFile.replaceWithData (cut.getData(), cut.getSize()));

    // Runs after the project was saved, so the project's stored analysis belongs to the shorter
    // voice. An ASSERT in a lambda leaves only the lambda, but the failure is still recorded for
    // the test.
    const auto replacedAudio = [this]
    {
        const auto longer = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 60.0f, 62.0f, 64.0f, 65.0f }, 0.3, 0.0, 48000.0));
        ASSERT_TRUE (audio.deleteFile() && AudioFileChecks::writeWav (audio, longer.audio, 48000.0, 16));
    };

    struct Case
    {
        const char* name;
        juce::String path;
        std::function<void()> afterSave;
        juce::String title, textStart;
    };

    const juce::String damaged = "Damaged Data...";
    // The writeProject calls run while this table is built, when the audio is still the voice from
    // SetUp. Changes that must come after saving therefore go into afterSave, which the loop calls
    // later.
    const std::vector<Case> cases {
        { "no such file", folder.getFile().getChildFile ("absent.vpf").getFullPathName(), {}, damaged, "Pelinor could not load" },
        { "a relative path", "take.vpf", {}, damaged, "Pelinor could not load" },
        { "a container cut in half", cutFile.getFullPathName(), {}, damaged, "Pelinor could not load" },
        { "a damaged source", writeProject ("nan", gainOfNaN).getFullPathName(), {}, damaged, "Pelinor could not load" },
        { "a newer version", writeProject ("newer", {}, newerStream).getFullPathName(), {}, "Version too old...",
          "Pelinor could not load the project because it was saved with a newer version" },
        { "audio replaced by a longer file", writeProject ("replaced").getFullPathName(), replacedAudio, "Error",
          "Could not read audio file..." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one audio file, so it is written anew each time before afterSave may
        // replace it. This keeps the rows independent of their order.
        ASSERT_TRUE (HostileProjects::writeVoice (audio));
        if (c.afterSave)
            c.afterSave();

        EditingSession reader;
        reader.setRunMode (RunMode::standalone);
        // A path from before, so the check below can tell a refused open that leaves it alone from
        // one that clears or overwrites it.
        reader.currentProjectPath = "/earlier.vpf";
        const RecordingSessionView view (reader);

        EXPECT_FALSE (reader.openProject (c.path));
        // ASSERT, because the lines below index messages[0].
        ASSERT_EQ (view.messages.size(), 1u);
        EXPECT_EQ (view.messages[0].title, c.title);
        EXPECT_TRUE (view.messages[0].text.startsWith (c.textStart)) << view.messages[0].text;
        EXPECT_TRUE (view.messages[0].blocking) << "the standalone program waits for the answer";

        // Nothing of the refused file stays, and its flags are cleared once shown.
        EXPECT_EQ (reader.currentProjectPath, "/earlier.vpf");
        EXPECT_TRUE (reader.trackRenderers.empty());
        // The session and its stateValues each hold both flags, so all four are checked.
        EXPECT_FALSE (reader.stateValues.damaged.load());
        EXPECT_FALSE (reader.damagedData.load());
        EXPECT_FALSE (reader.stateValues.newerVersion.load());
        EXPECT_FALSE (reader.newerVersion.load());
    }

    // The newer-version message names where the current version is.
    ASSERT_TRUE (HostileProjects::writeVoice (audio));
    // No run mode is set, unlike in the loop, and the same refusal then gives a message that does
    // not block.
    EditingSession reader;
    const RecordingSessionView view (reader);
    EXPECT_FALSE (reader.openProject (writeProject ("newer again", {}, newerStream).getFullPathName()));
    ASSERT_EQ (view.messages.size(), 1u);
    EXPECT_TRUE (view.messages[0].text.endsWith ("from " + EditingSession::webSite() + ".")) << view.messages[0].text;
    EXPECT_FALSE (view.messages[0].blocking) << "a plug-in's message does not wait";
}

TEST_F (HeadlessSessionOpen, AProjectWhoseAudioIsGoneOpensAndTheViewAsksForIt)
{
    // Saved while the audio still exists and deleted afterwards, so the project names a file that
    // is gone. A missing file parks its path and the project opens, whereas a replaced, longer
    // file is refused in the test above.
    const auto project = writeProject ("take");
    ASSERT_TRUE (audio.deleteFile());

    EditingSession reader;
    reader.setRunMode (RunMode::standalone);
    const RecordingSessionView view (reader);

    ASSERT_TRUE (reader.openProject (project.getFullPathName()));
    EXPECT_EQ (reader.currentProjectPath, project.getFullPathName());
    EXPECT_TRUE (view.messages.empty());
    EXPECT_EQ (view.count ("transferFilesMissing"), 1);
    ASSERT_EQ (reader.parkedRendererPaths().size(), 1u);
    EXPECT_EQ (reader.parkedRendererPaths()[0].second, audio.getFullPathName());

    // Only the standalone program asks at once: a plug-in's periodic update shows it later.
    EditingSession plugin;
    // This session keeps its default run mode; apart from that it opens the same project under the
    // same conditions as the reader above.
    const RecordingSessionView pluginView (plugin);
    ASSERT_TRUE (plugin.openProject (project.getFullPathName()));
    EXPECT_EQ (pluginView.count ("transferFilesMissing"), 0);
}
