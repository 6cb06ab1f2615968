/*
 * Checks an editor's commands from the id table through to their effect. Each test binds an editor
 * to the fixture's command manager, then triggers commands by id, by key press or through a menu,
 * and reads the result from the track panel, the edit history or the menus turned into text. The
 * run mode decides which commands and menu items exist, so it is set before binding. An editor has
 * to be unbound before it is destroyed, because the manager belongs to the fixture and outlives
 * it. The last tests put the standalone file panel and its menu bar around the editor.
 */
#include "ScratchSettings.h"

#include "support/CentreClick.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/EditRecord.h"
#include "model/SourceData.h"
#include "standalone/FileManagementPanel.h"
#include "ui/editor/AboutPanel.h"
#include "ui/editor/EditorCommands.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/ShortcutsPanel.h"

#include <gtest/gtest.h>

namespace
{
using Ids = std::vector<int>;

// Copies the JUCE array into a vector so that a failed comparison prints both lists. The order of
// the ids is kept and is part of what is compared.
Ids idsOf (const juce::Array<juce::CommandID>& commands)
{
    return Ids (commands.begin(), commands.end());
}

/** A menu as text: items "Name", disabled ones "(Name)", ticked ones "Name*", separators "-",
    submenus "[Name]". */
std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    std::vector<std::string> texts;

    // The iterator stays on the top level by default, so a submenu yields its bracketed name and
    // none of its items.
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        juce::String text = item.isSeparator ? juce::String ("-")
                          : item.subMenu != nullptr ? "[" + item.text + "]"
                                                    : item.text;
        // The tick is added before the parentheses, so a disabled ticked item would read
        // "(Name*)". A disabled submenu reads "([Open Recent])".
        if (item.isTicked)
            text << "*";
        if (! item.isEnabled && ! item.isSeparator)
            text = "(" + text + ")";
        texts.push_back (text.toStdString());
    }

    return texts;
}

// Fills in only the two fields that the names of undo steps depend on here; the rest of the record
// keeps its defaults.
EditRecord record (EditKind kind, bool temporary)
{
    EditRecord r;
    r.kind = kind;
    r.temporary = temporary;
    return r;
}

/** An editor of a run mode whose commands are bound to a manager of the test. */
class EditorCommandsTest : public ::testing::Test
{
protected:
    // Settings go to a scratch store and web pages to openedPages, so that no test changes the
    // user's settings or opens a browser. The opener captures the fixture, which must outlive the
    // editor's use of it.
    void bind (MainComponent& editor)
    {
        editor.setDialogSettings (&scratch.properties);
        editor.bindCommands (&commands);
        editor.setWebPageOpener ([this] (const juce::URL& url) { openedPages.add (url.toString (false)); });
    }

    // Runs the command before returning, as the second argument turns off asynchronous delivery.
    // The result is false when no target takes the command, for example because it is disabled.
    bool invoke (int id)
    {
        return commands.invokeDirectly (id, false);
    }

    // Goes through the manager's key mappings, so it tests the key assignment as well as the
    // command. The editor is only named as the component the key came from.
    bool pressKey (MainComponent& editor, const juce::KeyPress& key)
    {
        return commands.getKeyMappings()->keyPressed (key, &editor);
    }

    juce::ApplicationCommandManager commands;
    ScratchSettings scratch;
    juce::StringArray openedPages;
};

// Adds a document with notes in the plain plug-in mode, where Delete Notes exists. TearDown
// unbinds the editor while both it and the manager are still alive.
struct DocumentCommandsTest : public EditorCommandsTest
{
    void SetUp() override   { bind (*document.editor); }
    void TearDown() override { document.editor->unbindCommands(); }

    MainComponent& editor() const   { return *document.editor; }
    TrackPanel& panel() const       { return document.panel(); }

    TrackPanelDocument document { RunMode::plugin };
};
}

