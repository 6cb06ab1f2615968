/*
 * Runs the track switcher, a modal list over one editor with a row per added track: hovering a row
 * puts its track into the editor, and closing the list settles on it. Opening goes from show
 * through layoutInEditor to refreshRows, which gathers what the overviews share, and updateRows,
 * which places the rows. The sorting toggles decide one order, built by sortedTracks, that row
 * places, names and numbered shortcuts all follow. Choices are kept in the global settings and
 * read back when these change. Track entries that arrive on another thread are queued for the
 * message thread.
 */
#include "TrackChooser.h"

#include "persistence/GlobalPropertiesFile.h"
#include "session/HostTrackServices.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/SettingsPanel.h"
#include "ui/editor/ShortcutsPanel.h"
#include "ui/editor/SidePanelServices.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/sidepanels/TrackChooserTrackComponent.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>
#include <limits>

namespace
{
    juce::Colour scaled (juce::uint32 argb) { return BrightnessManager::scaled (juce::Colour (argb)); }

    constexpr int switcherKeyCode = 'T';

    // The second value is the offset of the last key from the first, not a count: 11 spans F1 to
    // F12 and 8 spans 1 to 9. The settings store a type by its index here, so changing the order
    // would change what a stored choice means.
    std::vector<TrackShortcutType> makeShortcutTypes()
    {
        const auto f1 = juce::KeyPress::F1Key;
        const auto ctrl = juce::ModifierKeys::ctrlModifier, alt = juce::ModifierKeys::altModifier,
                   shift = juce::ModifierKeys::shiftModifier;
        return { { "F1 - F12", 11, f1, 0, "" },
                 { "ctrl + F1-F12", 11, f1, ctrl, "ctrl" },
                 { "alt + F1-F12", 11, f1, alt, "alt" },
                 { "shift + F1-F12", 11, f1, shift, "shift" },
                 { "ctrl + 1-9", 8, '1', ctrl, "ctrl" },
                 { "alt + 1-9", 8, '1', alt, "alt" } };
    }

    /** The host's view of the track: through the ARA track or the plug-in base. */
    HostTrackServices::TrackIdentity hostIdentityOf (const MainComponent& track)
    {
        // Without a host track the default identity is used, so the three helpers below need no
        // null check of their own.
        const auto* host = track.hostTrack();
        return host != nullptr ? host->trackIdentity() : HostTrackServices::TrackIdentity();
    }

    int32_t dawIndexOf (const MainComponent& track)           { return hostIdentityOf (track).order; }
    juce::String hostNameOf (const MainComponent& track)      { return hostIdentityOf (track).name; }
    juce::Colour hostColourOf (const MainComponent& track)    { return juce::Colour (hostIdentityOf (track).colour); }
}

TrackChooser::TrackChooser()
    : shortcutTypes (makeShortcutTypes()),
      trackShortcutsButton (1),
      settings (GlobalPropertiesFile::getInstance())
{
    // Work asked for on other threads ends up in runPostedWork, on the message thread.
    postedWork.run = [this] { runPostedWork(); };

    sortingLabel.setText ("Sorting", juce::dontSendNotification);
    sortingLabel.setFont (PelinorFonts::arial (12.5f));
    sortingLabel.setJustificationType (juce::Justification::centredRight);
    sortingLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::greyF0));
    sortingLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (sortingLabel);

    const std::pair<ToggleLabelButton*, const char*> toggles[] = {
        { &dawToggle, "DAW" }, { &recentToggle, "Recent" }, { &pitchToggle, "Pitch" }, { &customToggle, "Custom" } };
    for (auto [toggle, text] : toggles)
    {
        toggle->setButtonText (text);
        toggle->setClickingTogglesState (true);
        toggle->setRadioGroupId (sortingRadioGroup, juce::dontSendNotification);
        // Clicks leave the keyboard focus where it is. A focus change would reach focusLost, which
        // may close the switcher.
        toggle->setWantsKeyboardFocus (false);
        toggle->setMouseClickGrabsKeyboardFocus (false);
        toggle->onClick = [this] { sortingChanged(); };
        addAndMakeVisible (*toggle);
    }
    // Chosen silently and before loadSettings, so the default is not written to the settings and a
    // stored mode can still replace it.
    dawToggle.setToggleState (true, juce::dontSendNotification);

    shortcutTypeMenu.setLookAndFeel (&shortcutMenuLookAndFeel);
    referenceMenu.setLookAndFeel (&referenceMenuLookAndFeel);

    trackShortcutsButton.setButtonText ("Track Shortcuts");
    trackShortcutsButton.onClick = [this] { showShortcutTypeMenu(); };
    addAndMakeVisible (trackShortcutsButton);
    referenceMenuButton.onClick = [this] { showReferenceMenu(); };
    addAndMakeVisible (referenceMenuButton);

    // The viewport must not delete the container, which is a member of this class.
    rowViewport.setViewedComponent (&rowContainer, false);
    rowViewport.setScrollBarsShown (true, false, true, false);
    rowViewport.setScrollBarThickness (scrollBarThickness);
    rowViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                                 juce::Colour (Palette::greyAA).withAlpha (0.9f));
    rowViewport.setWantsKeyboardFocus (false);
    rowViewport.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (rowViewport);

    if (settings != nullptr)
        settings->addChangeListener (this);

    loadSettings();
    setWantsKeyboardFocus (true);
}

