/*
 * Sends hand-made mouse events straight to the track panel's handlers and checks what it hovers,
 * selects, requests and records. The fixture builds an editor with one short note and searches the
 * zoom sliders until the note has an exact pixel size, which lets the hover geometry be checked to
 * the pixel. The other tests use a ready document and play whole gestures: a move sets the hovered
 * item, a press starts the lasso, play request or harmony drag, and the release ends it. That
 * order matters, since the hover left by the last move decides what a press acts on.
 */
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "support/AnalysisResultFixtures.h"

#include <gtest/gtest.h>

namespace
{
    using Mods = juce::ModifierKeys;

    /** Mouse events as the framework sends them to the panel, at panel positions. */
    struct Mouse
    {
        explicit Mouse (TrackPanel& p) : panel (p) {}

        // The stored press position goes in as the mouse-down position, and the last argument,
        // whether the mouse was dragged, is true only when the event lies elsewhere. A press and
        // release at one point therefore counts as a click, while a release a pixel away counts as
        // a drag.
        juce::MouseEvent at (juce::Point<float> position, Mods mods = {}, int clicks = 1) const
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
                     0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, juce::Time::getCurrentTime(), pressedAt,
                     juce::Time::getCurrentTime(), clicks, position != pressedAt };
        }

        void move (juce::Point<float> p)                    { panel.mouseMove (at (p)); }
        void press (juce::Point<float> p, Mods mods = Mods::leftButtonModifier, int clicks = 1)
        {
            // Stored before the event is built, so that the press reports itself as its own
            // mouse-down position and not as a drag from the previous one.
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

    /** An editor whose one source has one short note (frames 0 to 20) on one or two clips, the
        note's rectangle shaped through the zoom sliders as the user sizes it: the horizontal
        slider sets its width, the amplitude slider its height. For the geometry of hovering. */
    struct ShapedNotes : ::testing::Test
    {
        ShapedNotes()
        {
            editor.resized();
            // Delivers what construction and layout have queued, so that no late message arrives
            // in the middle of a test.
            TrackPanelDocument::dispatchPendingMessages();
            auto& model = editor.getSession().model;
            source = model.addSource (SourceData (nullptr, 0, makeConstantResult (400, 44100.0, 220.0f, { 0, 20 }), 440.0f));
            // An even loudness over all frames, set before a clip exists, so it is in place when
            // the display lists are first built.
            std::fill (model.findSource (source)->loudness.begin(), model.findSource (source)->loudness.end(), 0.5f);
        }

        // Every call places the same source at the same times, so a second clip's note lies
        // exactly over the first one's. The panel draws and hit-tests from its display lists,
        // which is why they are rebuilt after the model changes.
        int32_t addClip()
        {
            const auto id = editor.getSession().model.addClip (source, 1.0, 3.0, 0.0, 2.0, 1.0, {});
            panel().rebuildDisplayLists();
            return id;
        }

        TrackPanel& panel() { return *editor.getTrackPanel(); }

        /** The smallest slider value at which the item's extent reaches the target (the extent
            grows with the value). */
        int settle (juce::Slider& slider, int target, int item, bool width)
        {
            // The slider is set without notifying its listeners, so the zoom has to be applied by
            // hand before the item's bounds are read.
            const auto extent = [&] (double value)
            {
                slider.setValue (value, juce::dontSendNotification);
                panel().applyZoomSliders (true);
                const auto r = panel().getItemBounds (item);
                return width ? r.getWidth() : r.getHeight();
            };
            auto low = slider.getMinimum(), high = slider.getMaximum();
            // Halves the range 60 times, with high moving only to values that reach the target. If
            // the target is first reached at 37.5 in a range of 0 to 100, the probes run 50
            // (high), 25 (low), 37.5 (high) and then close in from below.
            for (auto i = 0; i < 60; ++i)
            {
                const auto middle = 0.5 * (low + high);
                (extent (middle) < target ? low : high) = middle;
            }
            // Measures once more at high, because the last probe may have been a low one; this
            // also leaves the slider and the panel at the value found.
            return extent (high);
        }

        /** Sizes the first note's rectangle; the mouse leaves the panel. */
        juce::Rectangle<int> shapeNote (int width, int height)
        {
            auto& p = panel();
            // Bounds are whole pixels and could jump past the wanted size, so both results are
            // checked for an exact match. The sizes in the tests are ones the sliders can reach.
            EXPECT_EQ (settle (p.getHorizontalZoomSlider(), width, 0, true), width);
            EXPECT_EQ (settle (p.getAmplitudeZoomSlider(), height, 0, false), height);
            // A hover left from the previous shape would influence the next hit test, so it is
            // dropped here.
            p.mouseExit (Mouse (p).at ({}));
            EXPECT_EQ (p.getHoveredItem(), -1);
            return p.getItemBounds (0);
        }

        // Declared before the editor because members are built in order and destroyed in reverse:
        // JUCE is running before the editor exists and shuts down after it is gone.
        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
        int32_t source = -1;
    };
}

