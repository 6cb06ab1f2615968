// The side bar's per-user options: loading them from the settings file, the view toggles and the
// View commands.

#include "SideBar.h"

#include "model/SaturatingInt.h"
#include "persistence/GlobalPropertiesFile.h"
#include "persistence/ProjectProperties.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/ShortcutsPanel.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    /** Sets the toggle from the stored value without running its click action; true when it changed. */
    bool loadToggle (juce::PropertiesFile& file, const char* key, juce::ToggleButton& toggle)
    {
        // A key that was never written leaves the toggle at its present state and reports no
        // change.
        if (! file.containsKey (key))
            return false;

        const bool stored = file.getBoolValue (key);
        if (stored == toggle.getToggleState())
            return false;

        // No notification, because the click action could write the key back; the caller applies
        // the effect when this returns true.
        toggle.setToggleState (stored, juce::dontSendNotification);
        return true;
    }

    /** The stored int when it lies in [low, high], else the fallback. */
    int loadChoice (juce::PropertiesFile& file, const char* key, int current, int low, int high, int fallback)
    {
        if (! file.containsKey (key))
            return current;

        // Read as 64 bits so that a huge number fails the range check. Cut to 32 bits first,
        // 4294967298 would pass as 2.
        const auto stored = file.getValue (key).getLargeIntValue();
        return stored >= low && stored <= high ? static_cast<int> (stored) : fallback;
    }

    // Reads the number at the start of a token, quoted or not: "-2" gives -2, 12abc gives 12, and
    // text without leading digits gives 0. The limit of a million either way makes the cast to int
    // lossless.
    int leadingInteger (const juce::String& token)
    {
        const auto text = token.trim().unquoted().trim();
        const auto digits = text.initialSectionContainingOnly ("-0123456789");
        const auto value = digits.getLargeIntValue();
        constexpr juce::int64 largest = 1000000;
        return static_cast<int> (juce::jlimit (-largest, largest, value));
    }
}

// Runs again whenever the settings file broadcasts a change. Toggles and brightness are therefore
// applied only when the stored value differs from the shown one, and nothing here writes to the
// file, which would set off another round.
void SideBar::loadGlobalSettings()
{
    auto* file = liveSettings();
    if (file == nullptr)
        return;

    if (file->containsKey ("GuiBrightness"))
    {
        const auto stored = file->getDoubleValue ("GuiBrightness");
        // Infinity and NaN are ignored, leaving the slider as it is.
        if (std::isfinite (stored) && stored != brightnessSlider.getValue())
        {
            brightnessSlider.setValue (stored, juce::dontSendNotification);
            setGuiBrightness (false);
        }
    }

    if (loadToggle (*file, "ShowTooltips", showTooltipsToggle))
        refreshCommandState();

    loadToggle (*file, "MouseEnterKeyboardFocus", keyboardFocusToggle);

    // Colours depend on the chosen scale too, so the whole scale display is worked out again,
    // without notifying the session or storing the key and scale.
    if (loadToggle (*file, "ShowScaleColors", showScaleColorsToggle))
        applyScaleSettings (false, false);

    // Unlike the toggles, these are passed to the panel on every load, changed or not.
    loadPreviewSettings();

    if (loadToggle (*file, "SibilantsEditingMode", sibilantsEditingToggle))
    {
        if (auto* p = panel())
            p->setSibilantsByDefault (sibilantsEditingToggle.getToggleState());
        repaintPanel();
        refreshShortcutList();
    }

    if (loadToggle (*file, "ShowFormants", showFormantsToggle))
    {
        if (auto* p = panel())
            p->setShowFormants (showFormantsToggle.getToggleState());
        repaintPanel();
        refreshCommandState();
    }

    // Only the panel's flag is set; a load does not scroll to the cursor as followCursorChanged
    // can.
    if (loadToggle (*file, "ScrollCursor", followCursorToggle))
        if (auto* p = panel())
            p->setFollowCursor (followCursorToggle.getToggleState());

    // Not in Logic Pro, where the toggle stays disabled.
    if (scrollToDawSelectionToggle.isEnabled())
        loadToggle (*file, "FollowHostSelection", scrollToDawSelectionToggle);

    loadToggle (*file, "FollowHostZoom", followDawZoomToggle);

    // The standalone test comes first, so there the stored value is not even read into the toggle.
    if (! owner.getSession().isStandalone() && loadToggle (*file, "ShowTrackName", showTrackNameToggle))
    {
        repaintPanel();
        refreshCommandState();
    }

    // Neither stores the key again nor moves the cycle.
    if (loadToggle (*file, "SnapCycle", snapCycleToggle))
    {
        if (auto* p = panel())
            p->setSnapCycle (snapCycleToggle.getToggleState());
        refreshShortcutList();
    }

    if (loadToggle (*file, "ShowPitchLines", showPitchLinesToggle))
    {
        repaintPanel();
        refreshCommandState();
    }

    if (loadToggle (*file, "SnapToSemitones", snapToSemitonesToggle))
    {
        if (auto* p = panel())
            p->setSnapToSemitones (snapToSemitonesToggle.getToggleState());
        refreshShortcutList();
    }
}

