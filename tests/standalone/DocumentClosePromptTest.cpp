/*
 * Exercises the save question asked before a document closes, with the dialogs replaced by
 * callbacks that record what they are given and return a prepared answer. A close first waits for
 * background work, then asks only if the document is modified, and on yes picks a file and saves.
 * DocumentLoader then reads the results back, both a good project and ones that must be refused.
 */
#include "StandaloneFixtures.h"

#include "standalone/DocumentClosePrompt.h"
#include "standalone/DocumentLoader.h"
#include "standalone/ProjectFileBridge.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

namespace
{
    using Answer = DocumentClosePrompt::Answer;

    // googletest builds a new fixture for each test, so the recorded questions, errors and
    // selections start empty every time.
    class DocumentClosePromptTest : public ::testing::Test
    {
    protected:
        DocumentClosePromptTest()
        {
            // The callbacks read answer and chosen when they are called, so a test can change
            // either between two closes without installing new ones.
            prompt.ask = [this] (const juce::String& title, const juce::String& text)
            {
                questions.add (title + " | " + text);
                return answer;
            };
            // Only the title is kept, which is why the tests expect just "Error" here.
            prompt.showError = [this] (const juce::String& title, const juce::String&) { errors.add (title); };
            // Until a test sets chosen it is an empty juce::File, which the prompt takes as a
            // cancelled chooser.
            prompt.chooseSaveFile = [this] (const juce::File& suggestion) { suggested = suggestion; return chosen; };
        }

        StandaloneEnvironment environment;
        MainComponent document;
        DocumentFiles files;
        DocumentClosePrompt prompt;
        Answer answer = Answer::no;
        juce::File chosen, suggested;
        juce::StringArray questions, errors;
        int selections = 0;
        std::function<void()> select = [this] { ++selections; };
    };
}

TEST_F (DocumentClosePromptTest, TitlesNameTheProjectElseTheAudioFile)
{
    // The project wins over the audio file, and only the file name is shown: /p/song.vpf gives
    // song.vpf. With neither, the title has no name.
    struct Case { const char* audio; const char* project; const char* title; };
    const Case cases[] = { { "/a/take.wav", "", "Closing \"take.wav\"..." },
                           { "/a/take.wav", "/p/song.vpf", "Closing \"song.vpf\"..." },
                           { "", "", "Closing..." } };

    for (const auto& c : cases)
        EXPECT_EQ (DocumentClosePrompt::titleFor ({ c.audio, c.project, true }), juce::String (c.title));
}

TEST_F (DocumentClosePromptTest, UnmodifiedClosesWithoutAQuestionAndModifiedAsksAfterSelecting)
{
    // The result tells whether the document stays open: false means the close may go on.
    EXPECT_FALSE (prompt.closeWithSavePrompt (document, files, select));
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_EQ (selections, 0);

    document.setModified (true);
    struct Case { Answer answer; bool staysOpen; };

    // The modified flag is set once for both rounds, as neither cancel nor no clears it. The
    // selection callback runs once for each question, hence 2 in the end.
    for (const auto& c : { Case { Answer::cancel, true }, Case { Answer::no, false } })
    {
        answer = c.answer;
        EXPECT_EQ (prompt.closeWithSavePrompt (document, files, select), c.staysOpen);
    }

    EXPECT_EQ (questions, juce::StringArray ({ "Closing... | Do you want to save the changes?",
                                               "Closing... | Do you want to save the changes?" }));
    EXPECT_EQ (selections, 2);
}

