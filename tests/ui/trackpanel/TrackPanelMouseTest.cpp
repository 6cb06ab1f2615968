#include "ui/support/TrackPanelDocument.h"

#include "model/DocumentModel.h"

#include <gtest/gtest.h>

namespace
{
    using Mods = juce::ModifierKeys;

    /** Mouse events as the framework sends them to the panel, at panel positions. */
    struct Mouse
    {
        explicit Mouse (TrackPanel& p) : panel (p) {}

        juce::MouseEvent at (juce::Point<float> position, Mods mods = {}, int clicks = 1) const
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
                     0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, juce::Time::getCurrentTime(), pressedAt,
                     juce::Time::getCurrentTime(), clicks, position != pressedAt };
        }

        void move (juce::Point<float> p)                    { panel.mouseMove (at (p)); }
        void press (juce::Point<float> p, Mods mods = Mods::leftButtonModifier, int clicks = 1)
        {
            pressedAt = p;
            panel.mouseDown (at (p, mods, clicks));
        }
        void drag (juce::Point<float> p, Mods mods = Mods::leftButtonModifier) { panel.mouseDrag (at (p, mods)); }
        void release (juce::Point<float> p, Mods mods = Mods::leftButtonModifier, int clicks = 1)
        {
            panel.mouseUp (at (p, mods, clicks));
        }

        TrackPanel& panel;
        juce::Point<float> pressedAt;
    };

    /** Whether the lasso component is among the panel's children. */
    bool showsLasso (const TrackPanel& panel)
    {
        for (const auto* child : panel.getChildren())
            if (dynamic_cast<const juce::LassoComponent<int>*> (child) != nullptr)
                return true;
        return false;
    }

    /** The panel of an empty editor with display items laid out by hand, for the geometry of
        hovering. */
    struct HandLaidItems : ::testing::Test
    {
        HandLaidItems()
        {
            editor.resized();
            TrackPanelDocument::dispatchPendingMessages();
        }

        void setItems (std::vector<juce::Rectangle<int>> rects)
        {
            auto& p = *editor.trackPanel;
            p.itemRects = std::move (rects);
            p.itemInactive.assign (p.getItemRects().size(), false);
            p.mouseExit (Mouse (p).at ({}));
            ASSERT_EQ (p.getHoveredItem(), -1);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
    };
}

TEST_F (HandLaidItems, HoverRectangleFramesTheNoteWithRoomForHandles)
{
    auto& panel = *editor.trackPanel;
    Mouse mouse (panel);

    struct Case { juce::Rectangle<int> note, hover; };
    const Case cases[] = {
        { { 300, 200, 10, 20 }, { 305 - 42, 210 - 22, 84, 44 } },                // narrow and flat: centred
        { { 300, 200, 100, 20 }, { 290, 210 - 22, 120, 44 } },                   // wide: 10 px either side
        { { 300, 200, 100, 40 }, { 290, 200 - 8 - 10, 120, 40 + 16 + 20 } },     // tall: 10 px above and below
        { { 300, 200, 61, 25 }, { 300 + 30 - 42, 200 - 8 + 20 - 22, 84, 44 } },  // just under three handles
    };

    for (const auto& c : cases)
    {
        setItems ({ c.note });
        mouse.move (c.note.getCentre().toFloat());
        EXPECT_EQ (panel.getHoveredItem(), 0);
        EXPECT_EQ (panel.getHoverRect(), c.hover) << c.note.toString();
        EXPECT_TRUE (panel.isMouseInsideNote());
    }
}

