/*
 * Drives the side bar inside real editors and checks where each choice ends up: in the controls,
 * the track panel, the stored settings, the session's model or its render parameters. Several
 * tests count change broadcasts to show that loading a value, or hearing of it from another
 * editor, does not write it again. Others feed typed or stored text and out-of-range numbers
 * through the side bar and compare what it makes of them. Settings are written before an editor is
 * made where loading is tested, and queued messages are dispatched before broadcasts are counted.
 */
#include "SideBarFixture.h"
#include "SideBarPopups.h"
#include "support/ComponentLookup.h"

#include "model/ProjectIdentifier.h"
#include "persistence/ProjectProperties.h"
#include "ui/editor/AboutPanel.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/sidepanels/ScaleMenuItem.h"
#include "ui/trackpanel/TrackPanel.h"

class SideBarOptions : public SideBarFixture {};

TEST_F (SideBarOptions, FreshSettingsGiveTheConstructionValuesAndLoadingWritesNothing)
{
    auto editor = makeEditor (RunMode::plugin);
    const auto& bar = *editor->getSideBar();

    EXPECT_TRUE (child<juce::ToggleButton> (bar, "showTooltipsToggle").getToggleState());
    EXPECT_TRUE (control<juce::ToggleButton> (bar, "showTrackNameToggle").getToggleState());
    // The toggles that start off are gathered by pointer so one loop can check them, and a failure
    // prints the button's text.
    for (const auto* off : { &control<juce::ToggleButton> (bar, "keyboardFocusToggle"), &child<juce::ToggleButton> (bar, "showScaleColorsToggle"), &child<juce::ToggleButton> (bar, "sibilantsEditingToggle"),
                             &child<juce::ToggleButton> (bar, "showFormantsToggle"), &child<juce::ToggleButton> (bar, "followCursorToggle"), &control<juce::ToggleButton> (bar, "scrollToDawSelectionToggle"),
                             &control<juce::ToggleButton> (bar, "followDawZoomToggle"), &child<juce::ToggleButton> (bar, "snapCycleToggle"), &child<juce::ToggleButton> (bar, "showPitchLinesToggle"),
                             &child<juce::ToggleButton> (bar, "snapToSemitonesToggle") })
        EXPECT_FALSE (off->getToggleState()) << off->getButtonText();
    EXPECT_EQ (child<juce::Slider> (bar, "brightnessSlider").getValue(), 0.0);
    // The two added numbers start as the unequal pair (1, -2), which differs from the (1, 1) that
    // stored zeros lead to in the next test.
    EXPECT_EQ (bar.previewAutoCycleValues().addFirst, 1);
    EXPECT_EQ (bar.previewAutoCycleValues().addSecond, -2);
    EXPECT_EQ (bar.previewAutoCycleValues().previewMode, 1);
    EXPECT_EQ (bar.previewAutoCycleValues().autoCycleMode, 0);
    EXPECT_EQ (bar.previewAutoCycleValues().previewEditingMode, 1);
    EXPECT_EQ (bar.doubleClickSnapChoice(), 1);
    // Reading defaults must not store them: the settings stay empty after an editor was built, and
    // a failure prints the keys that were written.
    EXPECT_EQ (settings().getAllProperties().size(), 0) << settings().getAllProperties().getDescription();
}