TEST_F (ShapedNotes, HoverRectangleFramesTheNoteWithRoomForHandles)
{
    addClip();
    auto& panel = this->panel();
    Mouse mouse (panel);

    // Expected hover rectangles around a note (x, y, w, h): 84 x 44 centred unless the note needs more.
    struct Case { int w, h; std::function<juce::Rectangle<int> (juce::Rectangle<int>)> hover; const char* what; };
    // Works from the doubled centre to stay in whole pixels. A note at x = 100 with width 10 gives
    // 210 / 2 - 42 = 63, so the 84 px rectangle spans 63 to 147 around the centre 105.
    const auto centredX = [] (juce::Rectangle<int> n) { return (2 * n.getX() + n.getWidth()) / 2 - 42; };
    const auto centredY = [] (juce::Rectangle<int> n) { return (2 * n.getY() + n.getHeight()) / 2 - 22; };
    // The wide note at x = 300 is framed from 290 to 410. The tall one at y = 200 is framed from
    // 182 to 258, which is 18 px beyond the note at both ends.
    const Case cases[] = {
        { 10, 20, [&] (auto n) { return juce::Rectangle<int> (centredX (n), centredY (n), 84, 44); }, "narrow and flat: centred" },
        { 100, 20, [&] (auto n) { return juce::Rectangle<int> (n.getX() - 10, centredY (n), 120, 44); }, "wide: 10 px either side" },
        { 100, 40, [&] (auto n) { return juce::Rectangle<int> (n.getX() - 10, n.getY() - 8 - 10, 120, 40 + 16 + 20); }, "tall: 10 px above and below" },
        { 61, 25, [&] (auto n) { return juce::Rectangle<int> (centredX (n), centredY (n), 84, 44); }, "just under three handles" },
    };

    for (const auto& c : cases)
    {
        const auto note = shapeNote (c.w, c.h);
        mouse.move (note.getCentre().toFloat());
        EXPECT_EQ (panel.getHoveredItem(), 0) << c.what;
        EXPECT_EQ (panel.getHoverRect(), c.hover (note)) << c.what << " " << note.toString();
        EXPECT_TRUE (panel.isMouseInsideNote()) << c.what;
    }
}

TEST_F (ShapedNotes, HotZoneReachesAboveAndBelowAndTheHoveredNoteKeepsTheMouse)
{
    addClip();
    auto& panel = this->panel();
    Mouse mouse (panel);
    const auto note = shapeNote (100, 20);

    struct Case { int y; int hovered; };
    // The zone reaches 34 px above the top edge and 67 px below the bottom edge. For a note from y
    // = 300 to 320, 266 and 387 still hover it, while 265 and 388 do not.
    const Case cases[] = { { note.getY() - 35, -1 }, { note.getY() - 34, 0 }, { note.getBottom() + 67, 0 }, { note.getBottom() + 68, -1 } };

    for (const auto& c : cases)
    {
        // Without this reset the note hovered by the previous case could keep the mouse, and the
        // edge measured would be that of the kept zone.
        panel.mouseExit (mouse.at ({}));
        mouse.move ({ static_cast<float> (note.getCentreX()), static_cast<float> (c.y) });
        EXPECT_EQ (panel.getHoveredItem(), c.hovered) << c.y - note.getY();
    }

    // Beside a narrow note its wider hover rectangle, and 30 px below it, keep it hovered where
    // the note's own zone ends.
    const auto narrow = shapeNote (10, 20);
    // The kept zone exists only while the note is hovered, so the mouse has to enter through the
    // note itself first.
    mouse.move (narrow.getCentre().toFloat());
    ASSERT_EQ (panel.getHoveredItem(), 0);
    // The hover rectangle lengthened by 30 px at the bottom: 44 px high becomes 74. Its right and
    // bottom values are one past the last pixel, hence the - 1 for the corner that is still
    // inside.
    const auto keep = panel.getHoverRect().withHeight (panel.getHoverRect().getHeight() + 30);
    mouse.move ({ static_cast<float> (keep.getRight() - 1), static_cast<float> (keep.getBottom() - 1) });
    EXPECT_EQ (panel.getHoveredItem(), 0) << "outside the note's zone, inside the kept zone";
    EXPECT_FALSE (panel.isMouseInsideNote());
    mouse.move ({ static_cast<float> (keep.getRight()), static_cast<float> (keep.getBottom() - 1) });
    EXPECT_EQ (panel.getHoveredItem(), -1);
}