TrackChooser::~TrackChooser()
{
    // Cancelled first, so that no posted work can run on a switcher that is being taken apart.
    postedWork.cancelPendingUpdate();
    hide (nullptr);

    if (auto* file = GlobalPropertiesFile::getInstance(); file != nullptr && file == settings)
        file->removeChangeListener (this);

    for (auto& [track, row] : rows)
    {
        // The rows are owned through plain pointers, so they are deleted by hand here and in
        // removeTrack.
        unregisterTrackChooser (track);
        delete row;
    }
    rows.clear();

    // The menus must let go of the look and feel objects before these are destroyed with the other
    // members.
    shortcutTypeMenu.setLookAndFeel (nullptr);
    referenceMenu.setLookAndFeel (nullptr);
}

//==============================================================================
juce::PropertiesFile* TrackChooser::liveProperties() const
{
    // The settings file can go before the switchers when the process-wide objects are released.
    auto* file = GlobalPropertiesFile::getInstance();
    // Null once the file this switcher listens to is gone or another one has taken its place.
    // storeSetting then drops the value, and loadSettings keeps the present choices.
    return file != nullptr && file == settings ? &file->getProperties() : nullptr;
}

void TrackChooser::storeSetting (const char* key, int value)
{
    if (auto* file = liveProperties())
        file->setValue (key, value);
}

int64_t TrackChooser::nowMs()
{
    return juce::Time::currentTimeMillis();
}

// The cast is for the map's key type only. A track without a row, null included, gives null.
TrackChooserTrackComponent* TrackChooser::rowOf (const MainComponent* track) const
{
    const auto found = rows.find (const_cast<MainComponent*> (track));
    return found != rows.end() ? found->second : nullptr;
}

// Returns null for a null track and for one that already has a row, so a second call for the same
// track changes nothing.
TrackChooserTrackComponent* TrackChooser::addTrack (MainComponent* track, int32_t dawIndex)
{
    if (track == nullptr || hasTrack (track))
        return nullptr;

    auto* row = new TrackChooserTrackComponent (*this, track, dawIndex);
    // Settles the order of rows whose sort keys are equal, see sortedTracks.
    row->addedOrder = nextAddedOrder++;
    rows[track] = row;
    rowContainer.addAndMakeVisible (row);
    registerTrackChooser (track, this);

    // The row height depends on the number of rows, so an open list is laid out anew.
    if (isShown())
        layoutInEditor();

    return row;
}

void TrackChooser::removeTrack (MainComponent* track)
{
    hide (nullptr);

    const auto found = rows.find (track);
    if (found == rows.end())
        return;

    // Read before the row is deleted, as the loop at the end still needs it.
    const auto removedIndex = found->second->customIndex;
    unregisterTrackChooser (track);
    rowContainer.removeChildComponent (found->second);
    delete found->second;
    rows.erase (found);

    // Otherwise a later hide would switch to a track that has left the list.
    if (currentTrack == track)
        currentTrack = nullptr;

    // The custom positions stay dense, and the hosts store the lowered ones.
    for (auto& [other, row] : rows)
        if (row->customIndex > removedIndex)
        {
            // With positions 0 to 3 and position 1 removed, 2 becomes 1 and 3 becomes 2, while 0
            // stays.
            --row->customIndex;
            other->getSession().notifyContentChanged (-1, false);
        }
}

