// The control bar's mode and view toggles show the track panel's mode and view however they
// changed: a key, a menu item, a click on a toggle.

#include "ScratchSettings.h"

#include "support/CentreClick.h"
#include "ui/support/TrackPanelDocument.h"

#include "ui/editor/ControlBar.h"
#include "ui/editor/EditorCommands.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace
{
// Connects a real editor to a command manager, so that keys, menu commands and clicks take the
// same routes as in use, and reads the result back from the track panel and the bar's toggles.
class ControlBarStateTest : public ::testing::Test
{
protected:
    ControlBarStateTest()
    {
        editor().setDialogSettings (&scratch.properties);
        // Registration comes before the reset of the key mappings, because the reset takes its
        // default keys from the registered commands.
        commands.registerAllCommandsForTarget (&editor());
        commands.setFirstCommandTarget (&editor());
        commands.getKeyMappings()->resetToDefaultMappings();
    }

    MainComponent& editor() const   { return *document.editor; }
    ControlBar& bar() const         { return *editor().getControlBar(); }

    void byKey (int key)
    {
        // keyPressed returns false when no command takes the key. A failed ASSERT leaves only this
        // helper, not the test; the mode check after it then catches the missing change.
        ASSERT_TRUE (commands.getKeyMappings()->keyPressed (juce::KeyPress (key), &editor())) << (char) key;
    }

    void byMenu (int commandId)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (commandId);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        // The false asks for a synchronous call, so the mode has already changed when invoke
        // returns.
        ASSERT_TRUE (commands.invoke (info, false)) << commandId;
    }

    // Looks only at the bar's direct children. Returning a reference leaves no room for "not
    // found", so a wrong tooltip throws, which fails the test with the tooltip in the message.
    juce::Button& toggle (const juce::String& tooltip) const
    {
        for (auto* child : bar().getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getTooltip() == tooltip)
                return *button;
        throw std::runtime_error ("no toggle " + tooltip.toStdString());
    }

    /** Which toggles are on, by their tooltips, for the failure message. */
    juce::StringArray togglesOn() const
    {
        juce::StringArray on;
        for (auto* button : std::initializer_list<juce::Button*> { &bar().pitchAmplitudeButton, &bar().timingButton,
                                                                   &bar().pitchDrawingButton, &bar().temporaryNoteButton,
                                                                   &bar().harmonyButton, &bar().notesPlusMinusButton,
                                                                   &bar().noteViewButton, &bar().pitchTrackViewButton })
            if (button->getToggleState())
                on.add (button->getTooltip());
        return on;
    }

    // Members are destroyed in reverse order: first the command manager, which points at the
    // editor, then the document with the editor, and last the settings the editor was given.
    ScratchSettings scratch;
    TrackPanelDocument document { RunMode::standalone };
    juce::ApplicationCommandManager commands;
};
}

// The steps build on each other: each starts from the mode and view the previous one left, so
// inserting or moving a row can change what later rows must expect. For example, the pitch track
// view command keeps the temporary note mode of the row before it, and the next two mode commands
// keep that view.
TEST_F (ControlBarStateTest, TheTogglesFollowEveryWayTheModeOrViewChanges)
{
    enum Way { byKeyPress, fromMenu, byClick };
    struct Case
    {
        Way way;
        // A key character for byKeyPress, a command id for fromMenu, and unused, thus 0, for
        // byClick.
        int keyOrCommand;
        const char* clicked;   // the tooltip of the toggle a click clicks
        int mode;
        bool pitchTrackView;
    };

    const Case cases[] = {
        { byKeyPress, '2', nullptr, TrackPanel::timingMode, false },
        { byKeyPress, '3', nullptr, TrackPanel::pitchDrawingMode, false },
        { byKeyPress, '5', nullptr, TrackPanel::harmonyMode, false },
        { byKeyPress, '1', nullptr, TrackPanel::pitchAmplitudeMode, false },
        { fromMenu, EditorCommands::temporaryNoteMode, nullptr, TrackPanel::temporaryNoteMode, false },
        { fromMenu, EditorCommands::pitchTrackView, nullptr, TrackPanel::temporaryNoteMode, true },
        { fromMenu, EditorCommands::notesPlusMinusMode, nullptr, TrackPanel::notesPlusMinusMode, true },
        { fromMenu, EditorCommands::timingMode, nullptr, TrackPanel::timingMode, true },
        { fromMenu, EditorCommands::noteView, nullptr, TrackPanel::timingMode, false },
        { byClick, 0, "Pitch Drawing Mode (Shortcut: 3)", TrackPanel::pitchDrawingMode, false },
        { byClick, 0, "Pitch Track View", TrackPanel::pitchDrawingMode, true },
        { byKeyPress, '4', nullptr, TrackPanel::temporaryNoteMode, true },
        { byClick, 0, "Note View", TrackPanel::temporaryNoteMode, false },
        { fromMenu, EditorCommands::harmonyMode, nullptr, TrackPanel::harmonyMode, false },
        { byClick, 0, "Pitch / Amplitude Mode (Shortcut: 1)", TrackPanel::pitchAmplitudeMode, false },
    };

    int step = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("step " + juce::String (step++).toStdString());

        if (c.way == byKeyPress)
            byKey (c.keyOrCommand);
        else if (c.way == fromMenu)
            byMenu (c.keyOrCommand);
        else
            click (toggle (c.clicked));

        // An ASSERT, because after a wrong mode the remaining steps would start from the wrong
        // state.
        ASSERT_EQ (document.panel().getEditMode(), c.mode);
        ASSERT_EQ (document.panel().showsPitchTrack(), c.pitchTrackView);

        // Exactly the toggle of the mode and the one of the view are on.
        const std::map<int, juce::Button*> modeToggles { { TrackPanel::pitchAmplitudeMode, &bar().pitchAmplitudeButton },
                                                         { TrackPanel::timingMode, &bar().timingButton },
                                                         { TrackPanel::pitchDrawingMode, &bar().pitchDrawingButton },
                                                         { TrackPanel::temporaryNoteMode, &bar().temporaryNoteButton },
                                                         { TrackPanel::harmonyMode, &bar().harmonyButton },
                                                         { TrackPanel::notesPlusMinusMode, &bar().notesPlusMinusButton } };
        juce::StringArray expected { modeToggles.at (c.mode)->getTooltip(),
                                     c.pitchTrackView ? bar().pitchTrackViewButton.getTooltip() : bar().noteViewButton.getTooltip() };
        // Both lists are sorted, so only their contents count. A toggle left on from the previous
        // mode makes the list too long, and one that failed to light makes it too short.
        auto on = togglesOn();
        on.sort (false);
        expected.sort (false);
        EXPECT_EQ (on, expected);
    }
}
