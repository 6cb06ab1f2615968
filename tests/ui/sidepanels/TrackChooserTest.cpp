/*
 * Exercises one track switcher shared by several plugin instances: its order, shortcuts, hovering,
 * dragging, stored settings and stored rows. SharedKeyInstances builds one instance per host
 * index; the tests then call the switcher or send it made-up mouse and key events, and read the
 * outcome from rows, windows and editors. Rows are addressed in the order the instances were
 * created, while sortedTracks gives the order of the list, so the two can differ. Sorting,
 * shortcut type, reference colour and the button count also live in the global properties file,
 * which the tests read back.
 */
#include "SideBarPopups.h"
#include "SwitcherTestSupport.h"
#include "support/ComponentLookup.h"
#include "support/MessageLoopWaits.h"

#include "persistence/GlobalPropertiesFile.h"
#include "ui/editor/ControlBar.h"
#include "ui/editor/ShortcutsPanel.h"
#include "ui/editor/TrackChooserRegistry.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/sidepanels/ViewState.h"
#include "ui/trackpanel/TrackPanel.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <numeric>

namespace
{
    // Places in the result follow the instances, not the list on screen: { 1, 0, 2, 3 } means that
    // the first instance sits in slot 1 and the second in slot 0.
    std::vector<int32_t> customIndices (const SharedKeyInstances& tracks)
    {
        std::vector<int32_t> indices;
        for (size_t i = 0; i < tracks.processors.size(); ++i)
            indices.push_back (tracks.row (i).customIndex);
        return indices;
    }

    // `order` holds instance numbers. The result holds editor pointers, so a comparison with
    // sortedTracks checks identity as well as order.
    std::vector<MainComponent*> editorsInOrder (const SharedKeyInstances& tracks, std::vector<size_t> order)
    {
        std::vector<MainComponent*> editors;
        for (auto i : order)
            editors.push_back (&tracks.editor (i));
        return editors;
    }

    /** Opens the switcher in a window past its hover guard. */
    TrackChooser& openSwitcher (SharedKeyInstances& tracks, PluginEditor& window, bool byButton)
    {
        auto& chooser = tracks.chooser();
        chooser.show (window, byButton);
        // Hovering is refused for a short time after this stamp. Zero makes the last change look
        // long past, so a test can hover at once.
        chooser.changeStampMs = 0;
        return chooser;
    }
}

//==============================================================================
TEST (TrackChooserTest, InstancesSharingAHostIdentifierShareOneSwitcherInDawOrder)
{
    for (const auto count : { 2, 8 })
    {
        SCOPED_TRACE (count);
        std::vector<int32_t> hostIndices (static_cast<size_t> (count));
        std::iota (hostIndices.rbegin(), hostIndices.rend(), 0);   // the host lists them backwards
        SharedKeyInstances tracks (hostIndices);

        auto& chooser = tracks.chooser();
        ASSERT_EQ (chooser.getNumRows(), count);
        for (size_t i = 1; i < tracks.processors.size(); ++i)
            EXPECT_EQ (trackChooserFor (tracks.editor (i).ownerId()), &chooser) << "one switcher for the key";

        std::vector<size_t> reversed (static_cast<size_t> (count));
        // Instance numbers by ascending host index: with two instances the host indices are { 1, 0
        // }, so instance 1 has to come first.
        std::iota (reversed.rbegin(), reversed.rend(), size_t { 0 });
        EXPECT_EQ (chooser.sortedTracks (false), editorsInOrder (tracks, reversed));

        // Rows start with the DAW index as custom position and a last use that keeps DAW order.
        for (size_t i = 0; i < tracks.processors.size(); ++i)
        {
            EXPECT_EQ (tracks.row (i).customIndex, hostIndices[i]);
            // A smaller host index gives a later last use: index 0 gets 131072 and index 7 gets
            // 131065. Sorting by the latest use therefore matches the DAW order until a track is
            // really used.
            EXPECT_EQ (tracks.row (i).lastUseMs, 131072 - hostIndices[i]);
        }

        // The synchronous notification runs the toggle's handler before this call returns, so the
        // next line already sees the new sorting.
        chooser.recentToggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (chooser.sortedTracks (false), editorsInOrder (tracks, reversed)) << "never used: DAW order";
        chooser.customToggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (chooser.sortedTracks (false), editorsInOrder (tracks, reversed));
        EXPECT_EQ (getGlobalPropertiesFile().getIntValue (TrackChooser::sortingKey), TrackChooser::customSorting);
    }
}