TEST (EditorCommandTable, RegisteredCommandsPerRunMode)
{
    // The ids are written as numbers, so a renumbered constant shows up as a failure. Only
    // standalone has 4 to 7 and 9, the file commands and Quit. Delete Notes, 13, is in plugin and
    // unattached, whose lists are equal, and ara has neither it nor Open, 3.
    const struct { RunMode mode; Ids ids; } cases[] = {
        { RunMode::standalone, { 2, 1, 3, 5, 6, 7, 4, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 54, 55 } },
        { RunMode::plugin,     { 2, 1, 3, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 54, 55 } },
        { RunMode::unattached, { 2, 1, 3, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 54, 55 } },
        { RunMode::ara,        { 2, 1, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 54, 55 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (idsOf (EditorCommands::commandsFor (c.mode)), c.ids) << (int) c.mode;
}

TEST_F (EditorCommandsTest, NamesCategoriesAndDefaultKeys)
{
    // Declared before the editor so that it is destroyed after it: JUCE components need the
    // message manager for their whole life.
    const juce::ScopedJuceInitialiser_GUI gui;
    MainComponent editor;
    editor.setRunMode (RunMode::standalone);
    bind (editor);

    // "Undo " and "Redo " end in a space because the name of the step is appended to them in the
    // menu. The key texts use "ctrl" for the command modifier, as JUCE does on Windows and Linux.
    const struct { int id; const char* name; const char* category; const char* keys; } rows[] = {
        { 1, "About Pelinor", "", "" },             { 2, "Settings", "", "ctrl + ," },
        { 3, "Open", "File", "ctrl + O" },          { 4, "Close", "File", "ctrl + W" },
        { 5, "Save", "File", "ctrl + S" },          { 6, "Save As", "File", "ctrl + shift + S" },
        { 7, "Audio Export", "File", "" },          { 8, "Midi Export", "File", "" },
        { 9, "Quit", "File", "ctrl + Q" },          { 10, "Undo ", "Edit", "ctrl + Z" },
        { 11, "Redo ", "Edit", "ctrl + shift + Z,ctrl + Y" },
        { 12, "Select All Notes", "Edit", "ctrl + A" },
        { 14, "Pitch/Amplitude", "Mode", "1" },     { 15, "Timing", "Mode", "2" },
        { 16, "Pitch Drawing", "Mode", "3" },       { 17, "Temporary Note", "Mode", "4" },
        { 18, "Harmony", "Mode", "5" },             { 19, "Notes +/-", "Mode", "9" },
        { 20, "Note View", "Mode", "" },            { 21, "Pitch Track View", "Mode", "" },
        { 54, "Keyboard Shortcuts", "Help", "" },   { 55, "Download Pelinor Manual", "Help", "" },
    };

    for (const auto& row : rows)
    {
        const auto* info = commands.getCommandForID (row.id);
        ASSERT_NE (info, nullptr) << row.id;
        EXPECT_EQ (info->shortName, row.name);
        EXPECT_EQ (info->categoryName, row.category) << row.id;
        EXPECT_TRUE (info->description.isEmpty());

        // A command may have several keys. They are joined in the order of the mapping, so Redo
        // gives "ctrl + shift + Z,ctrl + Y" and a command without keys gives an empty text.
        juce::StringArray keys;
        for (const auto& key : commands.getKeyMappings()->getKeyPressesAssignedToCommand (row.id))
            keys.add (key.getTextDescription());
        EXPECT_EQ (keys.joinIntoString (","), row.keys) << row.id;
    }

    EXPECT_EQ (commands.getCommandForID (13), nullptr) << "Delete Notes is the plain plug-in's";
    editor.unbindCommands();
}

TEST_F (EditorCommandsTest, MenusPerRunMode)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    using Texts = std::vector<std::string>;
    // These three menus are the same in the run modes tested below; only File and Edit differ. The
    // ticks show the state of a new editor: Pitch/Amplitude mode and the note view.
    const Texts mode { "Pitch/Amplitude*", "Timing", "Pitch Drawing", "Temporary Note", "Harmony", "-", "Notes +/-" };
    const Texts help { "Download Pelinor Manual", "Keyboard Shortcuts", "About Pelinor" };
    const Texts view { "Note View*", "Pitch Track View", "-", "Show Time", "Show Beats*", "-", "Show Chromatic Scale*",
                       "Show Scale", "-", "(Show Scale Colors)", "Show Formants", "Show Tooltips*", "Show Pitch Lines",
                       "(Show Midi Reference)" };

    const struct { RunMode mode; Texts file, edit; } cases[] = {
        { RunMode::standalone,
          // Open Recent is disabled while the list holds no file that exists.
          { "Open", "([Open Recent])", "Close", "-", "Save", "Save As", "-", "Audio Export", "Midi Export", "-", "Settings", "-", "Quit" },
          { "(Undo )", "(Redo )", "-", "Select All Notes" } },
        { RunMode::plugin, { "Midi Export", "-", "Settings" },
          { "(Undo )", "(Redo )", "-", "Select All Notes", "Delete Notes" } },
        { RunMode::ara, { "Midi Export", "-", "Settings" }, { "(Undo )", "(Redo )", "-", "Select All Notes" } },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new editor while the manager is shared. That is why the end of the loop
        // unbinds the editor and clears the first target: the manager would otherwise keep a
        // pointer to a destroyed editor.
        MainComponent editor;
        editor.setRunMode (c.mode);
        bind (editor);
        // The document panel makes the shown document the standalone program's target.
        commands.setFirstCommandTarget (&editor);

        EXPECT_EQ (editor.getMenuBarNames(), juce::StringArray ({ "File", "Edit", "Mode", "View", "Help" }));
        EXPECT_EQ (describe (editor.getMenuForIndex (0, "File")), c.file) << (int) c.mode;
        EXPECT_EQ (describe (editor.getMenuForIndex (1, "Edit")), c.edit) << (int) c.mode;
        EXPECT_EQ (describe (editor.getMenuForIndex (2, "Mode")), mode);
        // The side bar's toggles follow the two views.
        EXPECT_EQ (describe (editor.getMenuForIndex (3, "View")), view);
        EXPECT_EQ (describe (editor.getMenuForIndex (4, "Help")), help);

        // A modal panel disables every command, and the recent files with them.
        editor.showAboutPanel();
        ASSERT_TRUE (editor.isModalPanelShown());
        // With the panel open, an entry is either a separator or starts with the parenthesis that
        // describe puts around disabled items.
        for (const auto& text : describe (editor.getMenuForIndex (0, "File")))
            EXPECT_TRUE (text == "-" || text.front() == '(') << text;
        // The command that opened the panel is refused as well, so it cannot be opened a second
        // time on top of itself.
        EXPECT_FALSE (invoke (EditorCommands::aboutPelinor));
        editor.closeModalPanel (editor.getAboutPanel());
        editor.unbindCommands();
        commands.setFirstCommandTarget (nullptr);
    }
}

TEST_F (EditorCommandsTest, UndoAndRedoNameTheirStepsAndFollowTheHistory)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    MainComponent editor;
    editor.setRunMode (RunMode::plugin);
    bind (editor);

    // One history entry holds two records, an amplitude edit marked temporary and a pitch edit
    // that is not. Only the first shows in the menu text.
    editor.getSession().model.appendHistoryEntry ({ -1, { record (EditKind::noteAmplitude, true), record (EditKind::notePitch, false) } });
    EXPECT_EQ (describe (editor.getMenuForIndex (1, "Edit"))[0], "Undo Tmp Note Amplitude")
        << "the first record names the step, with the temporary prefix";
    EXPECT_EQ (describe (editor.getMenuForIndex (1, "Edit"))[1], "(Redo )");

    editor.getSession().model.appendHistoryEntry ({ -1, { record (EditKind::noteSplit, false) } });
    // The history now holds two entries and the index goes from 1 to 0. Undo therefore names the
    // first entry again, and Redo names the split that was just taken back.
    editor.undoOneStep();
    EXPECT_EQ (describe (editor.getMenuForIndex (1, "Edit"))[0], "Undo Tmp Note Amplitude");
    EXPECT_EQ (describe (editor.getMenuForIndex (1, "Edit"))[1], "Redo Note Split");

    // While a mouse button is down on the track panel neither routine steps.
    editor.getTrackPanel()->mouseDown (mouseEvent (*editor.getTrackPanel()));
    ASSERT_TRUE (editor.getTrackPanel()->isPressActive());
    // There is a step to redo, so an unchanged index of 0 comes from the held button and not from
    // an empty history.
    editor.redoOneStep();
    EXPECT_EQ (editor.getSession().model.getHistoryIndex(), 0);
    // The press has to end before the next redo, which is expected to move the index to 1.
    editor.getTrackPanel()->mouseUp (mouseEvent (*editor.getTrackPanel()));

    EXPECT_TRUE (invoke (EditorCommands::redo));
    EXPECT_EQ (editor.getSession().model.getHistoryIndex(), 1);
    editor.unbindCommands();
}

TEST_F (EditorCommandsTest, StatusChangesReachTheManagerAndUnknownIdsAreSwallowed)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    MainComponent editor;
    editor.setRunMode (RunMode::plugin);
    bind (editor);

    // Binding alone makes the editor the first target; this test does not call
    // setFirstCommandTarget.
    EXPECT_EQ (commands.getFirstCommandTarget (0), &editor);
    EXPECT_EQ (editor.getNextCommandTarget(), dynamic_cast<juce::ApplicationCommandTarget*> (editor.getSideBar()))
        << "the side bar's View commands come next";

    // Compared with the count before the call, because binding may already have reported changes.
    const auto before = editor.getCommandStatusChangeCount();
    editor.commandStatusChanged();
    EXPECT_EQ (editor.getCommandStatusChangeCount(), before + 1);

    // Returning true tells JUCE that the command was handled, even for an id such as 4321 that is
    // in no table.
    EXPECT_TRUE (editor.perform (juce::ApplicationCommandTarget::InvocationInfo (4321)));
    EXPECT_TRUE (editor.perform (juce::ApplicationCommandTarget::InvocationInfo (EditorCommands::open)))
        << "Open exists in the plain plug-in and does nothing there";

    EXPECT_TRUE (invoke (EditorCommands::downloadManual));
    ASSERT_EQ (openedPages.size(), 1);
    // Only the end of the address is compared, which leaves the host part free to change.
    EXPECT_TRUE (openedPages[0].endsWith ("/manual")) << openedPages[0];

    editor.unbindCommands();
    EXPECT_EQ (commands.getFirstCommandTarget (0), nullptr);
}