void SideBar::passShortcutOptions (ShortcutsPanel& shortcuts) const
{
    shortcuts.inputs.snapToSemitones = snapToSemitonesToggle.getToggleState();
    shortcuts.inputs.snapCycle = snapCycleToggle.getToggleState();
    shortcuts.inputs.sibilantEditing = sibilantsEditingToggle.getToggleState();
}

void SideBar::refreshShortcutList()
{
    // The editor builds its list once it is constructed, from these options.
    if (! constructed)
        return;

    auto& shortcuts = owner.getShortcutsPanel();
    // The inputs must be current before the rebuild, which makes the entries from them.
    passShortcutOptions (shortcuts);
    shortcuts.rebuildEntries();
}

// The key press bypasses the popup, so an open popup has to reload its values afterwards.
void SideBar::togglePreviewEditingSound()
{
    previewEditingSound = ! previewEditingSound;
    storeSetting ("PreviewEditingSound", previewEditingSound);
    passPreviewSettings();
    refreshPreviewChooser();
}

void SideBar::refreshPreviewChooser()
{
    // The popup counts as open while it has a parent; a closed one is left alone.
    if (previewAutoCycleChooser != nullptr && previewAutoCycleChooser->getParentComponent() != nullptr)
        previewAutoCycleChooser->loadFromTarget();
}

void SideBar::showPreviewAutoCycleChooser()
{
    previewAutoCycleChooser->showBelow (previewAutoCycleButton, *this);
}

void SideBar::closeChoosers()
{
    // False discards the hovered scale; the close for the preview popup takes no such argument,
    // since its choices take effect as they are made.
    if (detectedScalesChooser.getParentComponent() != nullptr)
        detectedScalesChooser.close (false);

    if (previewAutoCycleChooser->getParentComponent() != nullptr)
        previewAutoCycleChooser->close();
}

PreviewAutoCycleChooser::Values SideBar::previewAutoCycleValues() const
{
    // Filled by position. Five ints precede the flag, so swapping two of them would compile and
    // show the wrong rows.
    return { previewMode, autoCycleMode, previewEditingMode, previewAutoCycleAddFirst, previewAutoCycleAddSecond,
             previewEditingSound };
}

void SideBar::setPreviewMode (int row)
{
    // The row is stored unchecked; loadPreviewChoices accepts only 0 to 4 and reads anything else
    // as 1.
    previewMode = row;
    storeSetting ("PreviewMode", row);
    passPreviewSettings();
}

void SideBar::setAutoCycleMode (int row)
{
    autoCycleMode = row;
    storeSetting ("AutoCycleMode", row);
    passPreviewSettings();
}