TEST (TrackChooserTest, SortingByRecentUseDawIndexAndCustomPosition)
{
    SharedKeyInstances tracks ({ 2, -1, 0, 1 });
    auto& chooser = tracks.chooser();

    EXPECT_EQ (chooser.sortedTracks (false), editorsInOrder (tracks, { 1, 2, 3, 0 })) << "no host index comes first";

    chooser.recentToggle.setToggleState (true, juce::sendNotificationSync);
    // The third argument decides whether the switch stamps the track's last use. Track 3 gets a
    // fresh stamp and rises to the top, while the start values keep the others in DAW order as 1,
    // 2, 0.
    chooser.switchToTrack (nullptr, &tracks.editor (3), true, false);
    EXPECT_EQ (chooser.sortedTracks (false), editorsInOrder (tracks, { 3, 1, 2, 0 })) << "a used track goes to the top";
    chooser.switchToTrack (nullptr, &tracks.editor (0), false, false);
    EXPECT_EQ (chooser.sortedTracks (false).front(), &tracks.editor (3)) << "a switch without the stamp keeps the order";

    chooser.customToggle.setToggleState (true, juce::sendNotificationSync);
    tracks.row (0).customIndex = 0;
    tracks.row (1).customIndex = 3;
    tracks.row (2).customIndex = 1;
    tracks.row (3).customIndex = 2;
    EXPECT_EQ (chooser.sortedTracks (false), editorsInOrder (tracks, { 0, 2, 3, 1 }));

    // Reference tracks are the reference rows; the track panels take them last row first.
    tracks.row (2).referenceToggle.setToggleState (true, juce::dontSendNotification);
    tracks.row (1).referenceToggle.setToggleState (true, juce::dontSendNotification);
    // The reference list keeps the current sorting: track 2 has position 1 and track 1 has
    // position 3, so track 2 comes first here and last in the entries for the track panels.
    EXPECT_EQ (chooser.sortedTracks (true), editorsInOrder (tracks, { 2, 1 }));
    EXPECT_EQ (trackChooserEntries (&tracks.editor (0)), editorsInOrder (tracks, { 1, 2 }));
    EXPECT_EQ (chooser.rowNames().front(), "Track 1") << "names from the host";
}

// Fourteen tracks are more than either key range covers, so each case has rows with a key and rows
// without one. The host indices ascend, which makes list order equal to instance order and lets
// row i be compared with shortcut i.
TEST (TrackChooserTest, ShortcutPositionsAndKeys)
{
    std::vector<int32_t> indices (14);
    std::iota (indices.begin(), indices.end(), 0);
    SharedKeyInstances tracks (indices);
    auto& chooser = tracks.chooser();

    struct Case { int type; int keyed; };
    // Types count from 1 when passed in and from 0 in the stored setting. With type 6, rows 0 to 8
    // get their own index and rows 9 to 13 get -1.
    for (const auto c : { Case { 1, 12 }, Case { 6, 9 }, Case { 4, 12 }, Case { 5, 9 } })
    {
        chooser.setShortcutType (c.type);
        EXPECT_EQ (getGlobalPropertiesFile().getIntValue (TrackChooser::shortcutTypeKey), c.type - 1);
        for (size_t i = 0; i < indices.size(); ++i)
            EXPECT_EQ (tracks.row (i).shortcutIndex, (int) i < c.keyed ? (int) i : -1) << "type " << c.type << " row " << i;
    }
    // Relies on the loop ending with type 5, whose keys this text describes.
    EXPECT_EQ (tracks.editor (0).getShortcutsPanel().inputs.switchTracksKey, "ctrl + 1-9");

    chooser.setShortcutType (1);
    auto& window = tracks.window (0);
    const auto f3 = juce::KeyPress (juce::KeyPress::F3Key);
    EXPECT_FALSE (chooser.handleShortcutKey (window, juce::KeyPress (juce::KeyPress::F3Key, juce::ModifierKeys::ctrlModifier, 0), true))
        << "modifiers must match exactly";
    // F3 belongs to the third row, index 2. The last argument allows switching; without it the key
    // still counts as handled, but the window keeps its editor.
    EXPECT_TRUE (chooser.handleShortcutKey (window, f3, false));
    EXPECT_EQ (window.mainComponent, &tracks.editor (0)) << "consumed, but switching is not allowed";
    EXPECT_TRUE (chooser.handleShortcutKey (window, f3, true));
    EXPECT_EQ (window.mainComponent, &tracks.editor (2));
    EXPECT_GT (tracks.row (2).lastUseMs, 131072) << "stamped";
    EXPECT_FALSE (chooser.handleShortcutKey (window, juce::KeyPress (juce::KeyPress::F1Key - 1), true));
    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::F1Key))) << "the window offers keys to the switcher";
    EXPECT_EQ (window.mainComponent, &tracks.editor (0));

    // With two tracks F3 is taken and does nothing.
    SharedKeyInstances two ({ 0, 1 });
    auto& small = two.window (0);
    // F3 asks for index 2, but the last row here has index 1. The key counts as handled all the
    // same.
    EXPECT_TRUE (two.chooser().handleShortcutKey (small, f3, true));
    EXPECT_EQ (small.mainComponent, &two.editor (0));
}