//==============================================================================
TrackChooser::SortingMode TrackChooser::sortingMode() const noexcept
{
    // The toggles form a radio group, so custom sorting is what remains when none of the other
    // three is on.
    if (dawToggle.getToggleState())    return dawSorting;
    if (recentToggle.getToggleState()) return recentSorting;
    if (pitchToggle.getToggleState())  return pitchSorting;
    return customSorting;
}

// Every mode is reduced to one double, so a single comparison serves them all. A time in
// milliseconds is far below the 53 bits that a double holds exactly.
double TrackChooser::sortKeyOf (const TrackChooserTrackComponent& row, SortingMode mode) const
{
    switch (mode)
    {
        case dawSorting:    return dawIndexOf (*row.track);
        case recentSorting: return static_cast<double> (row.lastUseMs);
        case pitchSorting:  return row.track->getSession().getDocument().averageVoicedPitch();
        case customSorting: break;
    }
    return row.customIndex;
}

// The keys are computed once before the sort, so the comparison works on steady values and asks
// neither the host nor the document again.
std::vector<MainComponent*> TrackChooser::sortedTracks (bool onlyReference) const
{
    const auto mode = sortingMode();
    struct Keyed { MainComponent* track; double key; int32_t added; };
    std::vector<Keyed> keyed;

    for (const auto& [track, row] : rows)
        if (! onlyReference || row->isReferenceEnabled())
            keyed.push_back ({ track, sortKeyOf (*row, mode), row->addedOrder });

    // The latest use and the highest pitch come first, while host order and custom positions count
    // upwards.
    const bool descending = mode == recentSorting || mode == pitchSorting;
    std::sort (keyed.begin(), keyed.end(), [descending] (const Keyed& a, const Keyed& b)
    {
        if (a.key != b.key)
            return descending ? a.key > b.key : a.key < b.key;
        // Equal keys fall back to the order of adding, in both directions. Without this, tracks
        // that were never used could change places from one call to the next.
        return a.added < b.added;
    });

    std::vector<MainComponent*> tracks;
    for (const auto& entry : keyed)
        tracks.push_back (entry.track);
    return tracks;
}

// Names come in the order of the rows on screen. A track the host gives no name appears under its
// component's name.
std::vector<juce::String> TrackChooser::rowNames() const
{
    std::vector<juce::String> names;

    for (auto* track : sortedTracks (false))
    {
        const auto name = hostNameOf (*track);
        names.push_back (name.isNotEmpty() ? name : track->getName());
    }

    return names;
}

// Gives -1 while no track has been hovered since the list was opened.
int TrackChooser::currentRow() const
{
    const auto tracks = sortedTracks (false);
    const auto found = std::find (tracks.begin(), tracks.end(), currentTrack);
    return found != tracks.end() ? static_cast<int> (found - tracks.begin()) : -1;
}

void TrackChooser::updateRows()
{
    const auto& type = shortcutType();
    int y = 0, position = 0;

    for (auto* track : sortedTracks (false))
    {
        auto* row = rows.at (track);
        // A row being dragged stays under the pointer. Its height is still added below, so the
        // other rows leave its place open.
        if (! row->dragging)
            row->setTopLeftPosition (0, y);
        // Rows beyond the last key get no shortcut: with ctrl + 1-9 the ninth row has index 8, and
        // the tenth gets -1.
        row->shortcutIndex = position <= type.lastOffset ? position : -1;
        row->repaint();
        y += row->getHeight() + rowGap;
        ++position;
    }
}

void TrackChooser::repaintRows()
{
    for (auto& [track, row] : rows)
        row->repaint();
}

//==============================================================================
bool TrackChooser::handleShortcutKey (PluginEditor& editor, const juce::KeyPress& key, bool allowed)
{
    const auto& type = shortcutType();
    const auto code = key.getKeyCode();
    // Mouse button flags are masked out, so a pressed button does not spoil the match. The
    // comparison is exact, so ctrl + shift + F1 is not taken for ctrl + F1.
    const auto modifiers = key.getModifiers().getRawFlags()
                           & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                              | juce::ModifierKeys::altModifier);

    if (code < type.firstKeyCode || code > type.firstKeyCode + type.lastOffset || modifiers != type.modifiers)
        return false;

    const auto position = code - type.firstKeyCode;
    // The shortcut follows the order on screen: F3 is offset 2 and opens the third row.
    if (allowed && position < getNumRows())
        switchToTrack (&editor, sortedTracks (false)[(size_t) position], true, true);

    // A key of the chosen type counts as handled even when switching is not allowed or no row has
    // that number, so it does not go on to other handlers.
    return true;
}

