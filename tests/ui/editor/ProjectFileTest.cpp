/*
 * Saves, opens and closes project files through the editor, using real files in a temporary
 * folder. The fixture writes a generated voice as an audio file, then analyses it and fills an
 * editor with one clip and some edits. A recording editor answers messages and file questions from
 * preset fields and keeps what it was asked, so answers must be set before the call that asks.
 * Documents are compared through snapshots, where an empty difference means that nothing changed.
 */
#include "model/EditFixtures.h"
#include "support/ComponentLookup.h"
#include "support/AudioFileChecks.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/PlaybackRenderSession.h"
#include "ui/editor/MainComponent.h"
#include "support/SungVoice.h"

#include "analysis/PitchTrackTask.h"
#include "model/Clip.h"
#include "model/SourceData.h"
#include "persistence/SerializationOutputStream.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>


namespace
{
    const GeneratedVoice& voice()
    {
        // The static is generated on first use and then shared, so the voice is synthesised once
        // however many tests write it to their own folder, and the returned reference stays valid.
        static const auto generated = generateSungVoice (SungVoiceSettings::melody ({ 57.0f, 61.0f, 59.0f }, 0.5, 0.0, 44100.0));
        return generated;
    }

    // Holds copies of the message's fields, so that tests can check them after the handler has
    // returned.
    struct Shown
    {
        int kind;
        juce::String title, text;
        bool blocking;
    };

    /** A standalone editor whose messages and file questions are recorded and answered by the test. */
    struct RecordingEditor
    {
        RecordingEditor()
        {
            editor.setRunMode (RunMode::standalone);
            // Both handlers capture this, so a RecordingEditor must stay at the address where it
            // was built and must not be copied or moved.
            editor.setMessageHandler ([this] (const EditorMessage& m, juce::String& path)
            {
                shown.push_back ({ m.kind, m.title, m.text, m.blocking });
                path = chosenPath;
                // With no answers set, the message is answered with cancel. Otherwise the first
                // entry is handed out and replaced by 0 without being removed, so a second message
                // gets 0 and later entries are not reached.
                return answers.empty() ? EditorMessage::cancel : std::exchange (answers.front(), 0);
            });
            editor.setFileQuestionHandler ([this] (const FileQuestion& q)
            {
                questions.push_back (q);
                // A default juce::File, which is what chosenFile starts as, stands for a chooser
                // closed without a choice.
                return chosenFile;
            });
        }

        MainComponent editor;
        std::vector<Shown> shown;
        std::vector<int> answers;
        std::vector<FileQuestion> questions;
        juce::File chosenFile;
        juce::String chosenPath;
    };

    class ProjectFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // createTempFile only picks an unused name, so the folder has to be made here. A fatal
            // failure in SetUp keeps the test body from running.
            ASSERT_TRUE (folder.createDirectory());
            audioFile = folder.getChildFile ("voice.wav");
            ASSERT_TRUE (AudioFileChecks::writeWav (audioFile, voice().audio, 44100.0, 24));
        }

        void TearDown() override
        {
            // Write protection is cleared through the whole folder first, since it could otherwise
            // stop the deletion.
            folder.setReadOnly (false, true);
            folder.deleteRecursively();
        }

        /** The analysed voice file as one clip, with edits that the project must keep. */
        void fillEditor (MainComponent& editor)
        {
            PlaybackRenderSession::AnalysedFile analysed;
            // A failed ASSERT returns from this method only, and the calling test carries on; this
            // is also why the method returns void.
            ASSERT_TRUE (PlaybackRenderSession::analyseFile (audioFile, analysed)) << analysed.error;
            const auto clipId = PlaybackRenderSession::addAnalysedClip (editor.getSession(), analysed.result, std::move (analysed.renderReader), "voice");
            editor.getSession().stateValues.mainAudioPath = audioFile.getFullPathName();

            // The editor was empty before, so the first source is the one just added. Notes 0 and
            // 1 are edited below, hence the check for at least two.
            auto& source = *editor.getSession().model.getSources().begin()->second;
            ASSERT_GE (source.notes.size(), 2u);
            // Each edit's result goes into the history under the clip's id, which gives the
            // document undo steps that a reopened project is expected not to have.
            editor.getSession().model.pushHistory ({ source.editNotePitch ({ 0, 1 }, 2.0f, true) }, clipId);
            editor.getSession().model.pushHistory ({ source.editNoteAmplitude ({ 1 }, -6.0f, true) }, clipId);
            // The toggle goes off before the tempo is typed in. The round trip test expects this
            // 101.0 back as the model's tempo.
            control<juce::ToggleButton> (*editor.getSideBar(), "useDawTempoToggle").setToggleState (false, juce::dontSendNotification);
            editor.getSideBar()->setTempoText (101.0);
            editor.getSession().setProcessingRegions ({ 0.2f, 0.9f });
            editor.getSession().renderParameters.setMainPitchShift (-1.5);
            // Set after all the edits, so that every test starts with a document that counts as
            // unsaved.
            editor.getSession().setModified (true);
        }

        juce::File folder = juce::File::createTempFile ("project");
        juce::File audioFile;
        juce::ScopedJuceInitialiser_GUI framework;
    };
}