TEST_F (SideBarOptions, StoredOptionsLoadIntoControlsAndPanelWithoutWritingBack)
{
    struct Stored { const char* key; juce::var value; };
    // Most values differ from those a fresh side bar shows, so a key that is not loaded is
    // noticed. Three are deliberately unusable as they stand: the modes 99 and -1, and a pair of
    // zeros, one of them in quotes.
    const Stored stored[] = {
        { "ShowTooltips", false }, { "MouseEnterKeyboardFocus", true }, { "SibilantsEditingMode", true },
        { "ShowFormants", true }, { "ScrollCursor", true }, { "ShowTrackName", false }, { "SnapCycle", true },
        { "ShowPitchLines", true }, { "SnapToSemitones", true }, { "PreviewMode", 3 }, { "AutoCycleMode", 99 },
        { "PreviewEditingMode", -1 }, { "PreviewAutoCycleAdd", "\"0\",0" }, { "GuiBrightness", 20.0 },
    };
    for (const auto& s : stored)
        settings().setValue (s.key, s.value);

    // Created after the values are stored and before the editor, so it counts only what loading
    // writes.
    ChangeCounter broadcasts (settings());
    auto editor = makeEditor (RunMode::plugin);
    const auto& bar = *editor->getSideBar();
    const auto& panel = *editor->getTrackPanel();

    EXPECT_FALSE (child<juce::ToggleButton> (bar, "showTooltipsToggle").getToggleState());
    EXPECT_TRUE (control<juce::ToggleButton> (bar, "keyboardFocusToggle").getToggleState());
    // Some options are read from the panel and not from their toggle, which proves that loading
    // also passes the value on.
    EXPECT_TRUE (panel.editsSibilantsByDefault());
    EXPECT_TRUE (panel.showsFormants());
    EXPECT_TRUE (panel.followsCursor());
    EXPECT_FALSE (control<juce::ToggleButton> (bar, "showTrackNameToggle").getToggleState());
    EXPECT_TRUE (panel.snapsCycle());
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "showPitchLinesToggle").getToggleState());
    EXPECT_TRUE (panel.snapsToSemitones());
    EXPECT_EQ (bar.previewAutoCycleValues().previewMode, 3);
    EXPECT_EQ (bar.previewAutoCycleValues().autoCycleMode, 0) << "a row outside 0..4 reads as the default";
    // The stored -1 is refused and the mode reads as 1, the same as with fresh settings.
    EXPECT_EQ (bar.previewAutoCycleValues().previewEditingMode, 1);
    EXPECT_EQ (bar.previewAutoCycleValues().addFirst, 1) << "two zeros load as (1, 1)";
    EXPECT_EQ (bar.previewAutoCycleValues().addSecond, 1);
    EXPECT_EQ (child<juce::Slider> (bar, "brightnessSlider").getValue(), 20.0);

    // Broadcasts arrive through the message queue, so a count taken before this would be zero even
    // if loading had written something.
    dispatchPending();
    EXPECT_EQ (broadcasts.count, 0) << "loading wrote a key";

    // A single number changes nothing.
    settings().setValue ("PreviewAutoCycleAdd", "4");
    dispatchPending();
    // The pair stays at the loaded (1, 1): a lone 4 neither replaces the first number nor brings
    // back the initial (1, -2).
    EXPECT_EQ (bar.previewAutoCycleValues().addFirst, 1);
    EXPECT_EQ (bar.previewAutoCycleValues().addSecond, 1);
}

TEST_F (SideBarOptions, AnOptionChangedInOneEditorReachesTheOtherWithOneBroadcast)
{
    auto first = makeEditor (RunMode::plugin);
    auto second = makeEditor (RunMode::plugin);
    // Attached once both editors exist, so their construction is not counted.
    ChangeCounter broadcasts (settings());

    // The command is performed on the first side bar directly, without a command manager in
    // between.
    juce::ApplicationCommandTarget::InvocationInfo info (SideBar::showFormantsCommand);
    first->getSideBar()->perform (info);
    // The first round delivers the change to both editors. The second would deliver a change that
    // one of them wrote in answer, which the count below would then show.
    dispatchPending();
    dispatchPending();

    EXPECT_TRUE (settings().getBoolValue ("ShowFormants"));
    EXPECT_TRUE (child<juce::ToggleButton> (*second->getSideBar(), "showFormantsToggle").getToggleState());
    EXPECT_TRUE (second->getTrackPanel()->showsFormants());
    EXPECT_EQ (broadcasts.count, 1) << "the side bars answered each other";

    // The tick is asked of the second side bar, so its command state must follow a change it did
    // not make itself.
    juce::ApplicationCommandInfo tick (SideBar::showFormantsCommand);
    second->getSideBar()->getCommandInfo (SideBar::showFormantsCommand, tick);
    EXPECT_TRUE ((tick.flags & juce::ApplicationCommandInfo::isTicked) != 0);
}

