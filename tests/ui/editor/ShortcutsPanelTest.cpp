/*
 * Checks which rows the shortcuts panel builds from an editor's run mode and a set of inputs, and
 * how ticked rows travel through the settings to the quick help and to a second editor. The row
 * tests take a panel from a MainComponent, feed it fixed menus through rebuild(), then look rows
 * up by name with find() or click them with tick(). The quick help choice lives in a scratch
 * properties file that editors of one test share, so a later editor starts from what earlier steps
 * stored. Opened size, closing and the parsing of the stored id text have tests of their own.
 */
#include "ScratchSettings.h"

#include "ui/editor/MainComponent.h"
#include "ui/editor/ShortcutsPanel.h"

#include <gtest/gtest.h>

namespace
{
// "No keys" and "About" have an empty key list and Redo has two presses, so the row tests meet
// entries with no press, one and several. The number before a name is not the row id: Open... is 3
// here and 2010 as a row, Settings is 2 and 2160.
std::vector<ShortcutsPanel::Menu> menus()
{
    return {
        { "File", { { 3, "Open...", { "ctrl + O" } }, { 2, "Settings", { "ctrl + ," } }, { 9, "Quit", { "ctrl + Q" } },
                    { 7, "No keys", {} } } },
        { "Edit", { { 10, "Undo", { "ctrl + Z" } }, { 11, "Redo", { "ctrl + Y", "shift + ctrl + Z" } } } },
        { "Mode", { { 14, "Pitch/Amplitude", { "1" } }, { 15, "Timing", { "2" } } } },
        { "Help", { { 40, "About", {} } } },
    };
}

class ShortcutsPanelTest : public ::testing::Test
{
protected:
    std::unique_ptr<MainComponent> makeEditor (RunMode mode)
    {
        auto editor = std::make_unique<MainComponent>();
        editor->setRunMode (mode);
        editor->setSize (900, 600);
        editor->setDialogSettings (&settings);
        return editor;
    }

    // Returns the first row with this name, section rows included, or null if there is none. The
    // pointer leads into the panel's entry list, so look the row up again after a rebuild.
    static const ShortcutEntry* find (const ShortcutsPanel& panel, const juce::String& name)
    {
        for (const auto& e : panel.getEntries())
            if (e.name == name)
                return &e;
        return nullptr;
    }

    // The inputs arrive by value and their menus are overwritten, so a caller sets just the other
    // fields, or passes {} to keep their defaults.
    static void rebuild (ShortcutsPanel& panel, ShortcutsPanel::Inputs inputs)
    {
        inputs.menus = menus();
        panel.inputs = inputs;
        panel.rebuildEntries();
    }

    /** A click in the tick box of the row. */
    static void tick (ShortcutsPanel& panel, const juce::String& name)
    {
        const auto& entries = panel.getEntries();
        // The click lands at x 280 in a row 300 wide, 20 from the right edge. A name without a row
        // clicks nothing and reports nothing, so the caller has to check the effect.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                panel.clickRow ((int) i, { 300 - 20, 10 }, 300);
    }

    // Members are built in this order and destroyed in reverse: JUCE is up before the properties
    // file exists, and the reference binds to a scratch object already built. Editors are locals
    // of a test, so they go before the settings they point to.
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchSettings scratch;
    juce::PropertiesFile& settings = scratch.properties;
};
}

