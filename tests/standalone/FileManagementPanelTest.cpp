/*
 * Drives a FileManagementPanel without a main window through opening, closing, dropping and
 * quitting, and checks its tabs, its selection, the stored recent files and the boxes it asks for.
 * The fixture joins the panel to a processor with a fake audio device, a command manager, a menu
 * bar and a property set. Its boxes go to a recorder that collects messages and prompts and takes
 * its replies from a list, so a test fills in the answers before the call that prompts. Several
 * tests build further panels on the same processor and settings, which lets one panel read what
 * another stored.
 */
#include "StandaloneFixtures.h"

#include "persistence/MidiReference.h"
#include "standalone/FakeAudioIODeviceType.h"
#include "standalone/FileManagementPanel.h"
#include "standalone/StandaloneProcessor.h"
#include "ui/editor/MainComponent.h"
#include "ui/lookandfeel/FileTabButton.h"

#include <gtest/gtest.h>

namespace
{
    class FileManagementPanelTest : public ::testing::Test
    {
    protected:
        FileManagementPanelTest()
        {
            // A quit request merely adds to a count, so a test can close its last document and go
            // on.
            panel.quitRequested = [this] { ++quitRequests; };
            panel.setMessageHandlers (boxes.handler(), nullptr);
        }

        ~FileManagementPanelTest() override
        {
            // This body runs while the panel still exists. The menu bar and the command manager
            // are declared before the panel and outlive it, so without these two calls they would
            // still point at it while they are destroyed.
            menuBar.setModel (nullptr);
            commandManager.setFirstCommandTarget (nullptr);
        }

        juce::File voice (const juce::String& name)
        {
            return writeVoiceWav (environment.home.folder().getChildFile (name), 0.6);
        }

        // The pointer is borrowed from the panel and ends with the document. The index is not
        // checked, so tests assert the count first where it may have changed.
        MainComponent* document (int index) const { return panel.getDocuments()[size_t (index)].get(); }
        int documentCount() const                 { return int (panel.getDocuments().size()); }
        // Returns the index of the first tab that is switched on, or -1 when none is.
        int selectedTab() const
        {
            const auto& tabs = panel.getTabs();

            for (size_t i = 0; i < tabs.size(); ++i)
                if (tabs[i]->getToggleState())
                    return int (i);

            return -1;
        }

        /** Opens n audio documents; the first fills the empty one. */
        void openDocuments (int n)
        {
            // A failed ASSERT leaves this helper but not the test that called it, so tests check
            // the document count afterwards where it matters.
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (panel.openDocument (voice ("voice" + juce::String (i) + ".wav").getFullPathName()));
        }

        // The panel receives pointers to the processor, the command manager, the menu bar and the
        // settings, so it is declared after all of them and destroyed before them.
        StandaloneEnvironment environment;
        juce::PropertySet settings;
        StandaloneProcessor processor { &settings, std::make_unique<FakeAudioIODeviceType>() };
        juce::ApplicationCommandManager commandManager;
        juce::MenuBarComponent menuBar;
        FileManagementPanel panel { &processor, &commandManager, &menuBar, &settings };
        MessageRecorder boxes;
        // These are references into the recorder, so a test that assigns answers or clears
        // messages changes what the handler itself works with.
        juce::StringArray& messages = boxes.messages;
        juce::StringArray& prompts = boxes.prompts;
        std::vector<int>& answers = boxes.answers;
        int quitRequests = 0;
    };
}