TEST_F (ProjectFile, SavedClosedAndReopenedInANewEditorIsTheSameDocumentWithoutHistory)
{
    const auto project = folder.getChildFile ("song.vpf");
    juce::MemoryBlock written;
    std::unique_ptr<DocumentSnapshot> before;
    // Pairs each clip id with its renderer's source id, start, end, source offset and lead-in.
    // Comparing the whole vectors later also checks the number of renderers and their order.
    std::vector<std::pair<int32_t, std::vector<int64_t>>> renderers;
    {
        // The saving editor ends with this block, so the second editor can get its state only from
        // the files; what is compared later is copied into the variables outside.
        RecordingEditor saver;
        fillEditor (saver.editor);
        before = std::make_unique<DocumentSnapshot> (saver.editor.getSession());

        // Without a project path Save asks, starting on the audio file's name with ".vpf".
        saver.chosenFile = project;
        ASSERT_TRUE (saver.editor.saveProject());
        ASSERT_EQ (saver.questions.size(), 1u);
        EXPECT_EQ (saver.questions[0].title, "Save...");
        EXPECT_EQ (saver.questions[0].pattern, "*.vpf");
        EXPECT_EQ (saver.questions[0].initialFile, folder.getChildFile ("voice.vpf"));
        EXPECT_EQ (saver.editor.getSession().currentProjectPath, project.getFullPathName());
        EXPECT_FALSE (saver.editor.getSession().isModified());
        EXPECT_EQ (saver.editor.lastProjectPath(), "song.vpf");

        // From now on Save writes to the same file without a question.
        saver.editor.getSession().setModified (true);
        ASSERT_TRUE (saver.editor.saveProject());
        EXPECT_EQ (saver.questions.size(), 1u);
        EXPECT_TRUE (saver.shown.empty());
        ASSERT_TRUE (project.loadFileAsData (written));

        for (const auto& [clipId, s] : saver.editor.getSession().trackRenderers)
            renderers.push_back ({ clipId, { s->sourceId, s->startSample, s->endSample, s->sourceOffset, s->leadInSamples } });
    }

    RecordingEditor opener;
    ASSERT_TRUE (opener.editor.openProjectFile (project.getFullPathName(), false));
    EXPECT_TRUE (opener.shown.empty());

    // differenceTo returns text rather than a bool, so a failure prints what differs.
    EXPECT_EQ (DocumentSnapshot (opener.editor.getSession()).differenceTo (*before), juce::String());
    EXPECT_TRUE (opener.editor.getSession().model.getHistory().empty()) << "a project holds no undo steps";
    EXPECT_EQ (opener.editor.getSession().model.getTempo(), 101.0);
    EXPECT_EQ (opener.editor.getSession().renderParameters.mainVoiceValues().pitchShift, -1.5);
    EXPECT_EQ (opener.editor.getSession().stateValues.mainAudioPath, audioFile.getFullPathName());
    EXPECT_EQ (opener.editor.getSession().currentProjectPath, project.getFullPathName());

    std::vector<std::pair<int32_t, std::vector<int64_t>>> reopened;
    for (const auto& [clipId, s] : opener.editor.getSession().trackRenderers)
    {
        reopened.push_back ({ clipId, { s->sourceId, s->startSample, s->endSample, s->sourceOffset, s->leadInSamples } });
        EXPECT_NE (s->getSharedSource(), nullptr) << "the renderer reads the audio file again";
    }
    EXPECT_EQ (reopened, renderers);
}

