/*
 * Exercises closing and opening documents through the whole FileManagementPanel, with message
 * boxes and the file chooser replaced by recorders. closeDocument waits for background work,
 * brings a modified document forward, asks, and saves on yes; openDocument then has to load the
 * saved project or refuse a bad one. The state checked is the panel's own: its list of documents,
 * the current one and the recent files.
 */
#include "StandaloneFixtures.h"

#include "standalone/FileManagementPanel.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

namespace
{
    class DocumentCloseTest : public ::testing::Test
    {
    protected:
        DocumentCloseTest()
        {
            // The chooser returns whatever chosen holds at the time of the call, so each test
            // steers it by assignment; an empty file counts as cancelled.
            panel.setMessageHandlers (boxes.handler(),
                                      [this] (const FileQuestion& question) { suggested = question.initialFile; return chosen; });
        }

        // Looks up the first document on every call, so it follows the panel after a close. It
        // needs at least one document, which a new panel has.
        MainComponent& document() const { return *panel.getDocuments().front(); }

        StandaloneEnvironment environment;
        FileManagementPanel panel { nullptr, nullptr, nullptr, nullptr };
        MessageRecorder boxes;
        juce::File chosen, suggested;
        // These two are references into boxes and so must be declared after it.
        juce::StringArray& questions = boxes.prompts;
        juce::StringArray& messages = boxes.messages;
    };
}

TEST_F (DocumentCloseTest, UnmodifiedClosesWithoutAQuestionAndModifiedAsksAfterSelecting)
{
    // closeDocument returns true when the document stays open. This close removes the panel's
    // initial document, so the two tabs added next are the only ones.
    EXPECT_FALSE (panel.closeDocument (&document(), false));
    EXPECT_TRUE (questions.isEmpty());

    // Two documents: the close of the one not shown brings it forward before asking.
    auto* first = panel.addDocumentTab();
    auto* second = panel.addDocumentTab();
    first->getSession().setModified (true);
    second->getSession().setModified (true);

    struct Case { int answer; bool staysOpen; };

    // Cancel has to come first, since no closes the document and would leave nothing for a second
    // round.
    for (const auto& c : { Case { EditorMessage::cancel, true }, Case { EditorMessage::no, false } })
    {
        boxes.answers = { c.answer };
        // The tab added last is the current one. Without this condition the check that first gets
        // selected would prove nothing.
        ASSERT_EQ (panel.getCurrentDocument(), second);
        EXPECT_EQ (panel.closeDocument (first, false), c.staysOpen);

        if (c.staysOpen)
        {
            EXPECT_EQ (panel.getCurrentDocument(), first) << "selected for the question";
            // The cancelled close left first selected, so second is closed and added again to be
            // the current tab for the next round. Its flag is cleared beforehand, or this close
            // would ask too and add a third entry to questions.
            second->getSession().setModified (false);
            panel.closeDocument (second, false);
            second = panel.addDocumentTab();
            second->getSession().setModified (true);
        }
    }

    EXPECT_EQ (questions, juce::StringArray ({ "Closing...", "Closing..." }));
    EXPECT_FALSE (panel.owns (first));
}