// Follows the switcher through both ways of opening: by key, where hovering previews a track and
// hiding commits it, and by button, where it stays pinned until something closes it. The steps
// build on each other, since the editor that one step leaves in the window is the starting point
// of the next.
TEST (TrackChooserTest, ShowHoverClickAndHide)
{
    SharedKeyInstances tracks ({ 0, 1, 2 });
    auto& window = tracks.window (0);
    auto& chooser = openSwitcher (tracks, window, false);

    ASSERT_EQ (chooser.getParentComponent(), &window);
    EXPECT_EQ (tracks.chooser().shadow.getParentComponent(), &window);
    EXPECT_TRUE (chooser.isCurrentlyModal());
    EXPECT_EQ (chooser.getBounds(), juce::Rectangle<int> (52, 49, 920, 502)) << "3 rows of 145";
    EXPECT_EQ (tracks.row (0).getBounds(), juce::Rectangle<int> (0, 0, 888, 145));
    // Rows are stacked with a gap of 3, so the third starts at 2 * (145 + 3) = 296.
    EXPECT_EQ (tracks.row (2).getY(), 296);
    EXPECT_EQ (tracks.row (1).trackName, "Track 2");
    EXPECT_EQ (tracks.row (1).trackColour, SharedKeyInstances::colourOf (1));

    // Hovering an overview shows that track live, and only its row shows the visible range.
    tracks.row (1).mouseMove (mouseEventAt (tracks.row (1).overview, { 50.0f, 50.0f }));
    EXPECT_EQ (window.mainComponent, &tracks.editor (1));
    EXPECT_TRUE (tracks.row (1).overviewHover);
    EXPECT_TRUE (tracks.row (1).overview.showVisibleRange);
    EXPECT_FALSE (tracks.row (0).overview.showVisibleRange);
    EXPECT_EQ (chooser.currentTrack, &tracks.editor (1));
    EXPECT_EQ (chooser.currentRow(), 1);

    // A menu that just closed blocks hovering for 300 ms.
    chooser.referenceMenuResult (0);
    EXPECT_FALSE (chooser.hoverTrack (&tracks.editor (2)));
    EXPECT_EQ (window.mainComponent, &tracks.editor (1));
    chooser.changeStampMs = 0;

    // Releasing T commits the hovered track and stamps it.
    chooser.hide (nullptr);
    // Hiding detaches the switcher and its shadow from the window; the object lives on and is
    // shown again below.
    EXPECT_EQ (chooser.getParentComponent(), nullptr);
    EXPECT_EQ (chooser.shadow.getParentComponent(), nullptr);
    EXPECT_FALSE (chooser.isCurrentlyModal());
    EXPECT_EQ (window.mainComponent, &tracks.editor (1));
    EXPECT_GT (tracks.row (1).lastUseMs, 131072);

    // Pinned: a click on the row switches and hides; one in the toggle column does neither.
    openSwitcher (tracks, window, true);
    auto& row = tracks.row (2);
    // The row is 888 wide, so this click lands at x = 878, in the toggle column. The one at x = 10
    // counts as a click on the track.
    row.mouseUp (mouseEventAt (row, { (float) row.getWidth() - 10.0f, 60.0f }));
    EXPECT_TRUE (chooser.isShown());
    EXPECT_EQ (window.mainComponent, &tracks.editor (1));
    row.mouseUp (mouseEventAt (row, { 10.0f, 60.0f }));
    EXPECT_FALSE (chooser.isShown());
    EXPECT_EQ (window.mainComponent, &tracks.editor (2));

    // Return and Escape hide it; a hide for another window does nothing.
    auto& other = tracks.window (0);
    openSwitcher (tracks, window, true);
    chooser.hide (&other);
    EXPECT_TRUE (chooser.isShown());
    EXPECT_TRUE (chooser.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (chooser.isShown());

    // A click outside hides it unless T is held.
    openSwitcher (tracks, window, false);
    // The key state comes from a replaceable function, so the test can pretend that T is held.
    // JUCE calls inputAttemptWhenModal when input goes to a component blocked by the modal one,
    // which here stands for the click outside.
    chooser.isKeyDown = [] (int code) { return code == 'T'; };
    chooser.inputAttemptWhenModal();
    EXPECT_TRUE (chooser.isShown());
    chooser.isKeyDown = [] (int) { return false; };
    chooser.inputAttemptWhenModal();
    EXPECT_FALSE (chooser.isShown());
}

TEST (TrackChooserTest, ResetsAndFinishedAnalysesCloseTheOpenUndoHistory)
{
    // The history's rows would name steps that are about to go or to move.
    SharedKeyInstances tracks ({ 0 });
    auto& editor = tracks.editor (0);
    auto& bar = *editor.getControlBar();

    // The changes are kept as functions because each must run while the history is open, which the
    // loop arranges first. They capture the editor by reference, so they must not outlive this
    // test body.
    const std::pair<const char*, std::function<void()>> changes[] {
        { "document reset", [&] { editor.getSession().resetDocument(); } },
        { "analyses finished", [&] { editor.getSession().refreshAfterPitchTracking(); } },
    };

    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        bar.showUndoRedoHistory();
        ASSERT_NE (bar.history, nullptr);
        ASSERT_EQ (bar.history->getParentComponent(), &editor);
        change();
        // Closed means without a parent: the panel object stays, so it can be queried after
        // closing and opened again in the next round.
        EXPECT_EQ (bar.history->getParentComponent(), nullptr);
        EXPECT_FALSE (bar.historyButton.getToggleState());
    }
}