TEST_F (SideBarOptions, CommandListOrderAndEnabledStates)
{
    for (const auto mode : { RunMode::standalone, RunMode::plugin })
    {
        auto editor = makeEditor (mode);
        auto& bar = *editor->getSideBar();
        juce::Array<juce::CommandID> ids;
        bar.getAllCommands (ids);
        // The comparison depends on order, and 27 comes before 26 here. Sorting the list by number
        // would fail the test.
        juce::Array<juce::CommandID> expected { 22, 23, 24, 25, 27, 26, 28, 29, 30 };
        if (mode != RunMode::standalone)
            expected.add (31);
        EXPECT_EQ (ids, expected);
        // The side bar ends the command chain, so a command it does not handle is not passed on
        // from here.
        EXPECT_EQ (bar.getNextCommandTarget(), nullptr);
    }

    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    // Each call fills a new info object, so the flags reflect the side bar at that moment and the
    // helpers can be used again after its state changes.
    const auto infoOf = [&bar] (int id)
    {
        juce::ApplicationCommandInfo info (id);
        bar.getCommandInfo (id, info);
        return info;
    };
    const auto disabled = [&] (int id) { return (infoOf (id).flags & juce::ApplicationCommandInfo::isDisabled) != 0; };

    EXPECT_EQ (infoOf (22).shortName, "Show Time");
    EXPECT_EQ (infoOf (24).shortName, "Show Chromatic Scale");
    EXPECT_EQ (infoOf (30).categoryName, "View");
    EXPECT_TRUE (disabled (26)) << "Show Scale Colors waits for a scale";
    EXPECT_TRUE (disabled (30)) << "Show Midi Reference waits for a reference";
    EXPECT_FALSE (disabled (27));

    juce::ApplicationCommandTarget::InvocationInfo showScale (SideBar::showScaleCommand);
    EXPECT_TRUE (bar.perform (showScale));
    // Scale and chromatic exclude each other, so performing one command turns the other toggle
    // off.
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "scaleToggle").getToggleState());
    EXPECT_FALSE (child<juce::ToggleButton> (bar, "chromaticToggle").getToggleState());
    // The scale toggle being on is enough to enable 26; this test picks no key note or scale type.
    EXPECT_FALSE (disabled (26));

    editor->showAboutPanel();
    ASSERT_TRUE (editor->isModalPanelShown());
    // While a modal panel is shown, commands that are otherwise usable are disabled. That covers
    // 27, found enabled above, and also 99, which is not in the command list.
    for (const int id : { 22, 27, 31, 99 })
        EXPECT_TRUE (disabled (id)) << id;
    editor->closeModalPanel (editor->getAboutPanel());

    // A radio command whose toggle is on changes nothing; a flip command stores its key.
    const auto refreshes = editor->getCommandStatusChangeCount();
    EXPECT_TRUE (bar.perform (showScale));
    // The scale toggle is already on from the earlier call, so performing the command again must
    // not trigger another status refresh.
    EXPECT_EQ (editor->getCommandStatusChangeCount(), refreshes);
    juce::ApplicationCommandTarget::InvocationInfo pitchLines (SideBar::showPitchLinesCommand);
    bar.perform (pitchLines);
    EXPECT_TRUE (settings().getBoolValue ("ShowPitchLines"));
    juce::ApplicationCommandTarget::InvocationInfo unknown (500);
    // An ID outside the list still returns true, so callers cannot use the result to learn whether
    // a command is known.
    EXPECT_TRUE (bar.perform (unknown));
}

//==============================================================================
TEST_F (SideBarOptions, TypedTimeSignatureTempoAndReferenceAreNormalised)
{
    // Both parts are held to 1..64, and the lower one lands on a power of two: 5 becomes 4, while
    // 3 and 12, halfway between two powers, go up to 4 and 16. Text without a slash is taken as
    // the lower part, so "4" gives 1/4, and anything after a second slash is ignored.
    const std::pair<const char*, const char*> signatures[] = {
        { "3/5", "3/4" }, { "7/12", "7/16" }, { "6/8", "6/8" }, { "12/8", "12/8" }, { "4", "1/4" }, { "/8", "1/8" },
        { "0/0", "1/1" }, { "", "1/1" }, { "65/128", "64/64" }, { "99999999999999999999/3", "64/4" },
        { "3/4/2", "3/4" },
    };
    for (const auto& [typed, shown] : signatures)
    {
        const auto [n, d] = SideBar::normaliseTimeSignature (typed);
        EXPECT_EQ (juce::String (n) + "/" + juce::String (d), shown) << typed;
    }

    // Values that are too small fall back to 120 and are not raised to a minimum, while large ones
    // stop at 999.99, even with more digits than an integer could hold. A second point ends the
    // number, so "1.2.3" reads as 1.2.
    const std::pair<const char*, double> tempos[] = {
        { "95.5", 95.5 }, { "0", 120.0 }, { "0.05", 120.0 }, { "", 120.0 }, { "1.2.3", 1.2 }, { "5000", 999.99 },
        { "9999999999999999999999999999999999999999999999999999", 999.99 },
    };
    for (const auto& [typed, tempo] : tempos)
        EXPECT_DOUBLE_EQ (SideBar::normaliseTempo (typed), tempo) << typed;

    // The result is held to 400..500, and empty text gives the lower end. Other characters are
    // dropped before reading, so "4x4x0" becomes 440.
    const std::pair<const char*, float> references[] = { { "399", 400.0f }, { "501", 500.0f }, { "", 400.0f },
                                                         { "432", 432.0f }, { "4x4x0", 440.0f } };
    for (const auto& [typed, hz] : references)
        EXPECT_EQ (SideBar::normaliseReferenceFrequency (typed), hz) << typed;
}

