/*
 * Tests the small chooser for preview sound and auto-cycle ranges against a target that records
 * what it is told. The chooser reads its state from the target when it opens or loads, and a click
 * or combo box change goes back through the target's setters. Editor builds the surroundings: a
 * faked host, a main component in a given run mode, and a side bar with the button that opens the
 * chooser. The tests cover the stored values, which columns are enabled per host and run mode, and
 * the rules for placing, closing and reopening.
 */
#include "platform/HostEnvironment.h"
#include "support/CentreClick.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/PreviewAutoCycleChooser.h"

#include <gtest/gtest.h>

namespace
{
    using HostType = HostEnvironment::HostType;

    /** The side bar's values and the settings keys written, as the chooser leaves them. */
    struct RecordingTarget : PreviewAutoCycleChooser::Target
    {
        // The setters keep the value here and append a "key=value" line to written, so a test can
        // check both the state and the order of writes.
        PreviewAutoCycleChooser::Values values;
        std::vector<juce::String> written;

        PreviewAutoCycleChooser::Values previewAutoCycleValues() const override { return values; }
        void setPreviewMode (int row) override     { values.previewMode = row; written.push_back ("PreviewMode=" + juce::String (row)); }
        void setAutoCycleMode (int row) override   { values.autoCycleMode = row; written.push_back ("AutoCycleMode=" + juce::String (row)); }

        void setPreviewEditing (bool sound, int row) override
        {
            values.editingSound = sound;
            written.push_back ("PreviewEditingSound=" + juce::String (sound ? 1 : 0));
            // A negative row means that just the sound switch changed: the editing mode stays as
            // it was and no line is written for it.
            if (row >= 0)
            {
                values.previewEditingMode = row;
                written.push_back ("PreviewEditingMode=" + juce::String (row));
            }
        }

        void setPreviewAutoCycleAdd (int first, int second, bool store, bool) override
        {
            // 0 is what a JUCE combo box reports for no selection, so it is replaced by 1, the id
            // of "+/- 1 Note". Without store the values change but nothing is recorded.
            values.addFirst = first == 0 ? 1 : first;
            values.addSecond = second == 0 ? 1 : second;
            if (store)
                written.push_back ("PreviewAutoCycleAdd=" + juce::String (values.addFirst) + "," + juce::String (values.addSecond));
        }
    };

    // Returns the indices of the buttons that are on, so comparing with a one-element vector
    // proves both which row is on and that no other is.
    std::vector<int> onRows (const std::vector<std::unique_ptr<PreviewAutoCycleButton>>& buttons)
    {
        std::vector<int> rows;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->getToggleState())
                rows.push_back (static_cast<int> (i));
        return rows;
    }

    struct Editor
    {
        // The host override is set up in the initialiser list, before the body creates the main
        // component, so the faked host is already in effect during its construction.
        explicit Editor (RunMode mode, HostType host = HostType::UnknownHost)
            : environment (HostEnvironment (host, juce::AudioProcessor::wrapperType_VST3))
        {
            editor = std::make_unique<MainComponent>();
            editor->setRunMode (mode);
            editor->setSize (1000, 600);
            editor->addAndMakeVisible (sideBar);
            sideBar.setBounds (800, 0, 200, 600);
            sideBar.addAndMakeVisible (button);
            button.setBounds (10, 100, 180, 20);
            chooser = std::make_unique<PreviewAutoCycleChooser> (target, editor.get());
        }

        // Members are destroyed in reverse order: the chooser goes before the target and editor it
        // was given, and JUCE is shut down last.
        juce::ScopedJuceInitialiser_GUI juce;
        const HostEnvironment::ScopedOverride environment;
        std::unique_ptr<MainComponent> editor;
        juce::Component sideBar;
        juce::TextButton button { "Set Preview-Sound / Auto-Cycle" };
        RecordingTarget target;
        std::unique_ptr<PreviewAutoCycleChooser> chooser;
    };
}