TEST_F (ShortcutsPanelTest, RowsPerRunMode)
{
    // Standalone lacks the track and reference rows, plugin lacks the cycle rows, and ARA has both
    // kinds. The File section appears in standalone alone.
    struct Case { RunMode mode; bool multiTrack, reference, autoCycle, fileRows; };
    for (const auto c : { Case { RunMode::standalone, false, false, true, true },
                          Case { RunMode::plugin, true, true, false, false },
                          Case { RunMode::ara, true, true, true, false } })
    {
        SCOPED_TRACE ((int) c.mode);
        auto editor = makeEditor (c.mode);
        auto& panel = editor->getShortcutsPanel();
        ShortcutsPanel::Inputs inputs;
        // Set for all three modes, so a missing Switch Tracks row comes from the run mode and not
        // from a missing key.
        inputs.switchTracksKey = "Ctrl + Tab";
        rebuild (panel, inputs);
        EXPECT_EQ (find (panel, "Multi-Track Editing") != nullptr, c.multiTrack);
        EXPECT_EQ (find (panel, "Reference To Front") != nullptr, c.reference);
        EXPECT_EQ (find (panel, "Switch Tracks") != nullptr, c.multiTrack);
        EXPECT_EQ (find (panel, "Auto Cycle") != nullptr, c.autoCycle);
        EXPECT_EQ (find (panel, "Snap Cycle") != nullptr, c.autoCycle);
        EXPECT_EQ (find (panel, "File") != nullptr, c.fileRows);
        if (c.fileRows)
        {
            EXPECT_EQ (find (panel, "Settings")->id, 2160);
            EXPECT_EQ (find (panel, "Settings")->context, "");
            EXPECT_EQ (find (panel, "Open...")->context, "File");
            EXPECT_EQ (find (panel, "Open...")->id, 2010);
        }
        EXPECT_EQ (find (panel, "No keys"), nullptr);
        EXPECT_EQ (find (panel, "Help"), nullptr) << "a menu without key presses has no section row";
        // Several presses share one row, joined by a comma without a space.
        EXPECT_EQ (find (panel, "Redo")->key, "ctrl + Y,shift + ctrl + Z");
        EXPECT_EQ (find (panel, "Timing")->context, "Mode");
        EXPECT_EQ (find (panel, "Preview Sound")->key, "S");
    }
}

TEST_F (ShortcutsPanelTest, InputsChangeRowsAndShading)
{
    auto editor = makeEditor (RunMode::standalone);
    auto& panel = editor->getShortcutsPanel();
    ShortcutsPanel::Inputs inputs;
    // A named host limitation removes the Preview Sound row, which is present under the key S when
    // no limitation is set.
    inputs.hostLimitationName = "limited";
    // With snapping and sibilant editing already on, their rows name the opposite action, hence
    // the "No ..." names looked up below.
    inputs.snapToSemitones = true;
    inputs.sibilantEditing = true;
    rebuild (panel, inputs);
    EXPECT_EQ (find (panel, "Preview Sound"), nullptr);
    EXPECT_NE (find (panel, "No Snap To Semitones"), nullptr);
    EXPECT_NE (find (panel, "Snap Cycle"), nullptr);
    EXPECT_NE (find (panel, "No Sibilants Editing"), nullptr);

    // Shading alternates within a section, starting shaded. The first section has two rows, at 1
    // and 2, and the next header is row 3. If shading followed the plain index, with odd rows
    // shaded, row 4 would come out unshaded.
    const auto& rows = panel.getEntries();
    ASSERT_TRUE (rows[0].isHeader);
    EXPECT_TRUE (rows[1].shaded);
    EXPECT_FALSE (rows[2].shaded);
    EXPECT_TRUE (rows[3].isHeader);
    EXPECT_TRUE (rows[4].shaded) << "the counter starts again after a section row";
    // Spoken row names count from one, section rows included, so index 4 is "Row 5".
    EXPECT_EQ (panel.getNameForRow (4), "Row 5");
}