TEST_F (SideBarOptions, TempoAndGridReachThePanelAndTheDocument)
{
    auto editor = makeEditor (RunMode::standalone);
    auto& bar = *editor->getSideBar();
    auto& panel = *editor->getTrackPanel();

    // Synchronous notifications run the handlers before each call returns, so the checks below
    // need no dispatch. The entries are raw on purpose, to pass through the same normalising as
    // typed text.
    child<juce::ToggleButton> (bar, "timeToggle").setToggleState (true, juce::sendNotificationSync);
    child<juce::Label> (bar, "beatValueLabel").setText ("7/12", juce::sendNotificationSync);
    child<juce::Label> (bar, "tempoValueLabel").setText ("95.5", juce::sendNotificationSync);
    child<juce::ComboBox> (bar, "gridComboBox").setSelectedId (4, juce::sendNotificationSync);

    // The labels are rewritten with the accepted values: 7/12 turns into 7/16, and the tempo gains
    // two fixed decimals.
    EXPECT_EQ (child<juce::Label> (bar, "beatValueLabel").getText(), "7/16");
    EXPECT_EQ (child<juce::Label> (bar, "tempoValueLabel").getText(), "95.50");
    // Turning on the time toggle leaves the beat display off, yet signature, grid and tempo still
    // reach the panel and are ready for when beats are shown.
    EXPECT_FALSE (panel.getBeatGridSettings().showBeats);
    EXPECT_EQ (panel.getBeatGridSettings().beatsPerBar, 7);
    EXPECT_EQ (panel.getBeatGridSettings().beatUnit, 16);
    EXPECT_EQ (panel.getBeatGridSettings().gridDivision, 4);
    EXPECT_EQ (panel.getBeatGridSettings().tempo, 95.5);
    // The tempo has two holders, the panel's grid settings and the session's model, and both must
    // take the new value.
    EXPECT_EQ (editor->getSession().model.getTempo(), 95.5);
    EXPECT_FALSE (panel.getBeatGridSettings().useHostTempo) << "the standalone program never follows a host";
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "snapCycleToggle").isEnabled());

    child<juce::Label> (bar, "referenceValueLabel").setText ("432", juce::sendNotificationSync);
    EXPECT_EQ (editor->getSession().model.getReferenceFrequency(), 432.0f);
    child<juce::Label> (bar, "referenceValueLabel").setText ("399", juce::sendNotificationSync);
    // 399 lies below the range, so the label shows the limit and not what was entered.
    EXPECT_EQ (child<juce::Label> (bar, "referenceValueLabel").getText(), "400");
}

TEST_F (SideBarOptions, PlugInFollowsTheHostWhileAskedAndKeepsItsValuesAfterwards)
{
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    auto& panel = *editor->getTrackPanel();

    // Here the toggle is disabled, unlike in the standalone editor of the previous test, and its
    // tooltip has to carry the reason.
    EXPECT_FALSE (child<juce::ToggleButton> (bar, "snapCycleToggle").isEnabled());
    EXPECT_EQ (child<juce::ToggleButton> (bar, "snapCycleToggle").getTooltip(), "Cycle control not available without ARA");
    EXPECT_EQ (child<juce::ToggleButton> (bar, "snapCycleToggle").getComponentID(), "alwaysToolTip");

    bar.setHostTempo (96.0, 3, 4);
    EXPECT_EQ (child<juce::Label> (bar, "tempoValueLabel").getText(), "96.00");
    EXPECT_EQ (child<juce::Label> (bar, "beatValueLabel").getText(), "3/4");
    EXPECT_TRUE (panel.getBeatGridSettings().useHostTempo);
    // While the host rules, the controls for signature and tempo are locked, since anything typed
    // there would compete with the next host update.
    for (const auto* c : std::initializer_list<const juce::Component*> { &child<juce::Label> (bar, "beatLabel"), &child<juce::Label> (bar, "beatValueLabel"),
                                                                         &child<VoicePitchSelectButton> (bar, "beatMenuButton"), &child<juce::Label> (bar, "tempoValueLabel"),
                                                                         &child<juce::Label> (bar, "tempoLabel") })
        EXPECT_FALSE (c->isEnabled());

    // A host's extreme values are clamped like typed ones.
    bar.setHostTempo (1.0e9, 1000, 1000);
    EXPECT_EQ (child<juce::Label> (bar, "tempoValueLabel").getText(), "999.99");
    EXPECT_EQ (child<juce::Label> (bar, "beatValueLabel").getText(), "64/64");

    // Puts ordinary host values back first. Otherwise the values kept when the toggle goes off
    // would be the clamped 999.99 and 64/64.
    bar.setHostTempo (96.0, 3, 4);
    control<juce::ToggleButton> (bar, "useDawTempoToggle").setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (child<juce::Label> (bar, "tempoValueLabel").isEnabled());
    // The last host tempo stays as the starting point for editing; nothing jumps back to an
    // earlier or default value.
    EXPECT_EQ (child<juce::Label> (bar, "tempoValueLabel").getText(), "96.00");
    EXPECT_FALSE (panel.getBeatGridSettings().useHostTempo);
    bar.setHostTempo (140.0, 4, 4);
    EXPECT_EQ (panel.getBeatGridSettings().tempo, 96.0) << "the typed values rule once the toggle is off";
}