TEST_F (EditorCommandsTest, BurgerMenuPutsFileEditAndHelpInlineAndModeAndViewAsSubmenus)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    MainComponent editor;
    editor.setRunMode (RunMode::plugin);
    bind (editor);

    // File and Edit are each followed by a separator, and Help stands between two. Mode and View
    // appear as single bracketed entries because describe does not descend into them.
    const std::vector<std::string> expected {
        "Midi Export", "-", "Settings", "-",
        "(Undo )", "(Redo )", "-", "Select All Notes", "Delete Notes", "-",
        "[Mode]", "[View]",
        "-", "Download Pelinor Manual", "Keyboard Shortcuts", "About Pelinor", "-",
    };
    EXPECT_EQ (describe (editor.buildBurgerMenu()), expected);

    // Recent files belong to the standalone program; the plug-ins ignore such a result.
    editor.burgerMenuResult (EditorCommands::recentFileBaseId);
    editor.unbindCommands();
}

TEST_F (EditorCommandsTest, ShortcutRowsComeFromTheMenusAndKeyMappings)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    MainComponent editor;
    editor.setRunMode (RunMode::standalone);
    editor.setSize (900, 600);
    bind (editor);

    const auto menus = ShortcutsPanel::menusOf (editor, commands);
    // One entry for each name in the menu bar, in the same order, so index 1 is Edit.
    ASSERT_EQ (menus.size(), 5u);
    EXPECT_EQ (menus[1].name, "Edit");
    // The standalone Edit menu has four items, but its separator is not a command: Undo, Redo and
    // Select All Notes remain.
    ASSERT_EQ (menus[1].commands.size(), 3u);
    EXPECT_EQ (menus[1].commands[1].commandId, EditorCommands::redo);
    EXPECT_EQ (menus[1].commands[1].keyDescriptions, juce::StringArray ({ "ctrl + shift + Z", "ctrl + Y" }));

    // A changed mapping shows in the panel's rows.
    commands.getKeyMappings()->removeKeyPress (EditorCommands::timingMode, 0);
    // The default key "2" was removed first. Without that Timing would have two keys and the row's
    // text would not be just the new one.
    commands.getKeyMappings()->addKeyPress (EditorCommands::timingMode, juce::KeyPress ('t', juce::ModifierKeys::altModifier, 0));
    auto& panel = editor.getShortcutsPanel();
    // The order matters: the menus are fetched again with the present key mappings, and the rows
    // are then built from them.
    panel.takeMenusFromEditor();
    panel.rebuildEntries();

    const auto& entries = panel.getEntries();
    const auto timing = std::find_if (entries.begin(), entries.end(), [] (const auto& e) { return e.name == "Timing"; });
    ASSERT_NE (timing, entries.end());
    EXPECT_EQ (timing->key, "alt + T");
    EXPECT_EQ (timing->context, "Mode");
    EXPECT_EQ (timing->id, 2110);
    editor.unbindCommands();
}