void SideBar::setPreviewEditing (bool editingSound, int row)
{
    previewEditingSound = editingSound;
    storeSetting ("PreviewEditingSound", editingSound);

    // A negative row changes only the sound flag and keeps the editing mode, in memory and in the
    // file.
    if (row >= 0)
    {
        previewEditingMode = row;
        storeSetting ("PreviewEditingMode", row);
    }

    passPreviewSettings();
}

void SideBar::setPreviewAutoCycleAdd (int first, int second, bool store, bool refresh)
{
    // 0 is no range id.
    previewAutoCycleAddFirst = first != 0 ? first : 1;
    // A zero becomes 1 here as well, not the initial -2: (0, -2) turns into (1, -2), and (3, 0)
    // into (3, 1).
    previewAutoCycleAddSecond = second != 0 ? second : 1;

    // Written as a pair such as "1,-2", which loadPreviewChoices splits at the comma. The
    // corrected values are stored, so no zero reaches the file from here.
    if (store)
        storeSetting ("PreviewAutoCycleAdd", juce::String (previewAutoCycleAddFirst) + "," + juce::String (previewAutoCycleAddSecond));

    passPreviewSettings();

    if (refresh)
        refreshPreviewChooser();
}

// Hands over the complete set after any single change, so the panel cannot hold a mix of old and
// new choices. Without a panel the values stay in the members until the next call.
void SideBar::passPreviewSettings()
{
    auto* panel = owner.getTrackPanel();
    if (panel == nullptr)
        return;

    panel->setPreviewMode (previewMode);
    panel->setPreviewEditingMode (previewEditingMode);
    panel->setAutoCycleMode (autoCycleMode);
    panel->setPreviewAutoCycleAdd (previewAutoCycleAddFirst, previewAutoCycleAddSecond);
    panel->setPreviewEditingSound (previewEditingSound);
}

void SideBar::loadPreviewSettings()
{
    loadPreviewChoices();
    passPreviewSettings();
    refreshPreviewChooser();
}

// Needs a settings file: loadGlobalSettings has returned before this point when there is none.
void SideBar::loadPreviewChoices()
{
    auto& file = *liveSettings();

    // A stored choice outside its list reads as the default.
    constexpr int lastPreviewMode = 4, lastAutoCycleMode = 4, lastPreviewEditingMode = 4;
    if (file.containsKey ("PreviewEditingSound"))
        previewEditingSound = file.getBoolValue ("PreviewEditingSound");
    previewMode = loadChoice (file, "PreviewMode", previewMode, 0, lastPreviewMode, 1);
    autoCycleMode = loadChoice (file, "AutoCycleMode", autoCycleMode, 0, lastAutoCycleMode, 0);
    previewEditingMode = loadChoice (file, "PreviewEditingMode", previewEditingMode, 0, lastPreviewEditingMode, 1);

    if (! file.containsKey ("PreviewAutoCycleAdd"))
        return;

    juce::StringArray tokens;
    // Quoted text is not split at its commas, and the quotes stay in the tokens; leadingInteger
    // strips them.
    tokens.addTokens (file.getValue ("PreviewAutoCycleAdd"), ",", "\"");
    // A lone number is no pair, so both present values are kept.
    if (tokens.size() < 2)
        return;

    const auto first = leadingInteger (tokens[0]);
    const auto second = leadingInteger (tokens[1]);
    // The same zero rule as in setPreviewAutoCycleAdd: a stored "0,5" loads as 1 and 5.
    if (first != previewAutoCycleAddFirst || second != previewAutoCycleAddSecond)
    {
        previewAutoCycleAddFirst = first != 0 ? first : 1;
        previewAutoCycleAddSecond = second != 0 ? second : 1;
    }
}

//==============================================================================
void SideBar::sibilantsEditingChanged (bool store)
{
    const auto on = sibilantsEditingToggle.getToggleState();
    if (store)
        storeSetting ("SibilantsEditingMode", on);
    if (auto* p = panel())
        p->setSibilantsByDefault (on);
    repaintPanel();
    refreshShortcutList();
}