TEST_F (ProjectFile, LoadMessagesHaveTheirExactTextsAndLeaveTheDocument)
{
    const auto good = folder.getChildFile ("good.vpf");
    {
        RecordingEditor saver;
        fillEditor (saver.editor);
        // Saving through the session with a given path goes round the editor's file question, so
        // no chosen file is needed here.
        ASSERT_TRUE (saver.editor.getSession().saveProjectTo (good.getFullPathName()));
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));

    const auto damaged = folder.getChildFile ("damaged.vpf");
    auto flipped = bytes;
    // Flips a single bit of the middle byte. The size stays the same, so the damage can be noticed
    // only from the content.
    static_cast<char*> (flipped.getData())[flipped.getSize() / 2] ^= 0x40;
    ASSERT_TRUE (damaged.replaceWithData (flipped.getData(), flipped.getSize()));

    const auto newer = folder.getChildFile ("newer.vpf");
    {
        // The block closes the stream, so everything is written to disk before the file is opened
        // below.
        juce::FileOutputStream out (newer);
        SerializationOutputStream container (&out);
        // One above the current version is the smallest number that has to count as newer.
        container.writeInt (EditingSession::stateVersion + 1);
        container.writeString ("0123456789abcdef0123456789abcdef");
    }

    // The bytes are those of a valid project, so only the capitals in the extension differ. The
    // expected audio file message shows that ".vpf" is matched with regard to case.
    const auto capitals = folder.getChildFile ("good.VPF");
    ASSERT_TRUE (good.copyFileTo (capitals));

    const juce::String damagedText = "Pelinor could not load the project because the data is damaged.";
    struct Case
    {
        juce::File file;
        int kind;
        juce::String title, text;
        bool blocking;
    };

    // A missing file is expected to give the same message as a damaged one. The kind differs with
    // the cause: 1 for damage, 2 for a newer version and 0 for an unreadable audio file.
    const Case cases[] = {
        // The standalone program waits for each answer: the tab of a failed open may go at once.
        { damaged, 1, "Damaged Data...", damagedText, true },
        { folder.getChildFile ("absent.vpf"), 1, "Damaged Data...", damagedText, true },
        { newer, 2, "Version too old...",
          "Pelinor could not load the project because it was saved with a newer version of Pelinor, please download the "
          "latest version of Pelinor from https://www.pelinor.com.", true },
        { capitals, 0, "Error", "Could not read audio file...\n\ngood.VPF\nnot an audio file of a format Pelinor reads "
                                "(.wav, .bwf, .aiff, .aif, .flac, .ogg, .caf, .m4a, .mp3)", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // Each case gets a fresh, filled editor: there is a document that a failed open could
        // spoil, and no message is left over from the case before.
        RecordingEditor editor;
        fillEditor (editor.editor);
        const DocumentSnapshot before (editor.editor.getSession());

        EXPECT_FALSE (editor.editor.openProjectFile (c.file.getFullPathName(), false));
        ASSERT_EQ (editor.shown.size(), 1u);
        EXPECT_EQ (editor.shown[0].kind, c.kind);
        EXPECT_EQ (editor.shown[0].title, c.title);
        EXPECT_EQ (editor.shown[0].text, c.text);
        EXPECT_EQ (editor.shown[0].blocking, c.blocking);
        EXPECT_EQ (DocumentSnapshot (editor.editor.getSession()).differenceTo (before), juce::String());
        // fillEditor sets no project path, so a path here could only come from the failed open.
        EXPECT_TRUE (editor.editor.getSession().currentProjectPath.isEmpty());
        EXPECT_FALSE (editor.editor.getSession().stateValues.damaged.load()) << "the message clears its flag";
        EXPECT_FALSE (editor.editor.getSession().stateValues.newerVersion.load());
    }
}

TEST_F (ProjectFile, AFailedSaveKeepsTheOldFileThePathAndTheModifiedFlag)
{
    RecordingEditor saver;
    fillEditor (saver.editor);
    const auto project = folder.getChildFile ("kept.vpf");
    // This also sets the session's project path, so the save further down goes straight to this
    // file without a question.
    ASSERT_TRUE (saver.editor.getSession().saveProjectTo (project.getFullPathName()));
    juce::MemoryBlock old;
    ASSERT_TRUE (project.loadFileAsData (old));

    // Without a change the new file could have the same content as the old one, and comparing the
    // bytes would prove nothing.
    saver.editor.getSession().model.setTempo (77.0);
    saver.editor.getSession().setModified (true);

    // The result is kept in a variable so that the limit is in force only during the save; the
    // checks and their own output come after it has been lifted.
    bool savedAgain = true;
    {
        const ScopedFileSizeLimit limit (64);
        savedAgain = saver.editor.saveProject();
    }

    EXPECT_FALSE (savedAgain);
    EXPECT_TRUE (saver.editor.getSession().isModified());
    EXPECT_EQ (saver.editor.getSession().currentProjectPath, project.getFullPathName());
    juce::MemoryBlock now;
    ASSERT_TRUE (project.loadFileAsData (now));
    // The old content must survive byte for byte, so a save that fails half way may not have
    // touched the target file.
    EXPECT_EQ (now, old);
    ASSERT_EQ (saver.shown.size(), 1u);
    EXPECT_EQ (saver.shown[0].title, "Error");
    EXPECT_TRUE (saver.shown[0].text.contains (project.getFullPathName())) << saver.shown[0].text;
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2) << "the audio file and the old project, no temporary file";

    // A folder that does not exist fails the same way and leaves the current path.
    EXPECT_FALSE (saver.editor.getSession().saveProjectTo (folder.getChildFile ("gone/x.vpf").getFullPathName()));
    EXPECT_EQ (saver.editor.getSession().currentProjectPath, project.getFullPathName());

    // Save As answered with no file keeps everything as it was.
    saver.chosenFile = juce::File();
    EXPECT_FALSE (saver.editor.showSaveProjectDialog());
    EXPECT_EQ (saver.editor.getSession().currentProjectPath, project.getFullPathName());
    EXPECT_TRUE (saver.editor.getSession().isModified());
}