void TrackChooser::switchToTrack (PluginEditor* editor, MainComponent* track, bool stampLastUse, bool viaKey)
{
    // The stamp is set even without an editor. hide and the numbered keys ask for it, and it is
    // what the Recent order sorts by.
    if (auto* row = rowOf (track); row != nullptr && stampLastUse)
        row->lastUseMs = nowMs();

    if (editor != nullptr && track != nullptr)
        editor->setMainComponent (track, true);

    if (track != nullptr && track->getTrackPanel() != nullptr)
        track->getTrackPanel()->autoZoomIfEnabled (viaKey ? TrackPanel::switchTracksViaKeyTrigger
                                                     : TrackPanel::trackSwitcherTrigger);
}

void TrackChooser::closeFloatingPanels (MainComponent& track)
{
    track.closeUndoRedoHistory();

    if (track.getSideBar() != nullptr)
        track.getSideBar()->closeChoosers();

    // The settings and shortcut dialogs are modal children of their editor while open.
    for (auto* child : track.getChildren())
        if (dynamic_cast<SettingsPanel*> (child) != nullptr || dynamic_cast<ShortcutsPanel*> (child) != nullptr)
        {
            track.closeSidePanel (*child);
            // Stops at once, because closing the panel may change the list of children being
            // walked.
            break;
        }
}

void TrackChooser::show (PluginEditor& editor, bool byButton)
{
    // Having a parent means the switcher is already open, and a second call must not start another
    // modal state.
    if (rows.empty() || getParentComponent() != nullptr)
        return;

    for (auto& [track, row] : rows)
        closeFloatingPanels (*track);
    juce::PopupMenu::dismissAllActiveMenus();

    shownInEditor = &editor;
    // Until a row is hovered there is nothing to switch to, so closing at once leaves the editor's
    // track alone.
    currentTrack = nullptr;
    shownViaButton = byButton;
    hidePending = false;

    // Added before the switcher, so that the shadow lies beneath it.
    editor.addAndMakeVisible (shadow);
    editor.addAndMakeVisible (*this);
    // Needs the parent set just above, as refreshRows does nothing without one.
    layoutInEditor();
    enterModalState (true, nullptr, false);

    if (byButton)
    {
        const auto* file = liveProperties();
        shownViaButtonCount = file != nullptr ? file->getIntValue (shownViaButtonKey, 0) : 0;
        // Counting ends one past hintOpenings, which is the value that turns the hint off in
        // paint, so the settings are not written at every later opening. Without a settings file
        // each opening counts as the first.
        if (shownViaButtonCount <= hintOpenings)
            storeSetting (shownViaButtonKey, ++shownViaButtonCount);
    }

    repaint();
}

// A null editor closes the list wherever it is open, while a given one closes it only if the list
// is shown there.
void TrackChooser::hide (PluginEditor* editor)
{
    if (getParentComponent() == nullptr)
        return;

    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        const auto* under = source.getComponentUnderMouse();
        if (source.isDragging() && under != nullptr && (under == &rowContainer || rowContainer.isParentOf (under)))
        {
            // A drag over the rows would lose its component, so the request is only noted and the
            // list stays open.
            hidePending = true;
            return;
        }
    }

    if (editor != nullptr && editor != shownInEditor)
        return;

    // The modal state ends before the switcher leaves its window, so the editor can take input
    // again.
    exitModalState (0);

    if (auto* window = shownInEditor)
    {
        // Hovering shows a track without stamping it. The track still current when the list closes
        // gets the time of last use.
        if (currentTrack != nullptr)
            switchToTrack (window, currentTrack, true, false);
        window->removeChildComponent (&shadow);
        window->removeChildComponent (this);
    }

    // A switcher left without its window (the window went first) leaves its old parent too.
    if (auto* parent = getParentComponent())
    {
        parent->removeChildComponent (&shadow);
        parent->removeChildComponent (this);
    }

    shownInEditor = nullptr;
    currentTrack = nullptr;
}