// Three attempts on one document. Each failed one must leave it modified, or the next would close
// without asking and never reach the chooser.
TEST_F (DocumentClosePromptTest, YesSavesAProjectThatOpensAgainAndAFailedOrCancelledSaveKeepsTheDocument)
{
    document.setModified (true);
    files.audioPath = environment.home.folder().getChildFile ("take.wav").getFullPathName();
    answer = Answer::yes;

    // Cancelled chooser: stays open, still modified, nothing written.
    EXPECT_TRUE (prompt.closeWithSavePrompt (document, files, select));
    // The suggestion is the audio file's path with the project extension: take.wav becomes
    // take.vpf in the same folder.
    EXPECT_EQ (suggested, environment.home.folder().getChildFile ("take.vpf"));
    EXPECT_TRUE (document.isModified());

    // A folder where the file should go: refused, the user told, still modified.
    chosen = environment.home.folder().getChildFile ("taken");
    // A directory already at the target path makes the write fail.
    chosen.createDirectory();
    EXPECT_TRUE (prompt.closeWithSavePrompt (document, files, select));
    EXPECT_EQ (errors, juce::StringArray ("Error"));
    EXPECT_TRUE (document.isModified());
    EXPECT_TRUE (files.projectPath.isEmpty());

    chosen = environment.home.folder().getChildFile ("take.vpf");
    juce::String saved;
    // Installed just before the attempt that succeeds, so saved can only come from that one.
    prompt.onSaved = [&saved] (const juce::String& path) { saved = path; };
    EXPECT_FALSE (prompt.closeWithSavePrompt (document, files, select));
    EXPECT_EQ (files.projectPath, chosen.getFullPathName());
    EXPECT_EQ (saved, chosen.getFullPathName());
    EXPECT_FALSE (document.isModified());

    // A separate component does the reading, so nothing left in the saved document can make the
    // check pass.
    MainComponent reopened;
    reopened.setRunMode (RunMode::standalone);
    DocumentFiles reopenedFiles;
    juce::StringArray messages;
    EXPECT_TRUE (DocumentLoader::load (reopened, reopenedFiles, chosen.getFullPathName(),
                                       [&messages] (const juce::String& t, const juce::String&) { messages.add (t); }));
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_EQ (reopenedFiles.projectPath, chosen.getFullPathName());
}

TEST_F (DocumentClosePromptTest, DamagedAndMisnamedProjectsAreRefusedWithTheirMessages)
{
    const auto damaged = environment.home.folder().getChildFile ("damaged.vpf");
    juce::String error;
    ASSERT_TRUE (ProjectFileBridge::save (document, damaged, error));
    juce::MemoryBlock bytes;
    damaged.loadFileAsData (bytes);
    // Flips bits in the third byte from the end. XOR with a nonzero value always changes the byte,
    // and the file keeps its length, so the damage cannot be told from the size.
    static_cast<char*> (bytes.getData())[bytes.getSize() - 3] ^= 0x5a;
    damaged.replaceWithData (bytes.getData(), bytes.getSize());

    // Holds the same damaged bytes under an upper-case extension. The audio error expected for it
    // shows that the loader does not take .VPF for a project and so never gets as far as the
    // damage.
    const auto capital = environment.home.folder().getChildFile ("song.VPF");
    damaged.copyFileTo (capital);

    struct Case { juce::File file; const char* message; };
    for (const auto& c : { Case { damaged, "Damaged Data..." }, Case { capital, "Error: Could not read audio file..." } })
    {
        MainComponent target;
        target.setRunMode (RunMode::standalone);
        DocumentFiles targetFiles;
        juce::StringArray messages;
        // The message text is added only for the general title "Error"; the other title already
        // says what went wrong.
        EXPECT_FALSE (DocumentLoader::load (target, targetFiles, c.file.getFullPathName(),
                                            [&messages] (const juce::String& t, const juce::String& x)
                                            { messages.add (t == "Error" ? t + ": " + x : t); }));
        EXPECT_EQ (messages, juce::StringArray (c.message));
        EXPECT_FALSE (targetFiles.fileLoaded);
    }
}

TEST_F (DocumentClosePromptTest, TheWaitForBackgroundWorkIsBoundedAndKeepsABusyDocumentOpen)
{
    int checks = 0;
    // Five steps give six checks: one more than the limit, after which the close gives up with an
    // error. The document is unmodified, so only the busy work can keep it open.
    prompt.maxWaitSteps = 5;
    prompt.backgroundBusy = [&checks] (MainComponent&) { ++checks; return true; };

    EXPECT_TRUE (prompt.closeWithSavePrompt (document, files, select));
    EXPECT_EQ (checks, 6);
    EXPECT_EQ (errors, juce::StringArray ("Error"));
    EXPECT_TRUE (questions.isEmpty());

    // Work that ends in time lets the close go on.
    checks = 0;
    // Answers busy, busy, done: the third call returns false and the close goes on within the
    // limit.
    prompt.backgroundBusy = [&checks] (MainComponent&) { return ++checks < 3; };
    EXPECT_FALSE (prompt.closeWithSavePrompt (document, files, select));
    EXPECT_EQ (checks, 3);
}