TEST_F (ProjectFile, ClosePromptAsksOnlyForChangesAndAFailedSaveKeepsTheDocumentOpen)
{
    // One closing attempt: the state before it, the answers given and what must follow.
    // chooserGivesFile matters only where Save has no project path and must ask for one.
    struct Case
    {
        const char* what;
        bool modified;
        bool withProject;
        int answer;
        bool chooserGivesFile;
        bool staysOpen;
        const char* title;   // null: no question
    };

    // In "yes, chooser cancelled" there is no project path, so Save asks for a file, gets none and
    // fails, and the document stays open. In "yes, saved" the path is already set, so the empty
    // chosen file does not matter.
    const Case cases[] = {
        { "unmodified", false, false, 0, false, false, nullptr },
        { "cancel", true, false, EditorMessage::cancel, false, true, "Closing \"voice.wav\"..." },
        { "no", true, false, EditorMessage::no, false, false, "Closing \"voice.wav\"..." },
        { "yes, chooser cancelled", true, false, EditorMessage::yes, false, true, "Closing \"voice.wav\"..." },
        { "yes, saved as", true, false, EditorMessage::yes, true, false, "Closing \"voice.wav\"..." },
        { "yes, saved", true, true, EditorMessage::yes, false, false, "Closing \"closing.vpf\"..." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingEditor editor;
        fillEditor (editor.editor);
        const auto project = folder.getChildFile ("closing.vpf");
        // The cases share one file name, so a project saved by an earlier case must go, or the
        // existence check at the end would find it.
        project.deleteFile();

        // Only the path is set and the file does not exist yet, so its presence afterwards proves
        // that Save wrote it.
        if (c.withProject)
            editor.editor.getSession().currentProjectPath = project.getFullPathName();

        int tabSelections = 0;
        editor.editor.setDocumentTabSelector ([&] { ++tabSelections; });
        editor.editor.getSession().setModified (c.modified);
        editor.answers = { c.answer };
        editor.chosenFile = c.chooserGivesFile ? project : juce::File();

        // The return value is true when the document stays open, not when it was closed.
        EXPECT_EQ (editor.editor.closeWithSavePrompt(), c.staysOpen);

        if (c.title == nullptr)
        {
            EXPECT_TRUE (editor.shown.empty());
            continue;
        }

        ASSERT_EQ (editor.shown.size(), 1u);
        EXPECT_EQ (editor.shown[0].kind, EditorMessage::cancelNoOrYes);
        EXPECT_EQ (editor.shown[0].title, c.title);
        EXPECT_EQ (editor.shown[0].text, "Do you want to save the changes?");
        EXPECT_TRUE (editor.shown[0].blocking);
        // The document's tab is selected once when the question is put, so the user can see which
        // document it is about.
        EXPECT_EQ (tabSelections, 1);
        // A file is expected only after a yes with somewhere to save: from the chooser, or from
        // the path already set.
        EXPECT_EQ (project.existsAsFile(), c.chooserGivesFile || (c.withProject && c.answer == EditorMessage::yes));
    }

    // This editor has no clip and no audio path, so the title has no name to show. The answers are
    // empty, which means cancel, so it stays open.
    RecordingEditor nameless;
    nameless.editor.getSession().setModified (true);
    EXPECT_TRUE (nameless.editor.closeWithSavePrompt());
    ASSERT_EQ (nameless.shown.size(), 1u);
    EXPECT_EQ (nameless.shown[0].title, "Closing...");
}

TEST_F (ProjectFile, AnAudioFileOpensThroughTheAnalysisQueue)
{
    // The task instance must exist before audio is opened, and it is deleted only after the inner
    // block has destroyed the editor.
    PitchTrackTask::createInstance();
    {
        RecordingEditor editor;
        // Replaces the standalone mode that RecordingEditor sets in its constructor.
        editor.editor.setRunMode (RunMode::unattached);
        ASSERT_TRUE (editor.editor.openProjectFile (audioFile.getFullPathName(), false));
        EXPECT_EQ (editor.editor.getSession().stateValues.mainAudioPath, audioFile.getFullPathName());
        EXPECT_TRUE (editor.editor.getSession().isSourceOpen (audioFile.getFullPathName()));
        EXPECT_TRUE (editor.editor.getSession().currentProjectPath.isEmpty()) << "opening audio leaves the project path";
        EXPECT_TRUE (editor.shown.empty());
    }
    PitchTrackTask::deleteInstance();
}