TEST_F (HandLaidItems, HotZoneReachesAboveAndBelowAndTheHoveredNoteKeepsTheMouse)
{
    auto& panel = *editor.trackPanel;
    Mouse mouse (panel);
    const juce::Rectangle<int> note { 300, 300, 100, 20 };

    struct Case { int y; int hovered; };
    const Case cases[] = { { 300 - 35, -1 }, { 300 - 34, 0 }, { 320 + 67, 0 }, { 320 + 68, -1 } };

    for (const auto& c : cases)
    {
        setItems ({ note });
        mouse.move ({ 350.0f, static_cast<float> (c.y) });
        EXPECT_EQ (panel.getHoveredItem(), c.hovered) << c.y;
    }

    // Beside a narrow note its wider hover rectangle, and 30 px below it, keep it hovered where
    // the note's own zone ends.
    setItems ({ { 300, 300, 10, 20 } });
    mouse.move ({ 305.0f, 310.0f });
    ASSERT_EQ (panel.getHoveredItem(), 0);
    const auto keep = panel.getHoverRect().withHeight (panel.getHoverRect().getHeight() + 30);
    mouse.move ({ static_cast<float> (keep.getRight() - 1), static_cast<float> (keep.getBottom() - 1) });
    EXPECT_EQ (panel.getHoveredItem(), 0) << "outside the note's zone, inside the kept zone";
    EXPECT_FALSE (panel.isMouseInsideNote());
    mouse.move ({ static_cast<float> (keep.getRight()), static_cast<float> (keep.getBottom() - 1) });
    EXPECT_EQ (panel.getHoveredItem(), -1);
}

TEST_F (HandLaidItems, OverlappingNotesGoToTheLowerIndexAndInactiveOnesNever)
{
    auto& panel = *editor.trackPanel;
    Mouse mouse (panel);

    setItems ({ { 300, 300, 100, 20 }, { 350, 300, 100, 20 } });
    mouse.move ({ 375.0f, 310.0f });
    EXPECT_EQ (panel.getHoveredItem(), 0);

    setItems ({ { 300, 300, 100, 20 }, { 350, 300, 100, 20 } });
    panel.itemInactive[0] = true;
    mouse.move ({ 375.0f, 310.0f });
    EXPECT_EQ (panel.getHoveredItem(), 1);

    mouse.move ({ 900.0f, 900.0f });
    EXPECT_EQ (panel.getHoveredItem(), -1);
    EXPECT_FALSE (panel.isMouseInsideNote());

    panel.mouseExit (mouse.at ({ 0.0f, 0.0f }));
    EXPECT_EQ (panel.getHoverPosition(), juce::Point<int> (-1, -1));
    EXPECT_EQ (panel.getHoverTime(), -1.0f);
}

TEST (TrackPanelMouse, LassoOverEmptySpaceSelectsTheNotesItCrosses)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    Mouse mouse (panel);

    // Around the first three notes of the lead, starting above them in empty space.
    const auto& first = panel.getItemRects()[0];
    const auto& third = panel.getItemRects()[2];
    const juce::Point<float> start { static_cast<float> (first.getX() - 5), static_cast<float> (std::min (first.getY(), third.getY()) - 120) };
    mouse.move (start);
    ASSERT_EQ (panel.getHoveredItem(), -1);

    mouse.press (start);
    EXPECT_TRUE (panel.isLassoActive());
    EXPECT_TRUE (showsLasso (panel));
    EXPECT_TRUE (panel.isPressActive());
    EXPECT_EQ (panel.getPlayPositionRequest(), -1.0f) << "the left button moves no play position";

    const juce::Point<float> end { static_cast<float> (third.getRight() - 2), static_cast<float> (std::max (first.getBottom(), third.getBottom()) + 5) };
    mouse.drag (end);
    mouse.release (end);

    EXPECT_EQ (panel.getLassoSelection().getItemArray(), juce::Array<int> ({ 0, 1, 2 }));
    EXPECT_FALSE (panel.isLassoActive());
    EXPECT_FALSE (showsLasso (panel));
    EXPECT_FALSE (panel.isPressActive());

    // With Shift a second lasso adds; with Ctrl it toggles them out again.
    const auto& fifth = panel.getItemRects()[4];
    const juce::Point<float> from { static_cast<float> (fifth.getX() - 3), static_cast<float> (fifth.getY() - 3) };
    const juce::Point<float> to { static_cast<float> (fifth.getRight() - 2), static_cast<float> (fifth.getBottom() + 2) };
    for (const auto& [mods, expected] : { std::pair<Mods, juce::Array<int>> { Mods::shiftModifier, { 0, 1, 2, 4 } },
                                          std::pair<Mods, juce::Array<int>> { Mods::ctrlModifier, { 0, 1, 2 } } })
    {
        mouse.move ({ from.x, from.y - 200.0f });
        mouse.press (from, mods.withFlags (Mods::leftButtonModifier));
        mouse.drag (to, mods.withFlags (Mods::leftButtonModifier));
        mouse.release (to, mods.withFlags (Mods::leftButtonModifier));
        auto selected = panel.getLassoSelection().getItemArray();
        selected.sort();
        EXPECT_EQ (selected, expected);
    }
}