TEST_F (SideBarOptions, TwoEditorsOfOneProjectShareTempoWithoutWritingTwice)
{
    // Its address serves as the key that joins the editors. Being declared first, it is destroyed
    // after both of them.
    const ProjectIdentifier project;
    auto first = makeEditor (RunMode::plugin);
    auto second = makeEditor (RunMode::plugin);
    // The key is set before joinProject, which receives no key as an argument.
    for (auto* e : { first.get(), second.get() })
    {
        e->getSession().ownerKey = &project;
        e->getSideBar()->joinProject (false);
    }

    auto* properties = projectPropertiesFor (&project);
    // Stops the test before the pointer is dereferenced for the counter.
    ASSERT_NE (properties, nullptr);
    ChangeCounter broadcasts (*properties);

    // A typed tempo only rules while the host is not followed, so the toggle goes off before 88 is
    // entered.
    control<juce::ToggleButton> (*first->getSideBar(), "useDawTempoToggle").setToggleState (false, juce::sendNotificationSync);
    dispatchPending();
    // Taken as a baseline, so only the broadcasts caused by the tempo entry are compared below.
    const auto afterToggle = broadcasts.count;
    child<juce::Label> (*first->getSideBar(), "tempoValueLabel").setText ("88", juce::sendNotificationSync);
    // Dispatched twice so that a write made by the second editor on receiving the tempo would
    // still be counted.
    dispatchPending();
    dispatchPending();

    EXPECT_EQ (child<juce::Label> (*second->getSideBar(), "tempoValueLabel").getText(), "88.00");
    EXPECT_FALSE (control<juce::ToggleButton> (*second->getSideBar(), "useDawTempoToggle").getToggleState());
    EXPECT_EQ (second->getTrackPanel()->getBeatGridSettings().tempo, 88.0);
    EXPECT_EQ (broadcasts.count - afterToggle, 1) << "the second editor wrote the value back";

    first.reset();   // its side bar leaves the project; the other one still writes
    child<juce::Label> (*second->getSideBar(), "referenceValueLabel").setText ("445", juce::sendNotificationSync);
    // The property set is used after the first editor is gone, so it has to live on while another
    // side bar is still joined. The value is held as plain text.
    EXPECT_EQ (properties->getValue ("RefFreq"), "445");
}