bool TrackChooser::hoverTrack (MainComponent* track)
{
    // Both menus set changeStampMs when they close. For a short time after that, pointer moves
    // over the rows switch no track, and the caller gets false.
    if (nowMs() - changeStampMs <= hoverGuardMs)
        return false;

    if (track != currentTrack)
    {
        if (shownInEditor != nullptr)
            shownInEditor->setMainComponent (track, true);
        if (track != nullptr && track->getTrackPanel() != nullptr)
            track->getTrackPanel()->autoZoomIfEnabled (TrackPanel::trackSwitcherTrigger);

        // The switch puts the new editor above the shadow and the switcher.
        shadow.toFront (false);
        toFront (true);

        for (auto& [other, row] : rows)
        {
            // Only the hovered row marks the part of its track that is visible in the editor.
            row->overview.showVisibleRange = other == track;
            row->overview.updateVisibleRange();
            row->repaint();
        }
    }

    currentTrack = track;
    return true;
}

//==============================================================================
void TrackChooser::layoutInEditor()
{
    if (shownInEditor != nullptr)
    {
        const auto W = shownInEditor->getWidth(), H = shownInEditor->getHeight();
        // Counts at least one row, so the division below cannot be by zero.
        const auto n = std::max (1, getNumRows());
        constexpr int minimumRow = 125, maximumRow = 145, verticalMargin = 148, windowMargin = 90, chrome = 61;

        // Shares the height left after margins and gaps, within 125 to 145. At a window height of
        // 800, ten rows would get at most 65 each, so they are held at 125 and the list has to
        // scroll.
        const auto h = juce::jlimit (minimumRow, maximumRow, (H - verticalMargin - rowGap * n) / n);
        // There is one gap fewer than there are rows, so the last one is taken off again.
        const auto c = n * (h + rowGap) - rowGap;
        const auto S = std::min (H - windowMargin, c + chrome);
        const auto x = shownInEditor->mainComponent != nullptr ? 52 : 40;
        // Centres the list vertically: a height of 800 and a list of 710 give 400 - 355 = 45.
        const auto y = H / 2 - S / 2;

        shadow.setBounds (x - TrackChooserShadowComponent::margin, y - TrackChooserShadowComponent::margin, W - 24, S + 56);
        setBounds (x, y, W - 80, S);

        // True when the rows need more height than the viewport gets. They are then made 6
        // narrower, and the viewport is widened by the scroll bar.
        const bool scrolls = c > S - chrome;
        const auto rowWidth = scrolls ? W - 118 : W - 112;
        const auto viewWidth = scrolls ? W - 112 + scrollBarThickness : W - 112;
        rowViewport.setBounds (16, 45, viewWidth, S - chrome);
        rowContainer.setSize (rowWidth, c);
        for (auto& [track, row] : rows)
            row->setSize (rowWidth, h);

        // The rows have their new size by now. The overviews are rendered at that size, and
        // updateRows adds up the heights to find each position.
        refreshRows();
        updateRows();
    }

    // Called again although setBounds may have done so, because the button positions depend on the
    // container and viewport heights set since then.
    resized();
}

void TrackChooser::refreshRows()
{
    // Shown in a window (headless windows count too: tests and hosts that show nothing yet).
    if (getParentComponent() == nullptr || shownInEditor == nullptr)
        return;

    // These values hold when the editor shows no track, so nothing remains from an earlier
    // opening.
    overviewPitchTrackView = false;
    overviewScaleDisplay = 0;
    overviewScaleNotes.clear();
    overviewLevelReference = 0.0f;

    if (const auto* shown = shownInEditor->mainComponent; shown != nullptr && shown->getTrackPanel() != nullptr)
    {
        overviewPitchTrackView = shown->getTrackPanel()->showsPitchTrack();
        overviewScaleDisplay = static_cast<juce::uint8> (shown->getTrackPanel()->getScaleDisplay() & 0xff);
        overviewScaleNotes = shown->getTrackPanel()->getScaleNotes();
    }

    float levelSum = 0.0f;
    int levelCount = 0;
    // The start values are reversed, with the lowest above the highest, until a track panel
    // supplies its range.
    overviewLowestPitch = std::numeric_limits<float>::max();
    overviewHighestPitch = std::numeric_limits<float>::min();

    for (auto& [track, row] : rows)
    {
        // Tracks without any level are left out of the average: levels of 0.5, 0 and 0.7 give a
        // reference of 0.6.
        if (const auto level = track->getSession().getDocument().getMaxLevel(); level > 0.0f)
        {
            levelSum += level;
            ++levelCount;
        }

        if (track->getTrackPanel() != nullptr)
        {
            const auto [low, high] = track->getTrackPanel()->getNotePitchRange();
            overviewLowestPitch = std::min (overviewLowestPitch, low);
            overviewHighestPitch = std::max (overviewHighestPitch, high);
        }
    }

    if (levelCount > 0)
        overviewLevelReference = levelSum / static_cast<float> (levelCount);

    // A second loop is needed, because the overviews share a pitch range and level reference that
    // are complete only after all tracks have been visited.
    for (auto& [track, row] : rows)
    {
        row->trackName = hostNameOf (*track);
        row->trackColour = hostColourOf (*track);

        row->overview.renderOverview();
        row->overview.updateVisibleRange();
        row->overview.updatePlayHead();
    }
}

