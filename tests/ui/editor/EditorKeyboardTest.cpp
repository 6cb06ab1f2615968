/*
 * Sends made-up key presses to a complete editor and checks what they change on the track panel,
 * the bars, the session and the stored settings. The base fixture keeps a set of held key codes,
 * and the editor's key state looks codes up there. Pressing adds a code before the editor handles
 * the key; releasing removes it and then tells the editor that the key state changed. One derived
 * fixture builds the same editor in standalone mode, another lets command mappings see a key
 * before the editor does. The editor belongs to the fixture, so a test starts without keys held by
 * an earlier one.
 */
#include "ScratchSettings.h"
#include "support/ComponentLookup.h"

#include "ui/support/TrackPanelDocument.h"
#include "ui/trackpanel/PanelGesture.h"

#include "persistence/GlobalPropertiesFile.h"
#include "ui/editor/AboutPanel.h"
#include "ui/editor/ControlBar.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/ShortcutsPanel.h"
#include "ui/sidepanels/AutoPitchCorrectPanel.h"
#include "ui/sidepanels/SideBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
const auto shift = juce::ModifierKeys::shiftModifier;
const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto alt = juce::ModifierKeys::altModifier;

/** The editor of the two-voice document with the keys that a test holds down. */
class EditorKeyboardTest : public ::testing::Test
{
protected:
    // The document is built for the mode here, so a derived fixture has to choose its mode through
    // this argument.
    explicit EditorKeyboardTest (RunMode mode = RunMode::plugin) : document (mode)
    {
        // Click handlers that store a toggle write to these scratch properties, where a test can
        // read the value back.
        editor().setDialogSettings (&scratch.properties);
        // The function looks at the set when it is asked, so a change to the held keys counts at
        // once without setting the test again.
        editor().getKeyState().setTest ([this] (int code) { return heldKeys.count (code) > 0; });
    }

    MainComponent& editor() const   { return *document.editor; }
    TrackPanel& panel() const       { return document.panel(); }

    // Holds the key down first and then delivers it, so a handler that asks for the key state
    // finds it down. The key stays held until release or an explicit erase. The result is the
    // editor's own answer: true when it consumed the key.
    bool press (int code, int modifiers = 0)
    {
        heldKeys.insert (code);
        return editor().keyPressed (juce::KeyPress (code, juce::ModifierKeys (modifiers), 0));
    }

    // Erases before notifying: keyStateChanged carries no key code, so the editor has to look up
    // which keys are still down and must find this one up.
    void release (int code)
    {
        heldKeys.erase (code);
        editor().keyStateChanged (false);
    }

    // Declared before the document, so it is destroyed after the editor that was given a pointer
    // to its properties.
    ScratchSettings scratch;
    TrackPanelDocument document;
    std::set<int> heldKeys;
};

struct StandaloneKeyboardTest : public EditorKeyboardTest
{
    StandaloneKeyboardTest() : EditorKeyboardTest (RunMode::standalone) {}
};
}

// A row is a key, its modifiers and whether the editor should consume the press. M counts in both
// letter cases, while the same letter with Shift is refused, and so are the rows with Ctrl or Alt.
TEST_F (EditorKeyboardTest, PlainLetterKeysActOnlyWithoutModifiers)
{
    const struct { int key; int modifiers; bool used; } cases[] = {
        { 'M', 0, true },  { 'm', 0, true },  { 'M', shift, false }, { 'R', ctrl, false }, { 'S', alt, false },
        { 'Z', ctrl, false }, { 'O', shift, false }, { 'Q', ctrl, false },
        { 'C', ctrl, false },     // the copy shortcut is no cycle key
        { 'K', 0, false },        // no key of the editor
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (press (c.key, c.modifiers), c.used) << (char) c.key << " " << c.modifiers;
        // Released before the next row, so that a held-key state from one row cannot affect the
        // next.
        release (c.key);
    }
}

// Runs one sequence for three keys: press, another key in between, repeated press, release. The
// flag to read is a member function pointer, so a further held key needs just one more row.
TEST_F (EditorKeyboardTest, HeldKeysLastUntilTheirRelease)
{
    const struct { int key; bool (TrackPanel::*flag)() const; } cases[] = {
        { 'R', &TrackPanel::isReferenceToFront },
        { 'M', &TrackPanel::areMidiNotesToFront },
        { 'S', &TrackPanel::isPreviewKeyDown },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (press (c.key));
        EXPECT_TRUE ((panel().*c.flag)()) << (char) c.key;

        // Another key's release leaves it; a repeated press sets the same state again.
        press ('Z');
        release ('Z');
        EXPECT_TRUE (press (c.key));
        EXPECT_TRUE ((panel().*c.flag)()) << (char) c.key;

        // A set holds a code once, so this single release ends the hold although the key was
        // pressed twice.
        release (c.key);
        EXPECT_FALSE ((panel().*c.flag)()) << (char) c.key;
    }

    // A release that happened while the mouse held the panel is seen at the mouse release.
    press ('R');
    // Erased without keyStateChanged, so the editor has not heard of the release and the flag is
    // still up on the next line.
    heldKeys.erase ('R');
    EXPECT_TRUE (panel().isReferenceToFront());

    const juce::Point<float> at { 5.0f, 5.0f };
    const auto t0 = juce::Time (1000000);
    // A left-button release at the position of its press, 100 ms later, with one click and no
    // drag. What matters is that the panel looks at the keys again when it handles it.
    const juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                               juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &panel(), &panel(),
                               t0 + juce::RelativeTime::milliseconds (100), at, t0, 1, false);
    panel().mouseUp (up);
    EXPECT_FALSE (panel().isReferenceToFront());
}