//==============================================================================
TEST_F (SideBarOptions, ScaleChoiceSwitchesToScaleAndPreviewsRestoreTheChoice)
{
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    auto& panel = *editor->getTrackPanel();
    // A factor under one half is taken to mean that the row belongs to the shown scale.
    const auto noteRow = [&panel] (int note) { return panel.scaleColourFactor (static_cast<float> (note)) < 0.5f; };

    child<ScaleComboBox> (bar, "scaleNoteComboBox").setSelectedId (1, juce::dontSendNotification);
    // Passing an ID to menuResult acts as a pick from the menu without opening one. ID 1 is the
    // "-" entry.
    child<ScaleComboBox> (bar, "scaleNoteComboBox").menuResult (1);
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "chromaticToggle").getToggleState()) << "\"-\" does not switch";

    child<ScaleComboBox> (bar, "scaleTypeComboBox").menuResult (2);   // the first scale of the table
    child<ScaleComboBox> (bar, "scaleNoteComboBox").menuResult (2);   // C
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "scaleToggle").getToggleState());
    // Menu IDs are two above the table index because "-" takes ID 1: ID 2 gives index 0 for both
    // the note C and the first scale.
    EXPECT_EQ (bar.selectedScale(), std::make_pair (0, 0));
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "showScaleColorsToggle").isEnabled());
    EXPECT_TRUE (noteRow (62)) << "D is in C major";
    EXPECT_FALSE (noteRow (61));

    // Hovering D in the key-note menu shows D major; leaving it shows C major again.
    ScaleMenuItem d (bar, 4, "D", true);
    // Highlighting stands for hovering. The item's ID 4 means key note 2, D, which is combined
    // with the scale type already chosen. Note 61 is 11 semitones above a D, the seventh degree of
    // D major, so its row changes.
    d.setHighlighted (true);
    EXPECT_TRUE (noteRow (61)) << "C# is in D major";
    d.setHighlighted (false);
    EXPECT_FALSE (noteRow (61));

    // The "-" item previews no scale.
    ScaleMenuItem none (bar, 1, "-", false);
    none.setHighlighted (true);
    // D was in the chosen scale a moment before, so a marked row here would mean that the old
    // scale was still showing.
    EXPECT_FALSE (noteRow (62));
    none.setHighlighted (false);
    // Restoring must work from an empty preview as well, which requires the choice to be kept
    // apart from what is displayed.
    EXPECT_TRUE (noteRow (62));

    // Chromatic: no scale, and the colours toggle waits for a scale with its reason.
    child<juce::ToggleButton> (bar, "chromaticToggle").setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (noteRow (62));
    EXPECT_FALSE (child<juce::ToggleButton> (bar, "showScaleColorsToggle").isEnabled());
    EXPECT_EQ (child<juce::ToggleButton> (bar, "showScaleColorsToggle").getTooltip(), "Set Scale to Enable");
    EXPECT_EQ (bar.selectedScale(), std::make_pair (0, 0)) << "the choice ignores the toggle";

    // Stored or detected numbers outside the tables choose nothing.
    bar.setScale (12, 99, false);
    // 12 is one past the last key note, since notes run from 0 to 11. Both halves are reset, so no
    // valid half of an earlier choice survives.
    EXPECT_EQ (bar.selectedScale(), std::make_pair (-1, -1));
}

TEST_F (SideBarOptions, DetectedScaleIsAppliedFromTheChooser)
{
    auto editor = makeEditor (RunMode::plugin);
    editor->setSize (1000, 900);
    auto& bar = *editor->getSideBar();

    EXPECT_FALSE (child<juce::TextButton> (bar, "showDetectedScalesButton").isEnabled());
    // Each entry gives key note, scale type and rating. The button has nothing to open until a
    // list arrives.
    bar.setDetectedScales ({ { 9, 1, 0.873f }, { 0, 0, 0.5f } });
    EXPECT_TRUE (child<juce::TextButton> (bar, "showDetectedScalesButton").isEnabled());

    openDetectedScalesChooser (bar);
    auto& list = bar.detectedScalesPopup().list;
    ASSERT_EQ (bar.detectedScalesPopup().getParentComponent(), &bar);
    // Two entries of 18 pixels each plus 10 more make 46, so the popup's height follows the number
    // of detected scales.
    EXPECT_EQ (list.getHeight(), 2 * 18 + 10);
    // The rating 0.873 is shown as a percentage with one decimal. Note 9 counted from C is A,
    // which begins the row's name.
    EXPECT_EQ (list.rowRatings[0], "87.3 %");
    EXPECT_TRUE (list.rowNames[0].startsWith ("A - "));

    // With no row highlighted yet, the first press lands on row 0 and does not skip to row 1.
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (list.highlightedRow, 0);
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // Accepting a row closes the popup by removing it from its parent, applies the pair and
    // switches to scale mode. The button's toggle state has to be cleared as well, or it would
    // look open.
    EXPECT_EQ (bar.detectedScalesPopup().getParentComponent(), nullptr);
    EXPECT_EQ (bar.selectedScale(), std::make_pair (9, 1));
    EXPECT_TRUE (child<juce::ToggleButton> (bar, "scaleToggle").getToggleState());
    EXPECT_FALSE (child<juce::TextButton> (bar, "showDetectedScalesButton").getToggleState());

    // Reopening at once is blocked: the click that closed it must not open it again.
    bar.showDetectedScalesChooser();
    EXPECT_EQ (bar.detectedScalesPopup().getParentComponent(), nullptr);
}