TEST (TrackChooserTest, OpeningClosesEveryTracksFloatingPanels)
{
    SharedKeyInstances tracks ({ 0, 1 });
    auto& window = tracks.window (0);

    // The undo history of the first track, the side bar's popups of the second.
    auto& shown = tracks.editor (0);
    auto& bar = *shown.getControlBar();
    bar.showUndoRedoHistory();
    ASSERT_NE (bar.history, nullptr);
    ASSERT_EQ (bar.history->getParentComponent(), &shown);
    EXPECT_TRUE (bar.historyButton.getToggleState());

    auto& side = *tracks.editor (1).getSideBar();
    side.setBounds (0, 0, 240, side.contentHeight());
    auto& preview = side.previewChooser();
    preview.closedMs = 0;
    preview.showBelow (child<juce::TextButton> (side, "previewAutoCycleButton"), side);
    side.setDetectedScales ({ { 0, 0, 1.0f } });
    openDetectedScalesChooser (side);
    // Without these checks the comparisons with a null parent further down would also pass if the
    // popups had never opened.
    ASSERT_EQ (preview.getParentComponent(), &side);
    ASSERT_EQ (side.detectedScalesPopup().getParentComponent(), &side);

    // The switcher opens in the first track's window only, so the closed popups of the second
    // track show that closing reaches editors outside that window too.
    openSwitcher (tracks, window, true);
    EXPECT_EQ (bar.history->getParentComponent(), nullptr);
    EXPECT_FALSE (bar.historyButton.getToggleState());
    // Here the switcher closed the list and not a click on the button, so the flag must stay
    // clear.
    EXPECT_FALSE (bar.historyClosedByClick) << "the next click on the button opens it";
    EXPECT_EQ (preview.getParentComponent(), nullptr);
    EXPECT_FALSE (child<juce::TextButton> (side, "previewAutoCycleButton").getToggleState());
    EXPECT_EQ (side.detectedScalesPopup().getParentComponent(), nullptr);
    EXPECT_FALSE (side.detectedScalesPopup().isCurrentlyModal());
    EXPECT_FALSE (child<juce::TextButton> (side, "showDetectedScalesButton").getToggleState());
    tracks.chooser().hide (nullptr);
}