TEST (PreviewAutoCycleChooser, FreshValuesAndTheRangeChoices)
{
    Editor e (RunMode::standalone);
    auto& chooser = *e.chooser;
    // This is the size before opening; showBelow() later gives the chooser the button's width, as
    // the 180 in the placement test shows.
    EXPECT_EQ (chooser.getWidth(), 200);
    EXPECT_EQ (chooser.getHeight(), 115);

    chooser.showBelow (e.button, e.sideBar);
    ASSERT_TRUE (chooser.isVisible());
    EXPECT_TRUE (e.button.getToggleState());
    EXPECT_EQ (onRows (chooser.previewButtons), std::vector<int> { 1 });
    EXPECT_EQ (onRows (chooser.autoCycleButtons), std::vector<int> { 0 });
    EXPECT_EQ (onRows (chooser.editingButtons), std::vector<int> { 1 });
    EXPECT_EQ (chooser.secondRangeComboBox.getText(), "+/- 0.5 sec.");
    EXPECT_EQ (chooser.firstRangeComboBox.getText(), "+/- 1 Note");
    EXPECT_FALSE (chooser.editingSoundToggle.getToggleState());
    EXPECT_FALSE (chooser.editingButtons[1]->isEnabled()) << "the editing column waits for Editing Sound";
    EXPECT_TRUE (e.target.written.empty()) << "opening writes nothing";

    // Items in menu order: 1 to 5 notes, then 0.25 s to 3 s.
    struct Item { int id; const char* text; };
    // Positive ids are the number of notes, while negative ids step through the times: -1 is 0.25
    // s, -2 is 0.5 s, -5 is 3 s.
    const Item items[] = { { 1, "+/- 1 Note" }, { 2, "+/- 2 Notes" }, { 5, "+/- 5 Notes" }, { -1, "+/- 0.25 sec." },
                           { -2, "+/- 0.5 sec." }, { -3, "+/- 1 sec." }, { -5, "+/- 3 sec." } };
    for (const auto& item : items)
        EXPECT_EQ (chooser.firstRangeComboBox.getItemText (chooser.firstRangeComboBox.indexOfItemId (item.id)), item.text);
    EXPECT_EQ (chooser.firstRangeComboBox.getNumItems(), 10);

    // Both ranges are written together, so changing the first to -5 also stores the second's
    // unchanged -2.
    chooser.firstRangeComboBox.setSelectedId (-5, juce::sendNotificationSync);
    ASSERT_FALSE (e.target.written.empty());
    EXPECT_EQ (e.target.written.back(), "PreviewAutoCycleAdd=-5,-2");

    click (*chooser.previewButtons[4]);
    EXPECT_EQ (e.target.values.previewMode, 4);
    EXPECT_EQ (e.target.written.back(), "PreviewMode=4");
    click (*chooser.autoCycleButtons[3]);
    EXPECT_EQ (e.target.written.back(), "AutoCycleMode=3");
    EXPECT_EQ (onRows (chooser.autoCycleButtons), std::vector<int> { 3 }) << "one row per column";

    // Switching the sound on enables the editing column, which was disabled on opening; the row
    // click after it depends on this.
    click (chooser.editingSoundToggle);
    EXPECT_TRUE (e.target.values.editingSound);
    EXPECT_TRUE (chooser.editingButtons[2]->isEnabled());
    click (*chooser.editingButtons[2]);
    EXPECT_EQ (e.target.values.previewEditingMode, 2);
}