// The same steps as for the sibilants, but this option has a View command, so the command state is
// refreshed for its tick instead of the shortcut list.
void SideBar::showFormantsChanged (bool store)
{
    const auto on = showFormantsToggle.getToggleState();
    if (store)
        storeSetting ("ShowFormants", on);
    if (auto* p = panel())
        p->setShowFormants (on);
    repaintPanel();
    refreshCommandState();
}

void SideBar::showTrackNameChanged (bool store)
{
    if (store)
        storeSetting ("ShowTrackName", showTrackNameToggle.getToggleState());
    // No value is handed to the panel: the option is read through showsTrackName(), so a repaint
    // is enough.
    repaintPanel();
    refreshCommandState();
}

void SideBar::showPitchLinesChanged (bool store)
{
    if (store)
        storeSetting ("ShowPitchLines", showPitchLinesToggle.getToggleState());
    repaintPanel();
    refreshCommandState();
}

void SideBar::snapToSemitonesChanged (bool store)
{
    const auto on = snapToSemitonesToggle.getToggleState();
    if (store)
        storeSetting ("SnapToSemitones", on);
    // Nothing is repainted, since the option is passed on as a setting for later edits and
    // otherwise appears only in the shortcut list.
    if (auto* p = panel())
        p->setSnapToSemitones (on);
    refreshShortcutList();
}

void SideBar::followCursorChanged (bool store, bool scroll)
{
    const auto on = followCursorToggle.getToggleState();
    if (store)
        storeSetting ("ScrollCursor", on);
    if (auto* p = panel())
        p->setFollowCursor (on);
    // Switching the option off leaves the view where it is.
    if (on && scroll)
        followCursorScroll();
}

// Brings the play position into view by moving the panel inside its parent. The panel's x is zero
// or negative once scrolled, so -x / pxPerSecond is the time at the left edge.
void SideBar::followCursorScroll()
{
    auto* p = panel();
    if (p == nullptr || p->getParentComponent() == nullptr)
        return;

    const auto t = static_cast<double> (p->getPlayPosition());
    const auto pxPerSecond = static_cast<double> (p->getPxPerSecond());
    const auto x = static_cast<double> (p->getX());
    const auto visibleWidth = static_cast<double> (p->getParentComponent()->getWidth());
    constexpr double leadFraction = 0.0625;

    // At 100 pixels per second, x = -1000 and a width of 800, 10 s to 18 s are visible. A cursor
    // at 20 s moves the panel to -2000 + 50 = -1950, which puts it 50 pixels, a sixteenth of the
    // width, from the left edge. The zoom is tested first because it is the divisor.
    if (pxPerSecond > 0.0 && (t < -x / pxPerSecond || t > (visibleWidth - x) / pxPerSecond))
        p->setTopLeftPosition (-saturatingInt (pxPerSecond * t) + static_cast<int> (visibleWidth * leadFraction),
                               p->getY());

    // Runs even when the cursor was already visible and nothing was moved.
    p->autoZoomIfEnabled (TrackPanel::followCursorTrigger);
}

//==============================================================================
void SideBar::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ showTimeCommand, showBeatsCommand, showChromaticCommand, showScaleCommand,
                         showFormantsCommand, showScaleColorsCommand, showTooltipsCommand, showPitchLinesCommand,
                         showMidiReferenceCommand });
    // The track name option exists in the plug-ins only, so the standalone program does not offer
    // its command.
    if (! owner.getSession().isStandalone())
        commands.add (showTrackNameCommand);
}

struct SideBar::ViewCommand
{
    const char* name;
    // A pointer to member, so one static table serves every side bar; perform and getCommandInfo
    // apply it to their own instance.
    juce::ToggleButton SideBar::* toggle;
    // True for an on/off option, false for one side of a choice (time or beats, chromatic or
    // scale), which a command can only switch on.
    bool flips;
};