// The count only has to tell whether the hint's limit of five is passed, so it stops at 6, the
// first value beyond it. Eight openings store 1, 2, 3, 4, 5, 6, 6, 6.
TEST (TrackChooserTest, ButtonOpeningsCountToSixAndShowTheHintFiveTimes)
{
    SharedKeyInstances tracks ({ 0, 1 });
    auto& window = tracks.window (0);
    auto& chooser = tracks.chooser();

    for (int opening = 1; opening <= 8; ++opening)
    {
        chooser.show (window, true);
        const auto stored = getGlobalPropertiesFile().getIntValue (TrackChooser::shownViaButtonKey);
        EXPECT_EQ (stored, std::min (opening, 6)) << opening;
        EXPECT_EQ (chooser.shownViaButtonCount <= 5, opening <= 5) << "hint drawn";
        chooser.hide (nullptr);
    }

    // The track panel's own button opens it pinned in its window.
    tracks.editor (0).getTrackPanel()->getTrackChooserButton().triggerClick();
    ASSERT_TRUE (MessageLoopWaits::runUntil ([&chooser] { return chooser.isShown(); })) << "the posted click opened nothing";
    EXPECT_TRUE (chooser.isPinned());
    chooser.hide (nullptr);

    // Opening by key counts nothing.
    chooser.show (window, false);
    EXPECT_EQ (getGlobalPropertiesFile().getIntValue (TrackChooser::shownViaButtonKey), 6);
}

TEST (TrackChooserTest, RowHeightsAndScrollingFollowTheWindow)
{
    struct Case { int tracks; int rowHeight; bool scrolls; };
    // Ten rows shrink to 125 each, yet their 1250 pixels, gaps not counted, still need scrolling.
    for (const auto c : { Case { 1, 145, false }, Case { 2, 145, false }, Case { 10, 125, true } })
    {
        SCOPED_TRACE (c.tracks);
        std::vector<int32_t> indices ((size_t) c.tracks);
        std::iota (indices.begin(), indices.end(), 0);
        SharedKeyInstances tracks (indices);
        auto& window = tracks.window (0);
        auto& chooser = openSwitcher (tracks, window, true);

        EXPECT_EQ (tracks.row (0).getHeight(), c.rowHeight);
        // With a scroll bar the rows lose 6 pixels and the viewport gains 9, which leaves 897 -
        // 882 = 15 beside the rows.
        EXPECT_EQ (tracks.row (0).getWidth(), c.scrolls ? 882 : 888);
        EXPECT_EQ (chooser.rowViewport.getWidth(), c.scrolls ? 897 : 888);
        EXPECT_EQ (chooser.rowContainer.getHeight() > chooser.rowViewport.getHeight(), c.scrolls);
        EXPECT_EQ (chooser.trackShortcutsButton.getX(), 920 - 247 + (c.scrolls ? -6 : 0));
        // The shadow reaches 28 pixels past the chooser. withWidth sets its width to 976, which is
        // 920 + 2 * 28, whatever width the chooser itself has.
        EXPECT_EQ (chooser.shadow.getBounds(), chooser.getBounds().expanded (28).withWidth (976));
    }
}