TEST_F (ShapedNotes, OverlappingNotesGoToTheLowerIndexAndInactiveOnesNever)
{
    // Two clips of the source at one place: their notes' rectangles overlap.
    const auto back = addClip();
    addClip();
    auto& panel = this->panel();
    Mouse mouse (panel);
    const auto note = shapeNote (100, 20);
    ASSERT_EQ (panel.getItemBounds (1), note);
    mouse.move (note.getCentre().toFloat());
    EXPECT_EQ (panel.getHoveredItem(), 0);

    // The front clip hides the back one's note.
    editor.getSession().model.findClip (back)->hiddenRanges = { { 0, 20 } };
    panel.rebuildDisplayLists();
    ASSERT_TRUE (panel.getItemInactive()[0]);
    // The back note was hovered until now; leaving the panel makes the next move choose afresh
    // between the two.
    panel.mouseExit (mouse.at ({}));
    mouse.move (note.getCentre().toFloat());
    EXPECT_EQ (panel.getHoveredItem(), 1);

    mouse.move ({ 900.0f, static_cast<float> (note.getBottom() + 300) });
    EXPECT_EQ (panel.getHoveredItem(), -1);
    EXPECT_FALSE (panel.isMouseInsideNote());

    // Leaving clears the hover position and time to -1 even though the exit event itself carries
    // the valid position 0, 0.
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
    // 120 px above the higher of the two notes, well beyond the reach of a note's hot zone, so the
    // press meets empty space and starts a lasso.
    const juce::Point<float> start { static_cast<float> (first.getX() - 5), static_cast<float> (std::min (first.getY(), third.getY()) - 120) };
    mouse.move (start);
    ASSERT_EQ (panel.getHoveredItem(), -1);

    mouse.press (start);
    EXPECT_TRUE (panel.isLassoActive());
    EXPECT_TRUE (showsLasso (panel));
    EXPECT_TRUE (panel.isPressActive());
    EXPECT_EQ (panel.getPlayPositionRequest(), -1.0f) << "the left button moves no play position";

    // Ends 2 px inside the third note's right edge: far enough to cross it, but short of the note
    // that follows.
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
        // The press position lies only 3 px from the fifth note and could count as hovering it.
        // Resting the mouse 200 px higher first means the press begins with no note under it and
        // opens a lasso.
        mouse.move ({ from.x, from.y - 200.0f });
        mouse.press (from, mods.withFlags (Mods::leftButtonModifier));
        mouse.drag (to, mods.withFlags (Mods::leftButtonModifier));
        mouse.release (to, mods.withFlags (Mods::leftButtonModifier));
        auto selected = panel.getLassoSelection().getItemArray();
        // The selection keeps its items in the order they were added, so they are sorted before
        // the comparison.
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
    // The request is in seconds: at 100 px per second, x = 600 would ask for 6 s.
    EXPECT_FLOAT_EQ (panel.getPlayPositionRequest(), 600.0f / panel.getPxPerSecond());
    mouse.release ({ 600.0f, 5.0f }, Mods::rightButtonModifier);
    // Change messages are delivered asynchronously, so the counter stays at 0 until the queue is
    // run.
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_EQ (broadcasts, 1);

    // A double click in empty space asks for the play position there too.
    panel.takePlayPositionRequest();
    mouse.press ({ 700.0f, 5.0f });
    // The press still carries a click count of 1; the count of 2 on the release is what marks the
    // double click.
    mouse.release ({ 700.0f, 5.0f }, Mods::leftButtonModifier, 2);
    EXPECT_FLOAT_EQ (panel.getPlayPositionRequest(), 700.0f / panel.getPxPerSecond());
    // The listener is a local that is destroyed before the document, so it must be unregistered
    // while both are alive.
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

    // A press that begins while recording is refused outright: no request is made and no press
    // becomes active.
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

    // Timeline positions of 2 s and 3 s, computed from the current zoom so that the expected range
    // holds at any scale.
    const auto x0 = 2.0f * panel.getPxPerSecond(), x1 = 3.0f * panel.getPxPerSecond();
    const auto historyBefore = model.getHistory().size();

    // A click that does not move records nothing.
    mouse.press ({ x0, 5.0f });
    mouse.release ({ x0, 5.0f });
    EXPECT_EQ (model.getHistory().size(), historyBefore);

    for (const auto& [from, to] : { std::pair<float, float> { x0, x1 }, std::pair<float, float> { x1, x0 } })
    {
        model.clearHarmonyTimeline (0);
        // Read after the timeline is cleared, so that the clearing cannot affect the count for
        // this drag.
        const auto history = model.getHistory().size();
        mouse.press ({ from, 5.0f });
        mouse.drag ({ to, 5.0f });
        EXPECT_EQ (model.getHistory().size(), history) << "the drag records nothing";
        // The preview is ordered by time, not by direction: dragging from 3 s back to 2 s also
        // starts at 2.
        EXPECT_NEAR (panel.getCyclePreview().first, 2.0f, 1.0e-4f);
        mouse.release ({ to, 5.0f });

        EXPECT_EQ (model.getHistory().size(), history + 1);
        ASSERT_EQ (model.getHarmonyTimelines()[0].size(), 1u);
        EXPECT_NEAR (model.getHarmonyTimelines()[0][0].start, 2.0, 1.0e-4);
        EXPECT_NEAR (model.getHarmonyTimelines()[0][0].end, 3.0, 1.0e-4);
        // A start of -1 means no preview; the release must remove it once the range is in the
        // model.
        EXPECT_EQ (panel.getCyclePreview().first, -1.0f);
    }
}