TEST (TrackPanelMouse, RightPressRequestsThePlayPositionWithoutALasso)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    Mouse mouse (panel);
    int broadcasts = 0;

    struct Counter : juce::ChangeListener
    {
        explicit Counter (int& n) : count (n) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int& count;
    } counter (broadcasts);
    panel.getCycleBroadcaster().addChangeListener (&counter);

    mouse.move ({ 600.0f, 5.0f });
    mouse.press ({ 600.0f, 5.0f }, Mods::rightButtonModifier);
    EXPECT_FALSE (panel.isLassoActive());
    EXPECT_FLOAT_EQ (panel.getPlayPositionRequest(), 600.0f / panel.getPxPerSecond());
    mouse.release ({ 600.0f, 5.0f }, Mods::rightButtonModifier);
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_EQ (broadcasts, 1);

    // A double click in empty space asks for the play position there too.
    panel.takePlayPositionRequest();
    mouse.press ({ 700.0f, 5.0f });
    mouse.release ({ 700.0f, 5.0f }, Mods::leftButtonModifier, 2);
    EXPECT_FLOAT_EQ (panel.getPlayPositionRequest(), 700.0f / panel.getPxPerSecond());
    panel.getCycleBroadcaster().removeChangeListener (&counter);
}

TEST (TrackPanelMouse, WhileATransferRecordsTheMouseEditsNothingButTheGestureStillEnds)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    Mouse mouse (panel);

    mouse.move ({ 600.0f, 5.0f });
    mouse.press ({ 600.0f, 5.0f });
    ASSERT_TRUE (panel.isLassoActive());

    // Recording starts in the middle of the gesture.
    document.editor->getSession().transferFileOpen = true;
    mouse.drag ({ 900.0f, 900.0f });
    mouse.release ({ 900.0f, 900.0f });
    EXPECT_FALSE (panel.isLassoActive());
    EXPECT_FALSE (showsLasso (panel));
    EXPECT_FALSE (panel.isPressActive());
    EXPECT_TRUE (panel.getLassoSelection().getItemArray().isEmpty());

    mouse.press ({ 600.0f, 5.0f }, Mods::rightButtonModifier);
    EXPECT_EQ (panel.getPlayPositionRequest(), -1.0f);
    EXPECT_FALSE (panel.isPressActive());
}

TEST (TrackPanelMouse, HarmonyDragsEditTimelineZeroInEitherDirection)
{
    TrackPanelDocument document;
    auto& panel = document.panel();
    auto& model = document.model();
    Mouse mouse (panel);
    panel.setEditMode (TrackPanel::harmonyMode, false);

    const auto x0 = 2.0f * panel.getPxPerSecond(), x1 = 3.0f * panel.getPxPerSecond();
    const auto historyBefore = model.getHistory().size();

    // A click that does not move records nothing.
    mouse.press ({ x0, 5.0f });
    mouse.release ({ x0, 5.0f });
    EXPECT_EQ (model.getHistory().size(), historyBefore);

    for (const auto& [from, to] : { std::pair<float, float> { x0, x1 }, std::pair<float, float> { x1, x0 } })
    {
        model.clearHarmonyTimeline (0);
        const auto history = model.getHistory().size();
        mouse.press ({ from, 5.0f });
        mouse.drag ({ to, 5.0f });
        EXPECT_EQ (model.getHistory().size(), history) << "the drag records nothing";
        EXPECT_NEAR (panel.getCyclePreview().first, 2.0f, 1.0e-4f);
        mouse.release ({ to, 5.0f });

        EXPECT_EQ (model.getHistory().size(), history + 1);
        ASSERT_EQ (model.getHarmonyTimelines()[0].size(), 1u);
        EXPECT_NEAR (model.getHarmonyTimelines()[0][0].start, 2.0, 1.0e-4);
        EXPECT_NEAR (model.getHarmonyTimelines()[0][0].end, 3.0, 1.0e-4);
        EXPECT_EQ (panel.getCyclePreview().first, -1.0f);
    }
}