void TrackChooser::sortingChanged()
{
    storeSetting (sortingKey, sortingMode());
    updateRows();

    for (auto& [track, row] : rows)
    {
        row->resized();
        row->repaint();
    }
}

// Derives the custom positions from where the rows are now, the dragged one included. With rows at
// 0, 150 and 300, dragging the third to 100 gives it position 1, and the second row gets 2.
void TrackChooser::moveRowCustom (int y)
{
    std::vector<TrackChooserTrackComponent*> byPosition;
    for (auto& [track, row] : rows)
        byPosition.push_back (row);

    std::stable_sort (byPosition.begin(), byPosition.end(), [] (const auto* a, const auto* b) { return a->getY() < b->getY(); });

    bool changed = false;
    for (size_t i = 0; i < byPosition.size(); ++i)
    {
        auto* row = byPosition[i];
        // Only tracks whose position really changed are reported, as this may run many times
        // during one drag.
        if (row->customIndex != static_cast<int32_t> (i))
        {
            row->customIndex = static_cast<int32_t> (i);
            row->track->getSession().notifyContentChanged (-1, false);
            changed = true;
        }
    }

    if (changed)
        updateRows();

    constexpr int maximumScrollSpeed = 20;
    // y is relative to the container, whose own position is negative once scrolled: 500 in a list
    // scrolled by 300 is 200 in the view. With no border, scrolling starts when the pointer leaves
    // the visible area.
    rowViewport.autoScroll (0, y + rowContainer.getY(), 0, maximumScrollSpeed);
}

//==============================================================================
void TrackChooser::showReferenceMenu()
{
    referenceMenu.clear();
    referenceMenu.addItem (1, "Enable All");
    referenceMenu.addItem (2, "Disable All");
    referenceMenu.addSeparator();
    // The item number is the colour type plus 3, which referenceMenuResult takes off again.
    referenceMenu.addItem (3, "Ref. Color: Default", true, refTrackColorType == 0);
    referenceMenu.addItem (4, "Ref. Color: DAW (If available)", true, refTrackColorType == 1);
    referenceMenu.addItem (5, "Ref. Color: Shadow", true, refTrackColorType == 2);

    juce::Component::SafePointer<TrackChooser> safe (this);
    referenceMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&referenceMenuButton),
                                 [safe] (int id) { if (safe != nullptr) safe->referenceMenuResult (id); });
}

void TrackChooser::referenceMenuResult (int id)
{
    if (id == 1 || id == 2)
    {
        // Set silently, so that the panels are refreshed once for the whole list and not once for
        // each row.
        for (auto& [track, row] : rows)
            row->referenceToggle.setToggleState (id == 1, juce::dontSendNotification);
        repaintAllTrackPanels();
        for (auto& [track, row] : rows)
            track->getSession().notifyContentChanged (-1, false);
    }
    else if (id >= 3 && id <= 5)
    {
        refTrackColorType = id - 3;
        storeSetting (refColourKey, refTrackColorType);
        repaintAllTrackPanels();
    }

    // Also reached when the menu is closed without a choice, so the pointer's way back over the
    // rows switches no track.
    changeStampMs = nowMs();
}

void TrackChooser::showShortcutTypeMenu()
{
    shortcutTypeMenu.clear();
    // Item numbers are the index plus 1, since 0 stands for a menu closed without a choice.
    for (size_t i = 0; i < shortcutTypes.size(); ++i)
        shortcutTypeMenu.addItem (static_cast<int> (i) + 1, shortcutTypes[i].name, true,
                                  static_cast<int32_t> (i) == shortcutTypeIndex);

    juce::Component::SafePointer<TrackChooser> safe (this);
    shortcutTypeMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&trackShortcutsButton),
                                    [safe] (int id) { if (safe != nullptr) safe->setShortcutType (id); });
}