//==============================================================================
TEST_F (DocumentCommandsTest, ModeKeysChangeTheModeUnlessAMouseButtonIsDown)
{
    // '1' comes last on purpose of the sequence: the panel starts in Pitch/Amplitude, so each key
    // here has to cause a real change, and the loop ends in the mode that the press test below
    // expects.
    const struct { char key; int mode; int ticked; } cases[] = {
        { '2', TrackPanel::timingMode, EditorCommands::timingMode },
        { '3', TrackPanel::pitchDrawingMode, EditorCommands::pitchDrawingMode },
        { '4', TrackPanel::temporaryNoteMode, EditorCommands::temporaryNoteMode },
        { '5', TrackPanel::harmonyMode, EditorCommands::harmonyMode },
        { '9', TrackPanel::notesPlusMinusMode, EditorCommands::notesPlusMinusMode },
        { '1', TrackPanel::pitchAmplitudeMode, EditorCommands::pitchAmplitudeMode },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (pressKey (editor(), juce::KeyPress (c.key)));
        EXPECT_EQ (panel().getEditMode(), c.mode) << c.key;
        EXPECT_FALSE (panel().isTemporaryMode());

        // The menu tick comes from the flags that getCommandInfo fills in, so the mode is checked
        // on the panel and again in what the menu would show.
        juce::ApplicationCommandInfo info (c.ticked);
        editor().getCommandInfo (c.ticked, info);
        EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0) << c.key;
    }

    panel().mouseDown (mouseEvent (panel()));
    ASSERT_TRUE (panel().isPressActive());
    // The key still counts as handled while the button is down; only the change to Timing is held
    // back.
    EXPECT_TRUE (pressKey (editor(), juce::KeyPress ('2')));
    EXPECT_EQ (panel().getEditMode(), TrackPanel::pitchAmplitudeMode) << "a drag keeps its mode";
    panel().mouseUp (mouseEvent (panel()));
}