TEST_F (ShortcutsPanelTest, QuickHelpRoundTripThroughTheSettings)
{
    auto editor = makeEditor (RunMode::standalone);
    auto& panel = editor->getShortcutsPanel();
    rebuild (panel, {});
    EXPECT_EQ (panel.getQuickHelpIds(), ShortcutsPanel::defaultQuickHelpIds());
    EXPECT_TRUE (panel.getQuickHelp().empty()) << "the switch starts off";

    tick (panel, "Play/Pause");
    EXPECT_FALSE (settings.containsKey ("ShortcutsQuickHelpEntries")) << "ticking is ignored while off";

    // The button changes without telling its listeners, so the storing step is called by hand on
    // the next line.
    panel.getQuickHelpToggle().setToggleState (true, juce::dontSendNotification);
    panel.storeQuickHelpToggle (true);
    EXPECT_TRUE (settings.getBoolValue ("ShortcutsQuickHelp"));

    std::vector<int32_t> published;
    panel.onQuickHelpChanged = [&] (const ShortcutsPanel::QuickHelpList& list) { published.push_back ((int32_t) list.size()); };
    tick (panel, "Play/Pause");
    panel.clickRow (1, { 10, 10 }, 300);  // outside the tick box
    EXPECT_EQ (published.size(), 1u);
    EXPECT_TRUE (settings.getValue ("ShortcutsQuickHelpEntries").startsWith ("1000,1020,1030,"));

    const auto& help = panel.getQuickHelp();
    ASSERT_GE (help.size(), 4u);
    // The text is the row name, a space and the context. "Pitch/Amplitude" in the Mode menu gives
    // "Pitch/Amplitude Mode", while Play/Pause ends in the bare space.
    EXPECT_EQ (help[0], std::make_pair (juce::String ("Play/Pause "), juce::String ("space")));
    EXPECT_EQ (help[1], std::make_pair (juce::String(), juce::String())) << "an empty pair between sections";
    EXPECT_EQ (help[2].first, "Preview Sound ");
    const auto mode = std::find_if (help.begin(), help.end(), [] (const auto& p) { return p.first.startsWith ("Pitch/"); });
    ASSERT_NE (mode, help.end());
    EXPECT_EQ (mode->first, "Pitch/Amplitude Mode");

    // Another editor of the process reads the same choice back, also the empty one.
    settings.setValue ("ShortcutsQuickHelpEntries", "");
    auto other = makeEditor (RunMode::standalone);
    auto& otherPanel = other->getShortcutsPanel();
    rebuild (otherPanel, {});
    EXPECT_TRUE (otherPanel.getQuickHelpIds().empty());
    EXPECT_TRUE (otherPanel.getQuickHelpToggle().getToggleState());

    settings.setValue ("ShortcutsQuickHelp", false);
    // A PropertiesFile announces a change by an asynchronous message. Dispatching it here delivers
    // it without running a message loop.
    settings.dispatchPendingMessages();
    EXPECT_FALSE (otherPanel.getQuickHelpToggle().getToggleState()) << "the settings notice reaches the other editor";
}

TEST (ShortcutsPanelIds, ParsingAndText)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchSettings scratch;
    MainComponent editor;
    editor.setDialogSettings (&scratch.properties);
    auto& panel = editor.getShortcutsPanel();
    // Ids come back sorted and without duplicates. Text is read as a leading number, so "12ab"
    // gives 12 and "x" gives 0, and an unknown id such as 99999 is kept. One panel serves all
    // rows, so parsing must replace the former ids and not add to them.
    struct Case { const char* text; const char* back; };
    for (const auto c : { Case { "", "" }, Case { "1050,1000", "1000,1050" }, Case { "x,1200,1200", "0,1200" },
                          Case { "99999", "99999" }, Case { "12ab,-3", "-3,12" } })
    {
        panel.parseQuickHelpIds (c.text);
        EXPECT_EQ (panel.quickHelpIdsText(), c.back) << c.text;
    }
}

TEST_F (ShortcutsPanelTest, OpenedHeightFollowsTheEditorAndNeverGoesNegative)
{
    // The height is the editor's less 60, held between 0 and 380: 800 gives 740 and is cut to 380,
    // 300 gives 240, and 40 would give -20 and becomes 0.
    struct Case { int editorHeight; int panelHeight; };
    for (const auto c : { Case { 800, 380 }, Case { 440, 380 }, Case { 300, 240 }, Case { 40, 0 }, Case { 0, 0 } })
        EXPECT_EQ (ShortcutsPanel::openedSize (c.editorHeight), juce::Rectangle<int> (360, c.panelHeight)) << c.editorHeight;

    auto editor = makeEditor (RunMode::plugin);
    editor->setSize (700, 300);
    editor->showShortcutsPanel();
    auto& panel = editor->getShortcutsPanel();
    // The panel is centred: (700 - 360) / 2 = 170 across and (300 - 240) / 2 = 30 down.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (170, 30, 360, 240));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (editor->isModalPanelShown());
    // The panel can be opened again after the return key closed it. An input attempt outside it
    // closes it too, this time seen by its missing parent.
    editor->showShortcutsPanel();
    panel.inputAttemptWhenModal();
    EXPECT_EQ (panel.getParentComponent(), nullptr);
}