TEST_F (EditorKeyboardTest, TheModifierStateReachesTheTrackPanel)
{
    // Each call passes the complete modifier state, so the second one, with Ctrl alone, also means
    // that Shift is up.
    editor().modifierKeysChanged (juce::ModifierKeys (shift));
    EXPECT_TRUE (panel().isShiftDown());
    editor().modifierKeysChanged (juce::ModifierKeys (ctrl));
    EXPECT_FALSE (panel().isShiftDown());
}

// Ctrl selects the horizontal axis, Alt the vertical one, and both together select both. Without
// modifiers the press is still consumed and the timer still runs, but neither axis is set.
TEST_F (EditorKeyboardTest, ZoomKeysStartTenStepsOnTheAxesOfTheirModifiers)
{
    const struct { int key; int modifiers; bool in, horizontal, vertical; } cases[] = {
        { '+', ctrl, true, true, false },
        { '-', alt, false, false, true },
        { juce::KeyPress::numberPadAdd, ctrl | alt, true, true, true },
        { juce::KeyPress::numberPadSubtract, 0, false, false, false },
    };

    for (const auto& c : cases)
    {
        // One step of the ramp before, so that the press must start a new one.
        if (panel().isTimerRunning (TrackPanel::keyZoomTimer))
            panel().timerCallback (TrackPanel::keyZoomTimer);
        // Guards the check below: if the counter still stood at 10 from the row before, the test
        // could not tell a new ramp from the old one.
        ASSERT_NE (panel().getKeyZoom().steps, 10);

        EXPECT_TRUE (press (c.key, c.modifiers));
        const auto zoom = panel().getKeyZoom();
        EXPECT_EQ (zoom.steps, 10);
        EXPECT_EQ (zoom.in, c.in);
        EXPECT_EQ (zoom.horizontal, c.horizontal);
        EXPECT_EQ (zoom.vertical, c.vertical);
        EXPECT_TRUE (panel().isTimerRunning (TrackPanel::keyZoomTimer));
        release (c.key);
    }
}

TEST_F (EditorKeyboardTest, ArrowKeysScrollWithAnyModifiers)
{
    // Zoomed in far enough for the view to be a small part of the document.
    panel().getHorizontalZoomSlider().setValue (panel().getHorizontalZoomSlider().getMaximum(), juce::sendNotificationSync);
    // Lets what the zoom change posted be handled before the scroll bar ranges are read.
    TrackPanelDocument::dispatchPendingMessages();
    auto& horizontal = editor().getTrackViewport().getHorizontalScrollBar();
    auto& vertical = editor().getTrackViewport().getVerticalScrollBar();
    const auto page = horizontal.getCurrentRangeSize();
    // The step to the right is a whole page, and a scroll bar clamps at its limit, so without this
    // room the exact comparison below would fail.
    ASSERT_GT (horizontal.getMaximumRangeLimit(), 2.0 * page) << "the document is wider than two views";

    const auto start = horizontal.getCurrentRangeStart();
    EXPECT_TRUE (press (juce::KeyPress::rightKey, shift | ctrl));
    // Horizontally a press moves by the visible range, so Left brings the view back exactly to its
    // start.
    EXPECT_DOUBLE_EQ (horizontal.getCurrentRangeStart(), start + page);
    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_DOUBLE_EQ (horizontal.getCurrentRangeStart(), start);

    const auto top = vertical.getCurrentRangeStart();
    EXPECT_TRUE (press (juce::KeyPress::downKey, alt));
    // Vertically a press moves by three single steps of the scroll bar, not by a page.
    EXPECT_DOUBLE_EQ (vertical.getCurrentRangeStart(), top + 3.0 * vertical.getSingleStepSize());
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_DOUBLE_EQ (vertical.getCurrentRangeStart(), top);
}