void TrackChooser::rebuildShortcutLists()
{
    for (auto& [track, row] : rows)
        if (track->getTrackPanel() != nullptr)
        {
            auto& panel = track->getShortcutsPanel();
            panel.inputs.switchTracksKey = shortcutType().name;
            panel.rebuildEntries();
        }
}

void TrackChooser::setShortcutType (int id)
{
    if (id > 0 && id <= static_cast<int> (shortcutTypes.size()))
    {
        // Set before the calls below, which read the type through it. When the stored value comes
        // back through loadSettings, the index is equal and nothing is rebuilt.
        shortcutTypeIndex = id - 1;
        storeSetting (shortcutTypeKey, shortcutTypeIndex);
        updateRows();
        rebuildShortcutLists();
        repaintRows();
    }

    changeStampMs = nowMs();
}

void TrackChooser::loadSettings()
{
    const auto* file = liveProperties();
    if (file == nullptr)
        return;

    // A missing key leaves the present choice alone.
    if (file->containsKey (sortingKey))
    {
        const auto mode = file->getIntValue (sortingKey);
        // A stored number that matches none of the first three modes selects custom sorting.
        auto& toggle = mode == dawSorting ? dawToggle : mode == recentSorting ? recentToggle
                     : mode == pitchSorting ? pitchToggle : customToggle;
        toggle.setToggleState (true, juce::dontSendNotification);
    }

    if (file->containsKey (refColourKey))
        refTrackColorType = file->getIntValue (refColourKey);

    if (file->containsKey (shortcutTypeKey))
    {
        // Keeps the index inside the table: with six types, a stored 9 becomes 5 and a negative
        // number becomes 0.
        const auto index = juce::jlimit (0, static_cast<int> (shortcutTypes.size()) - 1, file->getIntValue (shortcutTypeKey));
        if (index != shortcutTypeIndex)
        {
            shortcutTypeIndex = index;
            rebuildShortcutLists();
            repaintRows();
        }
    }
}

// The settings are shared across the process, so a choice made in one switcher also reaches the
// others this way.
void TrackChooser::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == settings && liveProperties() != nullptr)
        loadSettings();
}

//==============================================================================
void TrackChooser::repaintAllTrackPanels()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        for (auto& [track, row] : rows)
            if (track->getTrackPanel() != nullptr)
                track->getTrackPanel()->refreshTrackSwitcher();
        return;
    }

    // The posted refresh finds the rows that exist when it runs, never a track that went since.
    panelRefreshPending = true;
    // Several requests made before the posted work runs end in a single refresh.
    postedWork.triggerAsyncUpdate();
}

void TrackChooser::runPostedWork()
{
    std::vector<PendingEntry> entries;
    {
        // The entries are swapped out under the lock and applied after it is released, so other
        // threads wait only for the swap.
        const std::lock_guard<std::mutex> lock (pendingLock);
        entries.swap (pendingEntries);
    }

    for (const auto& entry : entries)
        applyTrackEntry (entry.track, entry.customIndex, entry.lastUseMs, entry.referenceEnabled);

    // The flag is cleared before the refresh, so a request that comes in meanwhile is not lost.
    if (panelRefreshPending.exchange (false))
        repaintAllTrackPanels();
}

// A track without a row writes -1, -1 and false, the combination applyTrackEntry ignores. A reader
// must take the int, the 64-bit int and the bool in this order.
void TrackChooser::writeTrackEntry (const MainComponent* track, juce::OutputStream& stream) const
{
    const auto* row = rowOf (track);
    stream.writeInt (row != nullptr ? row->customIndex : -1);
    stream.writeInt64 (row != nullptr ? row->lastUseMs : -1);
    stream.writeBool (row != nullptr && row->isReferenceEnabled());
}

void TrackChooser::applyTrackEntry (MainComponent* track, int32_t customIndex, int64_t lastUseMs, bool referenceEnabled)
{
    // A track without a host index keeps its custom position -1 and its flags: only the entry of
    // a track that had no row means nothing.
    if (customIndex == -1 && lastUseMs == -1 && ! referenceEnabled)
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        {
            const std::lock_guard<std::mutex> lock (pendingLock);
            // Only the pointer is queued. When the entry is applied, the track is looked up among
            // the rows first, and an entry whose track has been removed by then is dropped.
            pendingEntries.push_back ({ track, customIndex, lastUseMs, referenceEnabled });
        }
        postedWork.triggerAsyncUpdate();
        return;
    }

    auto* row = rowOf (track);
    if (row == nullptr)
        return;

    row->customIndex = customIndex;
    row->lastUseMs = lastUseMs;
    row->referenceToggle.setToggleState (referenceEnabled, juce::dontSendNotification);
    repaintAllTrackPanels();
}