TEST (TrackChooserTest, ReferenceMenuAndToggles)
{
    SharedKeyInstances tracks ({ 0, 1, 2 });
    auto& chooser = tracks.chooser();
    const auto refreshes = [&] (size_t i) { return tracks.editor (i).getTrackPanel()->getTrackSwitcherRefreshCount(); };
    const auto before = refreshes (2);

    chooser.referenceMenuResult (1);
    EXPECT_EQ (chooser.sortedTracks (true).size(), 3u);
    EXPECT_GT (refreshes (2), before) << "every track panel is refreshed";
    EXPECT_TRUE (tracks.editor (0).getSession().isModified()) << "the host stores the flags";

    chooser.referenceMenuResult (2);
    EXPECT_TRUE (chooser.sortedTracks (true).empty());

    // Clears any mark left by the menu actions above, so the check after the toggle cannot pass
    // because of them.
    tracks.editor (1).getSession().setModified (false);
    tracks.row (1).referenceToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (chooser.sortedTracks (true), std::vector<MainComponent*> { &tracks.editor (1) });
    EXPECT_TRUE (tracks.editor (1).getSession().isModified()) << "a toggled flag is stored by the host";

    // Menu results 3, 4 and 5 stand for colour types 0, 1 and 2. This order ends on type 1, so the
    // 2 written to the file below is a real change.
    for (const auto id : { 3, 5, 4 })
    {
        chooser.referenceMenuResult (id);
        EXPECT_EQ (chooser.refTrackColorType, id - 3);
        EXPECT_EQ (trackChooserValueFor (tracks.editor (0).ownerId()), id - 3);
        EXPECT_EQ (getGlobalPropertiesFile().getIntValue (TrackChooser::refColourKey), id - 3);
    }

    // Settings changed elsewhere arrive through the file's change message.
    getGlobalPropertiesFile().setValue (TrackChooser::refColourKey, 2);
    getGlobalPropertiesFile().setValue (TrackChooser::shortcutTypeKey, 99);
    getGlobalPropertiesFile().setValue (TrackChooser::sortingKey, 7);
    // Calling the loader directly avoids waiting for the change message. The stored shortcut type
    // counts from 0, so 99 is cut to 5, the index of type 6.
    chooser.loadSettings();
    EXPECT_EQ (chooser.refTrackColorType, 2);
    EXPECT_EQ (chooser.shortcutTypeIndex, 5) << "clamped";
    EXPECT_TRUE (chooser.customToggle.getToggleState()) << "any other value is Custom";
}

TEST (TrackChooserTest, CustomOrderDragStaysInTheListAndKeepsPositionsDense)
{
    SharedKeyInstances tracks ({ 0, 1, 2, 3 });
    auto& window = tracks.window (0);
    auto& chooser = openSwitcher (tracks, window, true);
    chooser.customToggle.setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (tracks.row (0).overview.getX(), 26) << "room for the drag handle";

    // Drag the first row below the second one.
    auto& row = tracks.row (0);
    const auto height = row.getHeight();
    // x = 10 lies in the 26 pixels left of the overview, where a press starts a drag under Custom
    // sorting.
    row.mouseDown (mouseEventAt (row, { 10.0f, 20.0f }));
    ASSERT_TRUE (row.dragging);
    // The pointer moves from y = 20 to 20 + height + 20, so the row follows by height + 20. That
    // is past the top of the second slot, and the first two rows swap positions.
    row.mouseDrag (mouseEventAt (row, { 10.0f, 20.0f + (float) height + 20.0f }));
    EXPECT_EQ (row.getY(), height + 20);
    EXPECT_EQ (customIndices (tracks), (std::vector<int32_t> { 1, 0, 2, 3 }));
    EXPECT_EQ (tracks.row (1).getY(), 0) << "the others move into their slots";

    // Up and down it stops one pixel past the list.
    row.mouseDrag (mouseEventAt (row, { 10.0f, -5000.0f }));
    EXPECT_EQ (row.getY(), -1);
    row.mouseDrag (mouseEventAt (row, { 10.0f, 5000.0f }));
    EXPECT_EQ (row.getY(), chooser.rowContainer.getHeight() - height + 1);
    // The dragged row holds position 3 and the others have closed up to 0, 1 and 2, so no position
    // is missing or used twice.
    EXPECT_EQ (customIndices (tracks), (std::vector<int32_t> { 3, 0, 1, 2 }));

    row.mouseUp (mouseEventAt (row, { 10.0f, 20.0f }));
    EXPECT_FALSE (row.dragging);
    EXPECT_EQ (row.getY(), 3 * (height + TrackChooser::rowGap)) << "snaps to its slot";
    EXPECT_TRUE (chooser.isShown()) << "the end of a drag is no click";

    // Without Custom sorting the handle area is an ordinary part of the row.
    chooser.dawToggle.setToggleState (true, juce::sendNotificationSync);
    auto& last = tracks.row (3);
    last.mouseDown (mouseEventAt (last, { 10.0f, 20.0f }));
    EXPECT_FALSE (last.dragging);
    last.mouseUp (mouseEventAt (last, { 10.0f, 20.0f }));
    EXPECT_FALSE (chooser.isShown());
    EXPECT_EQ (window.mainComponent, &tracks.editor (3));

    // Removing a track lowers the positions after it.
    chooser.customToggle.setToggleState (true, juce::sendNotificationSync);
    // The positions before this are { 3, 0, 1, 2 }. Taking out the third track frees position 1,
    // so 3 becomes 2 and 2 becomes 1, while 0 stays.
    unregisterFromTrackChooser (tracks.editor (2).ownerId(), &tracks.editor (2));
    EXPECT_EQ (chooser.getNumRows(), 3);
    EXPECT_EQ (tracks.row (0).customIndex, 2);
    EXPECT_EQ (tracks.row (1).customIndex, 0);
    EXPECT_EQ (tracks.row (3).customIndex, 1);
}