TEST_F (EditorKeyboardTest, ViewKeysToggleTheirButtons)
{
    // The state is compared with the one found at the start, so the test holds whatever the
    // default is.
    const auto overviewShown = editor().isOverviewShown();
    EXPECT_TRUE (press ('O'));
    EXPECT_NE (editor().isOverviewShown(), overviewShown) << "the overview button's click handler ran";
    EXPECT_TRUE (press ('O'));
    EXPECT_EQ (editor().isOverviewShown(), overviewShown);

    auto& quickHelp = editor().getShortcutsPanel().getQuickHelpToggle();
    const auto quickHelpOn = quickHelp.getToggleState();
    EXPECT_TRUE (press ('Q'));
    EXPECT_NE (quickHelp.getToggleState(), quickHelpOn);
    EXPECT_EQ (scratch.properties.getBoolValue ("ShortcutsQuickHelp"), ! quickHelpOn) << "stored by its click handler";
}

// Draws a temporary note with the mouse and drops it with Escape, where Shift does not matter.
// Afterwards X is tried in three other modes: it counts as consumed and leaves the edit mode as it
// was.
TEST_F (EditorKeyboardTest, EscapeDropsThePendingEditAndXIsConsumedInEveryMode)
{
    panel().setEditMode (TrackPanel::temporaryNoteMode, false);
    // A panel scrolled inside its viewport has a negative y, so this is 30 pixels below the first
    // visible row: at y = -200 it gives 230.
    const auto y = static_cast<float> (-panel().getY() + 30);
    // Drags level from 1.0 s to 1.6 s. At 100 pixels per second that would be x 100 to 160.
    PanelGesture (panel()).dragFromTo ({ 1.0f * panel().getPxPerSecond(), y }, { 1.6f * panel().getPxPerSecond(), y });
    ASSERT_TRUE (panel().hasTemporaryNote());
    EXPECT_TRUE (press (juce::KeyPress::escapeKey, shift));
    EXPECT_FALSE (panel().hasTemporaryNote());

    for (const int mode : { TrackPanel::pitchAmplitudeMode, TrackPanel::timingMode, TrackPanel::harmonyMode })
    {
        panel().setEditMode (mode, false);
        EXPECT_TRUE (press ('X', ctrl)) << mode;
        EXPECT_EQ (panel().getEditMode(), mode);
    }
}

TEST_F (EditorKeyboardTest, SpaceAndBackspaceAreTheHostsInThePlugins)
{
    // Tells the editor that it is attached to a plugin before the keys arrive. A false result
    // leaves the key to whoever comes next.
    editor().onPluginBaseAttached();
    EXPECT_FALSE (press (juce::KeyPress::spaceKey)) << "the host's transport gets Space";
    EXPECT_FALSE (press (juce::KeyPress::backspaceKey));
}

// Space moves the transport state from 0 to 1 and back to 0, with or without Shift.
TEST_F (StandaloneKeyboardTest, SpacePlaysAndPausesAndBackspaceStops)
{
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    EXPECT_EQ (editor().getSession().transportState.load(), 1);
    EXPECT_TRUE (press (juce::KeyPress::spaceKey, shift));
    EXPECT_EQ (editor().getSession().transportState.load(), 0);

    // Started again, since Backspace could not show that it stops anything while the state is
    // already 0.
    press (juce::KeyPress::spaceKey);
    EXPECT_TRUE (press (juce::KeyPress::backspaceKey));
    EXPECT_EQ (editor().getSession().transportState.load(), 0);
}

TEST_F (EditorKeyboardTest, LosingTheFocusEndsTheHeldKeys)
{
    press ('R');
    press ('M');
    press ('S');
    // The three keys are still in the held set, so the flags must fall because of the lost focus
    // and not because the keys read as up.
    editor().focusLost (juce::Component::focusChangedDirectly);
    EXPECT_FALSE (panel().isReferenceToFront());
    EXPECT_FALSE (panel().areMidiNotesToFront());
    EXPECT_FALSE (panel().isPreviewKeyDown());
}

//==============================================================================
/** Key presses in the order a window hands them on: the key mappings listening to the editor
    first, then the editor's keyPressed. */
struct EditorKeyChainTest : public EditorKeyboardTest
{
    // Binding waits for SetUp, when the command manager below exists. TearDown has to unbind,
    // because that manager is a member of the derived fixture and is destroyed before the editor
    // in the base.
    void SetUp() override    { editor().bindCommands (&commands); }
    void TearDown() override { editor().unbindCommands(); }

    // The || stops at the first taker: the editor sees the key only if no mapping used it. The
    // code counts as held in both cases, so release works after either path.
    bool deliver (int code, int modifiers = 0)
    {
        heldKeys.insert (code);
        const juce::KeyPress key (code, juce::ModifierKeys (modifiers), 0);
        return commands.getKeyMappings()->keyPressed (key, &editor()) || editor().keyPressed (key);
    }

    juce::ApplicationCommandManager commands;
};