//==============================================================================
TEST_F (SideBarOptions, SliderTexts)
{
    // The side letter stands before the number on the left and after it on the right, and the
    // centre has none.
    const std::pair<double, const char*> pans[] = { { -100.0, "L 100" }, { -35.0, "L 35" }, { 0.0, "0" }, { 20.0, "20 R" },
                                                    { 100.0, "100 R" } };
    for (const auto& [value, text] : pans)
        EXPECT_EQ (SideBar::panTextFromValue (value), text);

    auto editor = makeEditor (RunMode::plugin);
    auto& brightness = child<juce::Slider> (*editor->getSideBar(), "brightnessSlider");
    // Positive values carry an explicit plus sign, while zero has no sign.
    const std::pair<double, const char*> shown[] = { { -50.0, "-50 %" }, { 0.0, "0 %" }, { 10.0, "+10 %" }, { 50.0, "+50 %" } };
    for (const auto& [value, text] : shown)
        EXPECT_EQ (brightness.getTextFromValue (value), text);
    // The slider itself must use the same wording as the static function tested above.
    EXPECT_EQ (child<juce::Slider> (*editor->getSideBar(), "mainPanSlider").getTextFromValue (-100.0), "L 100");
}

TEST_F (SideBarOptions, BrightnessSliderStoresTheKeyAndSetsTheFactor)
{
    {
        auto editor = makeEditor (RunMode::plugin);
        child<juce::Slider> (*editor->getSideBar(), "brightnessSlider").setValue (-50.0, juce::sendNotificationSync);
        // The scope destroys this editor before the manager is created, so this part runs with no
        // manager and the key must be written all the same.
        EXPECT_EQ (settings().getDoubleValue ("GuiBrightness"), -50.0) << "stored without a manager";
    }

    BrightnessManager::createInstance();
    {
        auto editor = makeEditor (RunMode::plugin);
        // The stored -50 percent becomes 1 - 0.5 = 0.5, applied while the side bar is built and
        // before the slider is touched.
        EXPECT_FLOAT_EQ (BrightnessManager::getInstance()->getBrightness(), 0.5f) << "a new side bar takes the stored value";
        child<juce::Slider> (*editor->getSideBar(), "brightnessSlider").setValue (50.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (BrightnessManager::getInstance()->getBrightness(), 1.5f);
        // The colour factor is not the brightness itself: at a brightness of 1.5 it is 1.75.
        EXPECT_FLOAT_EQ (BrightnessManager::colourFactor(), 1.75f);
    }
    // Runs after the inner scope has destroyed the editor, so no side bar outlives the manager,
    // and later tests start without one.
    BrightnessManager::deleteInstance();
}

TEST_F (SideBarOptions, DragEndsRecordTheStepFromTheValueTheDragStartedAt)
{
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    auto& history = editor->getSession().model;
    // Held by reference, so the checks below see the current values after each entry.
    const auto& parameters = editor->getSession().renderParameters;

    typeIntoSlider (child<juce::Slider> (bar, "mainPitchSlider"), "2.5");
    EXPECT_EQ (parameters.mainVoiceValues().pitchShift, 2.5) << "the renderer's parameters follow at once";
    // Must hold before back() is used, which is undefined on an empty history.
    ASSERT_EQ (history.getHistory().size(), 1u);
    // This refers into the history, so it is read only before the undo below changes that history.
    // Later checks fetch the last entry again.
    const auto& record = history.getHistory().back().records.front();
    EXPECT_EQ (record.kind, EditKind::mainPitchShift);
    // The range fields carry the old and new values of the edit, here 0 and 2.5, which is what an
    // undo needs to go back.
    EXPECT_EQ (record.rangeStart, 0.0f);
    EXPECT_EQ (record.rangeEnd, 2.5f);
    EXPECT_EQ (record.endFrame, -1);

    editor->undo (1);
    EXPECT_EQ (child<juce::Slider> (bar, "mainPitchSlider").getValue(), 0.0) << "the slider follows the undone value";
    EXPECT_EQ (parameters.mainVoiceValues().pitchShift, 0.0);
    typeIntoSlider (child<juce::Slider> (bar, "mainPitchSlider"), "1");
    // Had the side bar kept 2.5 as its starting value through the undo, this would be 2.5, and
    // undoing the new step would restore the wrong pitch.
    EXPECT_EQ (history.getHistory().back().records.front().rangeStart, 0.0f) << "the next drag records from the undone value";

    // Each entry plays at once and records from the value before it.
    typeIntoSlider (child<juce::Slider> (bar, "mainVolumeSlider"), "50");
    EXPECT_EQ (parameters.mainVoiceValues().volume, 50.0);
    typeIntoSlider (child<juce::Slider> (bar, "mainVolumeSlider"), "40");
    const auto& volume = history.getHistory().back().records.front();
    EXPECT_EQ (volume.kind, EditKind::mainVolume);
    // The second entry starts from 50, the result of the first, and not from the value the slider
    // had when the editor opened.
    EXPECT_EQ (volume.rangeStart, 50.0f);
    EXPECT_EQ (volume.rangeEnd, 40.0f);

    // A press and release without moving records too, old and new equal.
    bar.setBounds (0, 0, 240, bar.contentHeight());
    // Counted beforehand because the earlier entries have already filled the history.
    const auto entries = history.getHistory().size();
    clickSliderAt (child<juce::Slider> (bar, "mainPanSlider"), 0.0);
    EXPECT_EQ (history.getHistory().size(), entries + 1);
    const auto& pan = history.getHistory().back().records.front();
    EXPECT_EQ (pan.kind, EditKind::mainPan);
    // Only equality is checked, so the test does not depend on the exact pan value under the
    // click.
    EXPECT_EQ (pan.rangeStart, pan.rangeEnd);
}

TEST_F (SideBarOptions, TheMainSlidersShowTheRenderParametersWhoeverSetsThem)
{
    auto editor = makeEditor (RunMode::plugin);
    auto& bar = *editor->getSideBar();
    auto& parameters = editor->getSession().renderParameters;
    using Values = RenderParameters::MainVoiceValues;

    // One row of the table: a setter, the slider that should follow it, the field that holds the
    // result, the value passed in and the value expected. The member pointers let one loop cover
    // four different parameters.
    struct Case
    {
        const char* what;
        void (RenderParameters::*set) (double);
        juce::Slider& slider;
        double Values::*held;
        double value, shown;
    };
    // Values are rounded to the slider's step and held to its range: 1.23 becomes 1.2, 64.4
    // becomes 64, and 30 stops at 12. Order matters, because the last pitch and pan rows leave the
    // values that the second side bar is checked against.
    const Case cases[] = {
        { "pitch", &RenderParameters::setMainPitchShift, child<juce::Slider> (bar, "mainPitchSlider"), &Values::pitchShift, 1.23, 1.2 },
        { "pitch beyond the range", &RenderParameters::setMainPitchShift, child<juce::Slider> (bar, "mainPitchSlider"), &Values::pitchShift, 30.0, 12.0 },
        { "formants", &RenderParameters::setMainFormantShift, child<juce::Slider> (bar, "mainFormantsSlider"), &Values::formantShift, -2.36, -2.4 },
        { "volume", &RenderParameters::setMainVolume, child<juce::Slider> (bar, "mainVolumeSlider"), &Values::volume, 64.4, 64.0 },
        { "volume below the range", &RenderParameters::setMainVolume, child<juce::Slider> (bar, "mainVolumeSlider"), &Values::volume, -5.0, 0.0 },
        { "pan", &RenderParameters::setMainPan, child<juce::Slider> (bar, "mainPanSlider"), &Values::pan, -40.0, -40.0 },
    };
    for (const auto& c : cases)
    {
        (parameters.*c.set) (c.value);
        // The tolerance allows for decimals such as 1.2 that a double cannot hold exactly.
        EXPECT_NEAR (c.slider.getValue(), c.shown, 1.0e-9) << c.what;
        // This comparison is exact: the limited and rounded value must go back into the
        // parameters, or the renderer would play 30 while the slider shows 12.
        EXPECT_EQ (parameters.mainVoiceValues().*c.held, c.slider.getValue()) << c.what << ": the parameters hold what the slider shows";
    }
    // History entries belong to user edits. If setters recorded as well, applying an undo through
    // them could add new steps.
    EXPECT_TRUE (editor->getSession().model.getHistory().empty()) << "setting the parameters records nothing";

    // A new side bar over the same parameters shows their values.
    SideBar other (*editor, parameters, nullptr);
    // It shows 12 and not the 30 passed earlier, since the parameters were brought into range.
    EXPECT_EQ (child<juce::Slider> (other, "mainPitchSlider").getValue(), 12.0);
    EXPECT_EQ (child<juce::Slider> (other, "mainPanSlider").getValue(), -40.0);
}