const SideBar::ViewCommand* SideBar::viewCommand (juce::CommandID id)
{
    // The rows must keep the order of CommandIds, as the id is the index: showScaleCommand is 25,
    // and 25 - 22 = 3 is "Show Scale". A new command needs its row at the same place in both.
    static const ViewCommand commands[] = {
        { "Show Time", &SideBar::timeToggle, false },
        { "Show Beats", &SideBar::beatsToggle, false },
        { "Show Chromatic Scale", &SideBar::chromaticToggle, false },
        { "Show Scale", &SideBar::scaleToggle, false },
        { "Show Scale Colors", &SideBar::showScaleColorsToggle, true },
        { "Show Formants", &SideBar::showFormantsToggle, true },
        { "Show Tooltips", &SideBar::showTooltipsToggle, true },
        { "Show Pitch Lines", &SideBar::showPitchLinesToggle, true },
        { "Show Midi Reference", &SideBar::showMidiReferenceToggle, true },
        { "Show Track Name", &SideBar::showTrackNameToggle, true },
    };

    const auto index = id - showTimeCommand;
    // An id below 22 or past the last row gives null, and the callers then skip it.
    return index >= 0 && index < static_cast<int> (std::size (commands)) ? &commands[index] : nullptr;
}

void SideBar::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (const auto* command = viewCommand (commandID))
    {
        const auto& toggle = this->*(command->toggle);
        result.setInfo (command->name, {}, "View", 0);
        result.setTicked (toggle.getToggleState());

        // These two toggles can be disabled, and their commands are greyed out with them.
        if ((commandID == showScaleColorsCommand || commandID == showMidiReferenceCommand) && ! toggle.isEnabled())
            result.setActive (false);
    }

    // Comes last so that it overrides the state set above: no View command is available while a
    // modal panel is shown.
    if (owner.isModalPanelShown())
        result.setActive (false);
}

bool SideBar::perform (const InvocationInfo& info)
{
    if (const auto* command = viewCommand (info.commandID))
    {
        auto& toggle = this->*(command->toggle);

        // The notification makes the toggle's own action run, so a command has the same effect as
        // a click. Choosing the side that is already on does nothing.
        if (command->flips)
            toggle.setToggleState (! toggle.getToggleState(), juce::sendNotificationSync);
        else if (! toggle.getToggleState())
            toggle.setToggleState (true, juce::sendNotificationSync);
    }

    return true;
}

void SideBar::toggleFollowCursor()
{
    followCursorToggle.setToggleState (! followCursorToggle.getToggleState(), juce::sendNotificationSync);
}

SideBar::ViewChoices SideBar::viewChoices() const
{
    // Scale is read as "not chromatic". The order must match the fields of ViewChoices, as both
    // ids are ints.
    return { beatsToggle.getToggleState(), ! chromaticToggle.getToggleState(), gridComboBox.getSelectedId(),
             doubleClickSnapComboBox.getSelectedId() };
}

void SideBar::applyViewChoices (const ViewChoices& choices)
{
    (choices.beats ? beatsToggle : timeToggle).setToggleState (true, juce::sendNotificationSync);
    (choices.scale ? scaleToggle : chromaticToggle).setToggleState (true, juce::sendNotificationSync);
    if (choices.gridId > 0)
        gridComboBox.setSelectedId (choices.gridId, juce::sendNotificationSync);
    // Set after the scale toggle: while the scale is off, updateDoubleClickSnapChoices disables
    // the "Scale" entry and resets that choice to the pitch centre.
    if (choices.doubleClickSnapId > 0)
        doubleClickSnapComboBox.setSelectedId (choices.doubleClickSnapId, juce::sendNotificationSync);
}

//==============================================================================
void SideBar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The null test keeps a missing source from matching missing settings. Project changes count
    // only after the side bar has joined a project, and they refresh the display.
    if (source != nullptr && source == liveSettings())
        loadGlobalSettings();
    else if (inProject && source == getProjectProperties (this))
        applyProjectProperties (true);
}