//==============================================================================
bool TrackChooser::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey)
    {
        // Escape does not go back to the earlier track: like Return, it closes the list and
        // settles on the hovered one.
        hide (shownInEditor);
        return true;
    }
    return false;
}

void TrackChooser::focusLost (FocusChangeType)
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        // A finger that has been lifted still has a last position, which must not keep the list
        // open.
        if (source.isTouch() && ! source.isDragging())
            continue;
        // Focus that goes elsewhere while the pointer is over the switcher, as after a click
        // inside it, does not close the list.
        if (const auto* under = source.getComponentUnderMouse(); under != nullptr && (under == this || isParentOf (under)))
            return;
    }

    hide (shownInEditor);
}

void TrackChooser::inputAttemptWhenModal()
{
    // While the T key is held, key repeats arrive as input outside the list and would otherwise
    // close it.
    if (! isKeyDown (switcherKeyCode))
        hide (shownInEditor);
}

//==============================================================================
void TrackChooser::resized()
{
    const auto W = getWidth();
    sortingLabel.setBounds (8, 16, 52, 18);

    int x = 64;
    constexpr int toggleStep = 52;
    for (auto* toggle : { &dawToggle, &recentToggle, &pitchToggle, &customToggle })
    {
        toggle->setBounds (x, 16, 52, 18);
        x += toggleStep;
    }

    // When the rows need a scroll bar, both buttons on the right move left by its thickness less
    // 3.
    const auto shift = rowContainer.getHeight() > rowViewport.getHeight()
                           ? 3 - scrollBarThickness : 0;
    trackShortcutsButton.setBounds (W - 247 + shift, 16, 94, 20);
    referenceMenuButton.setBounds (W - 143 + shift, 16, 127, 20);
}

void TrackChooser::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    constexpr float corner = 18.0f;

    g.setGradientFill ({ scaled (Palette::grey32), 0.0f, 0.0f, scaled (Palette::grey2C), 0.0f, bounds.getHeight(), false });
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (scaled (Palette::grey26));
    g.drawRoundedRectangle (bounds, corner, 1.0f);
    g.setColour (scaled (Palette::grey28));
    // The box behind the sorting toggles: they reach from 64 to 272 and the box from 61 to 275,
    // which leaves 3 on each side.
    g.fillRoundedRectangle (61.0f, 13.0f, 214.0f, 24.0f, 6.0f);

    if (shownViaButton && shownViaButtonCount <= hintOpenings)
        paintUsageHint (g);
}

void TrackChooser::paintUsageHint (juce::Graphics& g)
{
    constexpr int fullWidth = 280;
    const auto left = customToggle.getRight();
    const auto gap = trackShortcutsButton.getX() - left;
    // The hint is 280 wide where that fits between the last toggle and the shortcuts button, and
    // otherwise fills the gap with smaller type. A gap of 140 halves the fonts, so 15 becomes 7.5.
    const auto width = gap > fullWidth - 1 ? fullWidth : gap;
    const auto shrink = gap > fullWidth - 1 ? 1.0f : static_cast<float> (gap) / static_cast<float> (fullWidth);
    // In a narrow window the button can touch or overlap the toggles, and the hint is then left
    // out.
    if (width <= 0)
        return;

    const auto x = (left + trackShortcutsButton.getX()) / 2 - width / 2;
    const auto white = juce::Colour (Palette::white);

    juce::AttributedString hint;
    hint.append ("Note:", PelinorFonts::arial (15.0f * shrink).boldened(), white);
    hint.append (" The TrackSwitcher is mainly designed\nto use via ", PelinorFonts::arial (14.0f * shrink), white);
    hint.append ("T Key!", PelinorFonts::arial (15.0f * shrink).boldened(), white);
    hint.append ("  (Message " + juce::String (shownViaButtonCount) + "/" + juce::String (hintOpenings) + ")",
                 PelinorFonts::arial (12.0f * shrink), juce::Colour (Palette::greyC8));
    hint.setJustification (juce::Justification::centred);
    hint.draw (g, juce::Rectangle<int> (x, 5, width, 34).toFloat());
}