TEST_F (FileManagementPanelTest, StartsWithOneEmptySelectedDocumentFillsItFirstAndShowsTabsFromTheSecondOn)
{
    ASSERT_EQ (documentCount(), 1);
    EXPECT_EQ (panel.getCurrentDocument(), document (0));
    EXPECT_TRUE (processor.hasDocument (document (0)));
    EXPECT_TRUE (document (0)->getSession().isStandalone());
    EXPECT_EQ (panel.getWidth(), 1000);
    EXPECT_EQ (panel.getHeight(), 600);

    openDocuments (1);
    ASSERT_EQ (documentCount(), 1);
    // The first file went into the empty document, so there is still one document. With one there
    // is no tab strip and the document covers the whole panel.
    EXPECT_FALSE (panel.getTabViewport().isVisible());
    EXPECT_EQ (document (0)->getBounds(), panel.getLocalBounds());
    EXPECT_EQ (document (0)->getSession().stateValues.mainAudioPath, environment.home.folder().getChildFile ("voice0.wav").getFullPathName());

    ASSERT_TRUE (panel.openDocument (voice ("voice1.wav").getFullPathName()));
    ASSERT_EQ (documentCount(), 2);
    EXPECT_TRUE (panel.getTabViewport().isVisible());
    // Tabs are 140 wide and 24 high and lie side by side, so the second starts at x 140. The strip
    // takes its height from the document: 600 - 24 leaves 576.
    EXPECT_EQ (panel.getTabs()[0]->getBounds(), juce::Rectangle<int> (0, 0, 140, 24));
    EXPECT_EQ (panel.getTabs()[1]->getBounds(), juce::Rectangle<int> (140, 0, 140, 24));
    EXPECT_EQ (selectedTab(), 1);
    EXPECT_EQ (panel.getCurrentDocument(), document (1));
    EXPECT_EQ (document (1)->getBounds(), juce::Rectangle<int> (0, 24, 1000, 576));
    EXPECT_FALSE (document (0)->isVisible());
    EXPECT_EQ (panel.getTabs()[1]->name, juce::String ("voice1.wav"));
    EXPECT_NE (menuBar.getModel(), nullptr);
    EXPECT_NE (commandManager.getFirstCommandTarget (0), nullptr);
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (FileManagementPanelTest, OnlyDocumentTypesOpenWhateverTheirCase)
{
    struct Case { const char* name; bool opens; };
    // The last two rows fix what counts as an extension: a bare "wav" has no dot, and in
    // "folder.wav/file" the dot belongs to the folder, not to the file.
    const Case cases[] = { { "a.wav", true }, { "a.WAV", true }, { "a.Flac", true }, { "a.vpf", true }, { "a.mp3", true },
                           { "a.mid", false }, { "a.txt", false }, { "wav", false }, { "folder.wav/file", false } };

    for (const auto& c : cases)
        EXPECT_EQ (FileManagementPanel::isDocumentPath (juce::String ("/x/") + c.name), c.opens) << c.name;

    // A file of another type is ignored without a message, and the empty document stays empty.
    panel.openFile (environment.home.folder().getChildFile ("notes.txt").getFullPathName());
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_FALSE (FileManagementPanel::hasFile (*document (0)));
}

TEST_F (FileManagementPanelTest, RecentFilesKeepTwentyFiveMostRecentFirstWithoutDuplicates)
{
    // One more than the limit: take0 to take25 are added, so take25 stands first and take1 last at
    // index 24.
    for (int i = 0; i < 26; ++i)
        panel.addToRecentFiles ("/music/take" + juce::String (i) + ".wav");

    auto stored = juce::StringArray::fromLines (settings.getValue ("RecentFiles"));
    ASSERT_EQ (stored.size(), 25);
    EXPECT_EQ (stored[0], "/music/take25.wav");
    EXPECT_EQ (stored[24], "/music/take1.wav");   // take0 was pushed out

    // Adding a path that is already listed moves it to the front and leaves the length at 25.
    panel.addToRecentFiles ("/music/take10.wav");
    stored = juce::StringArray::fromLines (settings.getValue ("RecentFiles"));
    EXPECT_EQ (stored.size(), 25);
    EXPECT_EQ (stored[0], "/music/take10.wav");
    // The search starts at index 1, behind the entry just checked, so a hit would be a second
    // copy.
    EXPECT_EQ (stored.indexOf ("/music/take10.wav", false, 1), -1);

    // A new panel starts from the stored list; a successful open puts its file first.
    FileManagementPanel later (&processor, nullptr, nullptr, &settings);
    later.setMessageHandlers (boxes.handler(), nullptr);
    EXPECT_EQ (later.recentFiles.getNumFiles(), 25);
    const auto file = voice ("fresh.wav").getFullPathName();
    ASSERT_TRUE (later.openDocument (file));
    // The list was already full, so this entry also shows that a file opened by the later panel
    // reaches the shared settings.
    EXPECT_EQ (juce::StringArray::fromLines (settings.getValue ("RecentFiles"))[0], file);
}

TEST_F (FileManagementPanelTest, AnUnreadableFileWhileAnotherIsOpenShowsOneMessageAndLeavesNoTab)
{
    openDocuments (1);
    const auto recentBefore = settings.getValue ("RecentFiles");
    auto bad = environment.home.folder().getChildFile ("broken.wav");
    // The name passes the check on the extension, so the open gets as far as reading the content
    // and fails there.
    bad.replaceWithText ("this is no audio");

    EXPECT_FALSE (panel.openDocument (bad.getFullPathName()));
    EXPECT_EQ (messages, juce::StringArray ("Error: Could not read audio file...\n\nbroken.wav\n"
                                            "the file is damaged, or not a WAV file that Pelinor can decode"));
    ASSERT_EQ (documentCount(), 1);
    // The processor's own count is checked besides the panel's, since a document could leave the
    // tabs and still be registered for playback.
    EXPECT_EQ (processor.getNumDocuments(), 1);   // the tab made for the file was closed, once
    EXPECT_EQ (panel.getCurrentDocument(), document (0));
    EXPECT_EQ (panel.getTabs().size(), 1u);
    EXPECT_EQ (settings.getValue ("RecentFiles"), recentBefore);

    // Into the only, empty document: it stays open and empty.
    openDocuments (0);
    // A new panel brings its own empty document. A failed open that fills this one must not close
    // it, unlike the tab made for the file above.
    FileManagementPanel fresh (&processor, nullptr, nullptr, &settings);
    fresh.setMessageHandlers (boxes.handler(), nullptr);
    EXPECT_FALSE (fresh.openDocument (bad.getFullPathName()));
    EXPECT_EQ (fresh.getDocuments().size(), 1u);
    EXPECT_FALSE (FileManagementPanel::hasFile (*fresh.getDocuments()[0]));
}

TEST_F (FileManagementPanelTest, ClosingSelectsTheLastTabAndAskedPromptsSelectTheirDocumentFirst)
{
    struct Case { int selected; int closed; bool modified; int selectedAfter; int promptsShown; };
    const Case cases[] = {
        { 1, 1, false, 1, 0 },   // the selected middle one of three: the last one
        { 2, 0, false, 1, 0 },   // an unselected one without changes keeps the selection (now index 1)
        { 0, 1, true,  1, 1 },   // an unselected modified one is selected for its prompt, then the last one
    };

    for (const auto& c : cases)
    {
        // Each row gets a new panel, so the selection and order left by one row cannot affect the
        // next.
        FileManagementPanel local (&processor, nullptr, nullptr, &settings);
        local.setMessageHandlers (boxes.handler(), nullptr);
        int localPrompts = 0;
        // This handler replaces the recorder's for this panel. While the prompt is up it checks
        // that tab 1 is selected, which is the closing tab in the one row that prompts. It then
        // answers no, so the document closes unsaved.
        local.setMessageHandlers ([&localPrompts, &local] (const EditorMessage& message, juce::String&)
        {
            EXPECT_EQ (message.kind, EditorMessage::cancelNoOrYes) << message.title << ": " << message.text;
            ++localPrompts;
            EXPECT_EQ (local.getTabs()[1]->getToggleState(), true);
            return int (EditorMessage::no);
        }, nullptr);

        // The first open fills the empty document, so three opens give three tabs.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (local.openDocument (voice ("v" + juce::String (i) + ".wav").getFullPathName()));

        // The synchronous notification makes the panel switch documents before the next line runs.
        // A bare change of the toggle would leave the old document current.
        local.getTabs()[size_t (c.selected)]->setToggleState (true, juce::sendNotificationSync);
        auto* closing = local.getDocuments()[size_t (c.closed)].get();
        // Set in every row, also to false, so the table and not the open decides whether a prompt
        // appears.
        closing->getSession().setModified (c.modified);

        // False means that the document was closed. A cancelled close returns true, as the test of
        // the last document shows.
        EXPECT_FALSE (local.closeDocument (closing, true));
        ASSERT_EQ (local.getDocuments().size(), 2u);
        // In the second row the selected tab had index 2. Closing index 0 moves it to 1, and the
        // selection must follow the document, not the number.
        EXPECT_EQ (local.getCurrentDocument(), local.getDocuments()[size_t (c.selectedAfter)].get()) << c.closed;
        EXPECT_EQ (localPrompts, c.promptsShown);
        // The document is gone by now, so the pointer serves as a bare address to look up and must
        // not be dereferenced.
        EXPECT_FALSE (processor.hasDocument (closing));
    }
}

TEST_F (FileManagementPanelTest, ClosingTheLastDocumentQuitsAndLeavesNoTargetForCommands)
{
    document (0)->getSession().setModified (true);
    answers = { EditorMessage::cancel };
    // Cancel keeps the document, which closeDocument reports as true, and no quit is requested.
    EXPECT_TRUE (panel.closeDocument (document (0), true));
    EXPECT_EQ (documentCount(), 1);
    EXPECT_EQ (prompts, juce::StringArray ("Closing..."));
    EXPECT_EQ (quitRequests, 0);

    answers = { EditorMessage::no };
    EXPECT_FALSE (panel.closeDocument (document (0), true));
    EXPECT_EQ (documentCount(), 0);
    // Closing the last document by itself asks the program to quit, once.
    EXPECT_EQ (quitRequests, 1);
    EXPECT_EQ (panel.getCurrentDocument(), nullptr);
    // The panel has to let go of the menu bar and the command manager here, since no document is
    // left to serve menus or commands.
    EXPECT_EQ (menuBar.getModel(), nullptr);
    EXPECT_EQ (commandManager.getFirstCommandTarget (0), nullptr);
}

TEST_F (FileManagementPanelTest, QuitStopsAtTheFirstCancelledPromptAndKeepsTheRest)
{
    openDocuments (3);

    for (auto& d : panel.getDocuments())
        d->getSession().setModified (true);

    // voice0 is closed without saving and voice1 stops the run, so voice2 is never asked about.
    // Two documents remain and voice1 moves up to index 0.
    answers = { EditorMessage::no, EditorMessage::cancel };
    EXPECT_FALSE (panel.closeAllDocuments());
    EXPECT_EQ (prompts, juce::StringArray ({ "Closing \"voice0.wav\"...", "Closing \"voice1.wav\"..." }));
    ASSERT_EQ (documentCount(), 2);
    EXPECT_EQ (document (0)->lastProjectPath(), "voice1.wav");
    EXPECT_EQ (quitRequests, 0);

    answers = { EditorMessage::no };
    // Cleared so that the prompts of the cancelled run do not mix with those of this one.
    prompts.clear();
    EXPECT_TRUE (panel.closeAllDocuments());
    EXPECT_EQ (documentCount(), 0);
    EXPECT_EQ (quitRequests, 0);   // the window quits, not the panel
}

TEST_F (FileManagementPanelTest, DropsOpenDocumentsAndImportOnlyExactMidiExtensions)
{
    const auto midiUpper = writeMidiFile (environment.home.folder().getChildFile ("ref.MID")).getFullPathName();
    const auto midi = writeMidiFile (environment.home.folder().getChildFile ("ref.mid")).getFullPathName();

    // The drag is accepted although the drop will import nothing, so interest is judged more
    // loosely than the import.
    EXPECT_TRUE (panel.isInterestedInFileDrag ({ midiUpper }));
    panel.fileDragMove ({ midiUpper }, 100, 80);
    EXPECT_EQ (panel.getDragPosition(), juce::Point<int> (100, 80));
    EXPECT_TRUE (panel.isDropIndicatorOn());
    panel.filesDropped ({ midiUpper }, 100, 80);
    // The drop resets the position to x -1 and, as checked below, switches the indicator off.
    EXPECT_EQ (panel.getDragPosition().x, -1);
    EXPECT_EQ (documentCount(), 1);
    EXPECT_EQ (document (0)->getSession().midiReference, nullptr);

    EXPECT_FALSE (panel.isInterestedInFileDrag ({ "/x/notes.txt" }));
    EXPECT_FALSE (panel.isDropIndicatorOn());

    const auto first = voice ("drop1.wav").getFullPathName();
    const auto second = voice ("drop2.wav").getFullPathName();
    // The order of effects counts: the first audio file fills the empty document, the second opens
    // a tab and becomes current, and the MIDI file then goes to that current document, not to the
    // first.
    panel.filesDropped ({ first, second, midi }, 10, 10);
    ASSERT_EQ (documentCount(), 2);
    EXPECT_EQ (document (0)->getSession().stateValues.mainAudioPath, first);
    EXPECT_EQ (document (1)->getSession().stateValues.mainAudioPath, second);
    EXPECT_EQ (document (0)->getSession().midiReference, nullptr);
    ASSERT_NE (document (1)->getSession().midiReference, nullptr);   // the visible one
    // An imported reference is a change to the project, so closing this document would prompt.
    EXPECT_TRUE (document (1)->getSession().isModified());
}

TEST_F (FileManagementPanelTest, AFileWithoutAudioIsRefusedByNameAndReasonAndStaysOutOfOpenRecent)
{
    openDocuments (1);
    const auto recentBefore = settings.getValue ("RecentFiles");
    const auto folder = environment.home.folder();

    // A WAV cut to 100 bytes: a plain header that declares a second, and 28 sample frames.
    const auto whole = voice ("whole.wav");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    juce::MemoryOutputStream cut;
    // The header is written field by field because its sizes must contradict the content. It
    // declares 44100 mono frames of 2 bytes, hence 88200 data bytes, and a RIFF size of 36 more.
    // The stream writes little-endian numbers, as the format needs.
    cut.write ("RIFF", 4); cut.writeInt (36 + 88200); cut.write ("WAVEfmt ", 8);
    cut.writeInt (16); cut.writeShort (1); cut.writeShort (1); cut.writeInt (44100); cut.writeInt (88200);
    cut.writeShort (2); cut.writeShort (16); cut.write ("data", 4); cut.writeInt (88200);
    // 56 bytes after the 44 of the header make 100, and at 2 bytes a frame they hold the 28 frames
    // named in the expected message.
    cut.write (static_cast<const char*> (bytes.getData()) + bytes.getSize() / 2, 56);
    folder.getChildFile ("cut.wav").replaceWithData (cut.getData(), cut.getDataSize());
    // The last extension decides, so this is taken for an MP3 and fails in decoding instead of
    // being ignored as text.
    folder.getChildFile ("song.txt.mp3").replaceWithText ("no audio here");

    struct Case { const char* name; const char* reason; };
    // Three different failures: too little data, no file at all, since gone.flac is never created,
    // and content that does not decode. Each must give its own reason under the same heading.
    for (const auto& c : { Case { "cut.wav", "the file is damaged or truncated: it holds 28 of the 44100 sample frames its header declares" },
                           Case { "gone.flac", "the file was not found" },
                           Case { "song.txt.mp3", "the file is damaged, or not a MP3 file that Pelinor can decode" } })
    {
        SCOPED_TRACE (c.name);
        // Cleared for each case, so the comparison proves one message per failed open.
        messages.clear();
        EXPECT_FALSE (panel.openDocument (folder.getChildFile (c.name).getFullPathName()));
        EXPECT_EQ (messages, juce::StringArray ("Error: Could not read audio file...\n\n" + juce::String (c.name) + "\n" + c.reason));
        EXPECT_EQ (documentCount(), 1) << "no tab is left for it";
        EXPECT_EQ (settings.getValue ("RecentFiles"), recentBefore);
    }
}