TEST_F (EditorKeyChainTest, CommandKeysGoToTheMappingsAndTheRestToTheEditor)
{
    EXPECT_TRUE (deliver ('2'));
    EXPECT_EQ (panel().getEditMode(), TrackPanel::timingMode);

    // commandModifier is Ctrl on Windows and Linux and Command on macOS.
    EXPECT_TRUE (deliver ('a', juce::ModifierKeys::commandModifier));
    EXPECT_GT (panel().getLassoSelection().getNumSelected(), 0) << "Ctrl+A selects in the Timing mode";

    // No mapping takes R, so it reaches the editor's own handling, where it works as a held key.
    EXPECT_TRUE (deliver ('R'));
    EXPECT_TRUE (panel().isReferenceToFront());
    release ('R');
    EXPECT_FALSE (panel().isReferenceToFront());

    EXPECT_FALSE (deliver ('c', ctrl)) << "not consumed: it goes on to the host";
    EXPECT_FALSE (deliver (juce::KeyPress::spaceKey));

    // While a modal panel is open no command runs from a key.
    editor().showAboutPanel();
    ASSERT_TRUE (editor().isModalPanelShown());
    EXPECT_FALSE (deliver ('1'));
    // Still the mode that 2 chose above, so 1 changed nothing behind the panel.
    EXPECT_EQ (panel().getEditMode(), TrackPanel::timingMode);
    editor().closeModalPanel (editor().getAboutPanel());
}

TEST_F (EditorKeyboardTest, KeysOfTheControlBarAndTheSideBar)
{
    auto& bar = *editor().getControlBar();
    auto& side = *editor().getSideBar();

    // The state is a function because it is read three times per key: before, after the first
    // press and after the second. Where two conditions are joined, the button and the view it
    // controls must both be on to count as on.
    struct Case { int key; std::function<bool()> state; };
    const Case cases[] = {
        { '0', [&] { return bar.sideBarButton.getToggleState() && editor().isSideBarShown(); } },
        { 'C', [&] { return bar.cycleButton.getToggleState(); } },
        { 'F', [&] { return child<juce::ToggleButton> (side, "followCursorToggle").getToggleState(); } },
        { 'P', [&] { return side.previewsEditingSound() && panel().previewsEditingSound(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((char) c.key);
        const auto before = c.state();
        EXPECT_TRUE (press (c.key));
        release (c.key);
        EXPECT_NE (c.state(), before) << "pressed once";
        EXPECT_TRUE (press (c.key));
        release (c.key);
        EXPECT_EQ (c.state(), before) << "pressed again";
    }

    // E opens the undo history beside its button and closes it again.
    juce::Component history;
    history.setSize (200, 100);
    // The bar gets a plain pointer to a component on this stack, which is why the test takes it
    // back below.
    bar.history = &history;
    EXPECT_TRUE (press ('E'));
    release ('E');
    // Open needs both the visible panel and the lit button; closed, checked below, needs both to
    // be off.
    EXPECT_TRUE (history.isVisible() && bar.historyButton.getToggleState());
    EXPECT_TRUE (press ('E'));
    release ('E');
    EXPECT_FALSE (history.isVisible() || bar.historyButton.getToggleState());
    // Taken out of the editor and cleared in the bar before the component goes out of scope, so
    // the bar keeps no pointer to it.
    editor().removeChildComponent (&history);
    bar.history = nullptr;

    // The P key's setting is looked up in the global file, not in the scratch properties, and just
    // when an instance of that file exists.
    if (auto* file = GlobalPropertiesFile::getInstance())
    {
        EXPECT_TRUE (file->getProperties().containsKey ("PreviewEditingSound"));
    }
    EXPECT_TRUE (press ('A'));
    release ('A');
}

TEST_F (EditorKeyboardTest, NHoldsTheNotesModeAndXOpensAndCancelsTheCorrection)
{
    // Sets a known mode first, so that the release of N has a definite mode to return to.
    panel().setEditMode (TrackPanel::pitchAmplitudeMode, false);
    EXPECT_TRUE (press ('N'));
    EXPECT_EQ (panel().getEditMode(), TrackPanel::notesPlusMinusMode);
    release ('N');
    EXPECT_EQ (panel().getEditMode(), TrackPanel::pitchAmplitudeMode) << "released: back to the mode before";

    EXPECT_TRUE (press ('X'));
    // A missing panel counts as not visible, so the check holds whether the panel exists from the
    // start or is made on demand, and whether closing hides or deletes it.
    EXPECT_TRUE (panel().getAutoPitchCorrectPanel() != nullptr && panel().getAutoPitchCorrectPanel()->isVisible());
    EXPECT_TRUE (press ('X'));
    EXPECT_FALSE (panel().getAutoPitchCorrectPanel() != nullptr && panel().getAutoPitchCorrectPanel()->isVisible());
}