// Writes entries for an editor with a row and one without, then reads both back for a different
// track, so matching values can only come from the stream.
TEST (TrackChooserTest, StoredRowEntriesRoundTrip)
{
    SharedKeyInstances tracks ({ 0, -1 });
    auto& chooser = tracks.chooser();
    const auto* owner = tracks.editor (0).ownerId();

    tracks.row (0).customIndex = 4;
    tracks.row (0).lastUseMs = 1'700'000'000'123;
    tracks.row (0).referenceToggle.setToggleState (true, juce::dontSendNotification);

    juce::MemoryOutputStream out;
    MainComponent::writeTrackChooserRow (owner, &tracks.editor (0), out);
    // This editor has no row in the switcher, yet its entry takes the full 13 bytes. The fixed
    // size keeps a reader in step with whatever follows.
    MainComponent stranger;
    MainComponent::writeTrackChooserRow (owner, &stranger, out);
    ASSERT_EQ (out.getDataSize(), 26u) << "13 bytes each";

    // The false tells JUCE not to copy the data, so `out` must stay alive and unchanged while `in`
    // is read.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    MainComponent::readTrackChooserRow (owner, &tracks.editor (1), in);
    EXPECT_EQ (tracks.row (1).customIndex, 4);
    EXPECT_EQ (tracks.row (1).lastUseMs, 1'700'000'000'123);
    EXPECT_TRUE (tracks.row (1).isReferenceEnabled());

    // The entry of a track without a row changes nothing and is consumed all the same.
    MainComponent::readTrackChooserRow (owner, &tracks.editor (1), in);
    EXPECT_EQ (tracks.row (1).customIndex, 4);
    EXPECT_TRUE (tracks.row (1).isReferenceEnabled());
    EXPECT_TRUE (in.isExhausted());

    // A track without a host index keeps its reference flag through a save.
    tracks.row (1).customIndex = -1;
    // Cleared first, so that a set flag at the end must have come from the entry. The index
    // likewise has to change from 4 to -1.
    tracks.row (0).referenceToggle.setToggleState (false, juce::dontSendNotification);
    juce::MemoryOutputStream again;
    chooser.writeTrackEntry (&tracks.editor (1), again);
    juce::MemoryInputStream back (again.getData(), again.getDataSize(), false);
    MainComponent::readTrackChooserRow (owner, &tracks.editor (0), back);
    EXPECT_TRUE (tracks.row (0).isReferenceEnabled());
    EXPECT_EQ (tracks.row (0).customIndex, -1);
}

TEST (TrackChooserTest, SwitchingTracksCarriesTheViewToTheNextEditor)
{
    SharedKeyInstances tracks ({ 0, 1 });
    auto& window = tracks.window (0);
    auto& first = tracks.editor (0);
    first.getTrackPanel()->setEditMode (TrackPanel::timingMode, false);
    first.getTrackPanel()->setViewStyle (true, false);
    first.getTrackPanel()->getHorizontalZoomSlider().setValue (700.0, juce::dontSendNotification);
    first.setSideBarShown (true);
    first.resized();
    const auto state = first.captureViewState();
    EXPECT_TRUE (state.sideBarShown);
    EXPECT_EQ (state.editMode, TrackPanel::timingMode);

    // A window is passed this time, so the switch replaces the editor shown in it and hands the
    // view over to the new one.
    tracks.chooser().switchToTrack (&window, &tracks.editor (1), true, false);
    auto& second = tracks.editor (1);
    ASSERT_EQ (window.mainComponent, &second);
    EXPECT_EQ (second.getTrackPanel()->getEditMode(), TrackPanel::timingMode);
    EXPECT_TRUE (second.getTrackPanel()->showsPitchTrack());
    EXPECT_FALSE (second.getTrackPanel()->coloursRelativeToNote());
    EXPECT_EQ (second.getTrackPanel()->getHorizontalZoomSlider().getValue(), 700.0);
    EXPECT_TRUE (second.isSideBarShown());
    EXPECT_EQ (second.getBounds(), window.getLocalBounds());
}