TEST_F (DocumentCloseTest, YesSavesAProjectThatOpensAgainAndAFailedOrCancelledSaveKeepsTheDocument)
{
    document().getSession().setModified (true);
    // With no project path yet, this audio path supplies both the name in the question and the
    // suggested file.
    document().getSession().stateValues.mainAudioPath = environment.home.folder().getChildFile ("take.wav").getFullPathName();
    boxes.answers = { EditorMessage::yes };

    // Cancelled chooser: stays open, still modified, nothing written.
    EXPECT_TRUE (panel.closeDocument (&document(), false));
    EXPECT_EQ (suggested, environment.home.folder().getChildFile ("take.vpf"));
    EXPECT_TRUE (document().getSession().isModified());
    EXPECT_EQ (questions, juce::StringArray ("Closing \"take.wav\"..."));

    // A folder where the file should go: refused, the user told, still modified.
    chosen = environment.home.folder().getChildFile ("taken");
    chosen.createDirectory();
    EXPECT_TRUE (panel.closeDocument (&document(), false));
    // ASSERT, because the next line reads messages[0].
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].startsWith ("Error: Could not save the project")) << messages[0];
    EXPECT_TRUE (document().getSession().isModified());
    // A failed save must not leave its target behind as the project path.
    EXPECT_TRUE (document().getSession().currentProjectPath.isEmpty());

    // Saved: the document goes, and the project is a recent file.
    chosen = environment.home.folder().getChildFile ("take.vpf");
    EXPECT_FALSE (panel.closeDocument (&document(), false));
    EXPECT_TRUE (panel.getDocuments().empty());
    ASSERT_GT (panel.recentFiles.getNumFiles(), 0);
    EXPECT_EQ (panel.recentFiles.getFile (0), chosen);

    messages.clear();
    // The successful close emptied the panel, so a new tab is added first. openDocument loads into
    // that empty tab rather than adding another, hence a count of 1.
    auto* reopened = panel.addDocumentTab();
    EXPECT_TRUE (panel.openDocument (chosen.getFullPathName()));
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_EQ (panel.getDocuments().size(), 1u);
    EXPECT_EQ (reopened->getSession().currentProjectPath, chosen.getFullPathName());
    EXPECT_EQ (FileManagementPanel::shownPath (*reopened), chosen.getFullPathName());
}

TEST_F (DocumentCloseTest, DamagedAndMisnamedProjectsAreRefusedWithTheirMessages)
{
    const auto damaged = environment.home.folder().getChildFile ("damaged.vpf");
    ASSERT_TRUE (document().getSession().saveProjectTo (damaged.getFullPathName()));
    // Saving recorded the path in the session. Clearing it makes the document count as empty
    // again, which the hasFile check in the loop depends on.
    document().getSession().currentProjectPath = {};
    juce::MemoryBlock bytes;
    damaged.loadFileAsData (bytes);
    // Changes one byte near the end and leaves the length as it was, so the file is damaged but
    // not shortened.
    static_cast<char*> (bytes.getData())[bytes.getSize() - 3] ^= 0x5a;
    damaged.replaceWithData (bytes.getData(), bytes.getSize());

    // A copy of the damaged project whose extension is in capitals: the panel answers with the
    // audio file error, not the damage message.
    const auto capital = environment.home.folder().getChildFile ("song.VPF");
    damaged.copyFileTo (capital);

    struct Case { juce::File file; const char* message; };
    // Both files are tried on the same empty document, so anything the first refusal left behind
    // would show in the second round.
    for (const auto& c : { Case { damaged, "Damaged Data...: Pelinor could not load the project because the data is damaged." }, Case { capital, "Error: Could not read audio file...\n\nsong.VPF\nnot an audio file of a format Pelinor reads (.wav, .bwf, .aiff, .aif, .flac, .ogg, .caf, .m4a, .mp3)" } })
    {
        messages.clear();
        EXPECT_FALSE (panel.openDocument (c.file.getFullPathName()));
        EXPECT_EQ (messages, juce::StringArray (c.message));
        ASSERT_EQ (panel.getDocuments().size(), 1u) << "the empty document stays, nothing loaded";
        EXPECT_FALSE (FileManagementPanel::hasFile (document()));
    }
}

TEST_F (DocumentCloseTest, TheWaitForBackgroundWorkIsBoundedAndKeepsABusyDocumentOpen)
{
    int checks = 0;
    // A limit of five steps allows six checks before the panel reports the document as busy.
    // Nothing was modified, so the background work alone holds it open.
    panel.maxWaitSteps = 5;
    panel.backgroundBusy = [&checks] (MainComponent&) { ++checks; return true; };

    EXPECT_TRUE (panel.closeDocument (&document(), false));
    EXPECT_EQ (checks, 6);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].startsWith ("Error: The document is still busy"));
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_EQ (panel.getDocuments().size(), 1u);

    // Work that ends in time lets the close go on.
    checks = 0;
    // Returns true for the first two calls and false for the third. The close then succeeds and
    // leaves the panel empty, after which document() must not be called.
    panel.backgroundBusy = [&checks] (MainComponent&) { return ++checks < 3; };
    EXPECT_FALSE (panel.closeDocument (&document(), false));
    EXPECT_EQ (checks, 3);
    EXPECT_TRUE (panel.getDocuments().empty());
}
