/*
 * Checks the small tool bar that the track panel shows in harmony mode: its place, its add and
 * subtract tools, and its clear and expand buttons. The tests switch the panel's edit mode, click
 * the bar's buttons and then look at the panel, the model's harmony timeline and the edit history.
 * The add or subtract choice is read both from the buttons and from the panel, because the panel's
 * answer decides what a drag does.
 */
#include "ui/support/TrackPanelDocument.h"
#include "support/CentreClick.h"

#include "model/DocumentModel.h"
#include "ui/sidepanels/HarmonizerControlBar.h"

#include <gtest/gtest.h>

namespace
{
    class HarmonyControlBar : public ::testing::Test
    {
    protected:
        // Returns a copy of the first timeline, so a saved result stays as it was while later
        // edits change the model.
        std::vector<TimeRange> timeline() const   { return document.model().getHarmonyTimelines().at (0); }

        struct ChangeCounter : juce::ChangeListener
        {
            void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
            int count = 0;
        };

        TrackPanelDocument document;
        TrackPanel& panel { document.panel() };
        // Initialised from the panel, which comes from the document, so these three members must
        // keep their order.
        HarmonizerControlBar& bar { *panel.getHarmonizerControlBar() };
    };
}

TEST_F (HarmonyControlBar, ShownOnlyInHarmonyModeAtTheTopOfTheView)
{
    EXPECT_FALSE (bar.isVisible());
    panel.setEditMode (TrackPanel::harmonyMode, false);
    ASSERT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getParentComponent(), &panel);

    // Subtracting the panel's position turns a place in the view into panel coordinates. With a
    // view 800 wide and the panel at x = -200, the left edge is 400 + 200 - 59 = 541.
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (document.editor->getTrackViewport().getViewWidth() / 2 - panel.getX() - 59,
                                                      28 - panel.getY(), 86, 24));

    // Buttons left to right: clear, subtract, add, expand.
    EXPECT_EQ (bar.clearButton.getBounds(), juce::Rectangle<int> (3, 3, 18, 18));
    // Buttons are 18 wide with gaps of 3, so each starts 21 after the one before: 3, 24, 45, 66.
    EXPECT_EQ (bar.subtractToolButton.getBounds(), juce::Rectangle<int> (24, 3, 18, 18));
    EXPECT_EQ (bar.addToolButton.getBounds(), juce::Rectangle<int> (45, 3, 18, 18));
    EXPECT_EQ (bar.expandButton.getBounds(), juce::Rectangle<int> (66, 3, 18, 18));
    EXPECT_EQ (bar.clearButton.getTooltip(), "Clear Harmony Timeline");
    EXPECT_EQ (bar.expandButton.getTooltip(), "Expand Harmony Timeline on the Arrangement");

    panel.setEditMode (TrackPanel::pitchAmplitudeMode, false);
    EXPECT_FALSE (bar.isVisible());
}

TEST_F (HarmonyControlBar, ExactlyOneToolIsOnAndTheDragsFollowIt)
{
    panel.setEditMode (TrackPanel::harmonyMode, false);

    struct Case { juce::Button* pressed; bool addsAfter; };
    // The first case presses nothing and checks the default. Each tool is then pressed twice,
    // since a second press must leave it on and not toggle it off.
    const Case cases[] = { { nullptr, true }, { &bar.subtractToolButton, false }, { &bar.subtractToolButton, false },
                           { &bar.addToolButton, true }, { &bar.addToolButton, true } };

    for (const auto& c : cases)
    {
        if (c.pressed != nullptr)
            click (*c.pressed);

        EXPECT_EQ (bar.addToolButton.getToggleState(), c.addsAfter);
        EXPECT_NE (bar.subtractToolButton.getToggleState(), bar.addToolButton.getToggleState()) << "one of the two";
        EXPECT_EQ (panel.addsHarmonyRanges(), c.addsAfter);
    }

    // The choice survives leaving and re-entering the mode.
    click (bar.subtractToolButton);
    panel.setEditMode (TrackPanel::timingMode, false);
    panel.setEditMode (TrackPanel::harmonyMode, false);
    EXPECT_TRUE (bar.subtractToolButton.getToggleState());
}

TEST_F (HarmonyControlBar, ClearAndExpandAreOneUndoableStepEachAndRedrawTheOverview)
{
    panel.setEditMode (TrackPanel::harmonyMode, false);
    auto& model = document.model();
    ChangeCounter overview;
    panel.getViewBroadcaster().addChangeListener (&overview);

    model.clearHarmonyTimeline (0);
    model.addHarmonyRange (0, 1.0f, 2.0f, true);
    model.addHarmonyRange (0, 3.0f, 4.0f, true);
    const auto drawn = timeline();
    ASSERT_EQ (drawn.size(), 2u);
    const auto steps = model.getHistory().size();

    // Taking the flag also resets it, so the check after the click sees only what expanding
    // marked.
    panel.takeOverviewDirty();   // what the drawing marked
    click (bar.expandButton);
    ASSERT_EQ (model.getHistory().size(), steps + 1);
    EXPECT_EQ (model.editKindName (model.getHistory().back().records.front().kind, false), "Harmony Timeline");
    ASSERT_EQ (timeline().size(), 1u);
    EXPECT_EQ (timeline().front().start, 0.0f);
    EXPECT_GT (timeline().front().end, static_cast<float> (TrackPanelDocument::secondClipStart)) << "to the arrangement's end";
    EXPECT_TRUE (panel.takeOverviewDirty());

    document.editor->undo (1);
    EXPECT_EQ (timeline(), drawn) << "one undo brings the two ranges back";

    click (bar.clearButton);
    EXPECT_TRUE (timeline().empty());
    click (bar.clearButton);
    // Two and not three: the undone expand step is dropped when the first Clear records, leaving
    // steps + 1, and the second Clear makes it steps + 2.
    EXPECT_EQ (model.getHistory().size(), steps + 2) << "Clear on an empty timeline still records";
    document.editor->undo (2);
    EXPECT_EQ (timeline(), drawn);
    document.editor->redo (1);
    EXPECT_TRUE (timeline().empty());

    // JUCE delivers change messages asynchronously and merges pending ones, so the count is at
    // least 1 and not one per edit.
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_GE (overview.count, 1) << "the overview hears of it";
    // The broadcaster outlives this local listener and keeps only a pointer to it, so it must be
    // removed before the test returns.
    panel.getViewBroadcaster().removeChangeListener (&overview);
}