TEST_F (DocumentCommandsTest, NotesPlusMinusIsTemporaryWhileNIsHeldFromPitchAmplitude)
{
    // Replaces the real keyboard query: N reads as held, and other keys as up, for the rest of the
    // test.
    editor().getKeyState().setTest ([] (int code) { return code == 'N'; });
    EXPECT_TRUE (invoke (EditorCommands::notesPlusMinusMode));
    EXPECT_EQ (panel().getEditMode(), TrackPanel::notesPlusMinusMode);
    EXPECT_TRUE (panel().isTemporaryMode());

    // N is still held here, but Notes +/- is now entered from Timing, so the mode is a lasting
    // one.
    invoke (EditorCommands::timingMode);
    invoke (EditorCommands::notesPlusMinusMode);
    EXPECT_FALSE (panel().isTemporaryMode()) << "only from Pitch/Amplitude";
}

TEST_F (DocumentCommandsTest, SelectAllPicksEveryActiveNoteInNoteAndTimingModesOnly)
{
    // The panel keeps one inactive flag per note item. Those with a false flag are the notes that
    // Select All should pick.
    size_t active = 0;
    for (const bool inactive : panel().getItemInactive())
        active += inactive ? 0 : 1;
    // These two checks keep the test meaningful: with no active note, or with no hidden one,
    // selecting nothing or selecting everything would pass as well.
    ASSERT_GT (active, 0u);
    ASSERT_LT (active, panel().getItemInactive().size()) << "the fixture's front clip hides part of the lead";

    const struct { int mode; size_t selected; } cases[] = {
        { TrackPanel::harmonyMode, 0 }, { TrackPanel::pitchDrawingMode, 0 },
        { TrackPanel::timingMode, active }, { TrackPanel::pitchAmplitudeMode, active },
    };

    for (const auto& c : cases)
    {
        panel().setEditMode (c.mode, false);
        // Emptied for each row, otherwise the notes selected in Timing mode would still be there
        // for the Pitch/Amplitude row.
        panel().getLassoSelection().deselectAll();
        EXPECT_TRUE (pressKey (editor(), juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
        EXPECT_EQ ((size_t) panel().getLassoSelection().getNumSelected(), c.selected) << c.mode;
        for (const auto item : panel().getLassoSelection())
            EXPECT_FALSE (panel().getItemInactive()[(size_t) item]);
    }

    panel().getLassoSelection().deselectAll();
    // The loop left the panel in Pitch/Amplitude mode, where Select All normally picks notes, so
    // an empty selection afterwards is due to the press.
    panel().mouseDown (mouseEvent (panel()));
    ASSERT_TRUE (panel().isPressActive());
    invoke (EditorCommands::selectAllNotes);
    EXPECT_EQ (panel().getLassoSelection().getNumSelected(), 0);
    panel().mouseUp (mouseEvent (panel()));
}

TEST_F (DocumentCommandsTest, DeleteKeyDeletesTheSelectedNotesInThePlainPlugin)
{
    // The step count is taken relative to this value, so the test does not depend on whether the
    // document already has a history.
    const auto stepsBefore = editor().getSession().model.getHistory().size();
    panel().getLassoSelection().addToSelection (0);

    // Relies on the key being mapped to Delete Notes, which is registered here because the
    // document is in plugin mode.
    EXPECT_TRUE (pressKey (editor(), juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (editor().getSession().model.getHistory().size(), stepsBefore + 1);
    EXPECT_EQ (panel().getLassoSelection().getNumSelected(), 0);
    EXPECT_EQ (describe (editor().getMenuForIndex (1, "Edit"))[0], "Undo Delete Notes");
}

TEST_F (DocumentCommandsTest, ViewCommandsSwitchTheViewStyleAndTickIt)
{
    invoke (EditorCommands::pitchTrackView);
    EXPECT_TRUE (panel().showsPitchTrack());
    // The text is a snapshot of the menu, so it is made after the command has run. The tick has
    // moved from Note View to Pitch Track View.
    auto view = describe (editor().getMenuForIndex (3, "View"));
    EXPECT_EQ (view[0], "Note View");
    EXPECT_EQ (view[1], "Pitch Track View*");

    invoke (EditorCommands::noteView);
    EXPECT_FALSE (panel().showsPitchTrack());
}

//==============================================================================
TEST_F (EditorCommandsTest, StandaloneMenuBarShowsTheSelectedDocumentsMenus)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile recent (".wav");
    // Writing a byte makes the file exist on disk, which decides whether the menu lists it. The
    // temporary file is removed when its object goes out of scope.
    recent.getFile().replaceWithText ("x");
    juce::MenuBarComponent menuBar;
    FileManagementPanel files (nullptr, &commands, &menuBar, &scratch.properties);
    files.recentFiles.clear();
    // JUCE puts an added file at the front of the list, so the existing file ends up at index 0
    // and the missing one at index 1.
    files.recentFiles.addFile (juce::File ("/nonexistent/gone.wav"));
    files.recentFiles.addFile (recent.getFile());

    auto* document = files.getCurrentDocument();
    ASSERT_NE (document, nullptr);
    // The test never sets a model itself; the file panel has given the menu bar one.
    auto* model = menuBar.getModel();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getMenuBarNames(), document->getMenuBarNames());

    const auto file = model->getMenuForIndex (0, "File");
    // Thirteen entries, separators included, as in the standalone File menu spelled out in
    // MenusPerRunMode.
    EXPECT_EQ (describe (file).size(), 13u);

    // Open Recent lists the files that exist, newest first, as 1000 + their index in the list.
    for (juce::PopupMenu::MenuItemIterator items (file); items.next();)
        if (const auto* sub = items.getItem().subMenu.get())
        {
            juce::PopupMenu::MenuItemIterator recentItems (*sub);
            ASSERT_TRUE (recentItems.next());
            EXPECT_EQ (recentItems.getItem().itemID, EditorCommands::recentFileBaseId);
            EXPECT_EQ (recentItems.getItem().text, recent.getFile().getFileName());
            // The second entry of the list does not exist on disk, so the submenu ends after one
            // item.
            EXPECT_FALSE (recentItems.next());
        }

    // Commands reach the selected document through the menu model.
    const auto before = document->getSession().model.getHistoryIndex();
    // The new entry moves the index one past its earlier value and the undo brings it back, which
    // happens only if the command reached this document.
    document->getSession().model.appendHistoryEntry ({ -1, { record (EditKind::noteSplit, false) } });
    EXPECT_TRUE (invoke (EditorCommands::undo));
    EXPECT_EQ (document->getSession().model.getHistoryIndex(), before);
}

TEST_F (EditorCommandsTest, StandaloneQuitIsPostedSoTheKeyHandlingReturnsFirst)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::MenuBarComponent menuBar;
    FileManagementPanel files (nullptr, &commands, &menuBar, &scratch.properties);
    // Declared before the callback that refers to it and counts the requests, so a second quit
    // would show up as 2.
    int quitRequests = 0;
    files.quitRequested = [&quitRequests] { ++quitRequests; };

    EXPECT_TRUE (commands.getKeyMappings()->keyPressed (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0),
                                                        files.getCurrentDocument()));
    // The key has been handled, yet the callback has not run: the request is still waiting in the
    // message queue.
    EXPECT_EQ (quitRequests, 0);
    // Delivers the waiting messages by hand, since no message loop runs during a test.
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_EQ (quitRequests, 1);
}