TEST (PreviewAutoCycleChooser, AvailabilityByHostAndRunMode)
{
    struct Case
    {
        const char* what;
        RunMode mode;
        HostType host;
        bool preview, cycle;
        const char* previewTip;
    };

    // Auto-cycle is off in plug-in mode in each case here. Preview is off in GarageBand even under
    // ARA, but in Logic just without ARA.
    const Case cases[] = {
        { "standalone", RunMode::standalone, HostType::UnknownHost, true, true, "Set Preview-Sound Range" },
        { "plug-in without ARA", RunMode::plugin, HostType::SteinbergCubase10, true, false, "Set Preview-Sound Range" },
        { "ARA host", RunMode::ara, HostType::SteinbergCubase10, true, true, "Set Preview-Sound Range" },
        { "GarageBand", RunMode::ara, HostType::AppleGarageBand, false, true, "Not available in GarageBand" },
        { "Logic without ARA", RunMode::plugin, HostType::AppleLogic, false, false, "Not available in Logic Pro without ARA" },
        { "Logic under ARA", RunMode::ara, HostType::AppleLogic, true, true, "Set Preview-Sound Range" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Editor e (c.mode, c.host);
        // With editing sound off, the editing column would be disabled in any host, which would
        // hide the effect of the host being checked.
        e.target.values.editingSound = true;
        auto& chooser = *e.chooser;
        chooser.loadFromTarget();

        EXPECT_EQ (chooser.previewButtons[0]->isEnabled(), c.preview);
        EXPECT_EQ (chooser.previewButtons[0]->getTooltip(), c.previewTip);
        EXPECT_EQ (chooser.editingButtons[0]->isEnabled(), c.preview);
        EXPECT_EQ (chooser.editingSoundToggle.isEnabled(), c.preview);
        EXPECT_EQ (chooser.autoCycleButtons[0]->isEnabled(), c.cycle);
        EXPECT_EQ (chooser.autoCycleButtons[0]->getTooltip(),
                   c.cycle ? "Set Auto-Cycle Range" : "Auto-Cycle not available without ARA");
        EXPECT_EQ (chooser.autoCycleIcon.getTooltip(), c.cycle ? "Auto-Cycle (Shortcut: A)" : "Auto-Cycle (Not available without ARA)");
        // The icon wraps the reason in its own text, giving for example "Preview Sound (Not
        // available in GarageBand)".
        EXPECT_EQ (chooser.previewIcon.getTooltip(),
                   c.preview ? juce::String ("Preview Sound (Shortcut: S)") : "Preview Sound (" + juce::String (c.previewTip) + ")");

        if (! c.preview)
        {
            EXPECT_EQ (chooser.previewButtons[0]->getComponentID(), "alwaysToolTip") << "shown even with tooltips off";
        }
        if (! c.cycle)
        {
            EXPECT_EQ (chooser.autoCycleButtons[0]->getComponentID(), "alwaysToolTip");
        }
    }
}

TEST (PreviewAutoCycleChooser, OpensAboveTheBottomClosesOnEscapeOrAPressAndGuardsTheReopen)
{
    Editor e (RunMode::standalone);
    auto& chooser = *e.chooser;
    juce::int64 now = 1000000;
    // The chooser reads the time from this variable by reference, so the test moves the clock by
    // adding to now and needs no real waiting.
    chooser.clock = [&now] { return now; };

    // Room below the button: right under it.
    chooser.showBelow (e.button, e.sideBar);
    // The button's top of 100 plus its height of 20 puts the chooser at y = 120, with the button's
    // x and width.
    EXPECT_EQ (chooser.getBounds(), juce::Rectangle<int> (10, 120, 180, 115));

    EXPECT_TRUE (chooser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (chooser.isVisible());
    // Closing also takes the chooser out of its parent and turns the button off, leaving both as
    // before opening.
    EXPECT_EQ (chooser.getParentComponent(), nullptr);
    EXPECT_FALSE (e.button.getToggleState());
    // Other keys return false, which tells JUCE that the key was not used here and may be passed
    // on.
    EXPECT_FALSE (chooser.keyPressed (juce::KeyPress ('a')));

    // The click on the button that closed it must not reopen it at once.
    e.button.setBounds (10, 520, 180, 20);
    // The clock has not moved since Escape closed the chooser, so this call falls inside the guard
    // time.
    chooser.showBelow (e.button, e.sideBar);
    EXPECT_FALSE (chooser.isVisible()) << "within 300 ms of closing";
    // The limit itself still counts as too soon: exactly reopenGuardMs after closing is refused,
    // and one millisecond more opens it.
    now += PreviewAutoCycleChooser::reopenGuardMs;
    chooser.showBelow (e.button, e.sideBar);
    EXPECT_FALSE (chooser.isVisible()) << "300 ms after closing";

    now += 1;
    chooser.showBelow (e.button, e.sideBar);
    ASSERT_TRUE (chooser.isVisible());
    // space = 600 - 540 - 20 = 40, so the chooser moves up by 115 - 40 and ends 20 px above the bottom.
    EXPECT_EQ (chooser.getY(), 540 - 75);
    // 465 plus the height of 115 is 580, which is the side bar's 600 less the 20 pixel margin.
    EXPECT_EQ (e.sideBar.getY() + chooser.getBottom(), 600 - 20);

    // A press on its own child keeps it, a press elsewhere in the editor closes it.
    chooser.mouseDown (mouseEvent (*chooser.previewButtons[2]));
    EXPECT_TRUE (chooser.isVisible());
    // This component has no parent, so it belongs neither to the chooser nor to the editor.
    juce::Component outside;
    chooser.mouseDown (mouseEvent (outside));
    EXPECT_TRUE (chooser.isVisible()) << "a press in another window (a combo box menu) keeps it";
    chooser.mouseDown (mouseEvent (*e.editor));
    EXPECT_FALSE (chooser.isVisible());
}
