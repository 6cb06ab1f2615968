/*
 * Drives the time bar with hand-built mouse events and checks the cycle, the marker request, the
 * snapping and the beat grid behind it. The fixture owns a whole editor, and its run mode decides
 * what the lower half does: it draws a cycle in the standalone mode and edits regions in the
 * plugin mode. A gesture changes the bar's own fields at once, while the session and the editor
 * follow only when the pending messages are dispatched, so the order of checks around that call
 * matters. The later tests feed tempo points or grid settings in and read the resulting times
 * back.
 */
#include "PanelGesture.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/HostTempoMap.h"
#include "ui/trackpanel/BeatGrid.h"
#include "ui/trackpanel/TimeBar.h"

#include <gtest/gtest.h>

namespace
{
    using Mods = juce::ModifierKeys;

    /** An editor without a document whose ruler is driven by mouse events built in the test, at
        times in seconds on the lower (cycle) or upper (marker) half. */
    struct TimeBarMouse : ::testing::Test
    {
        explicit TimeBarMouse (RunMode mode = RunMode::standalone)
        {
            editor.setRunMode (mode);
            editor.setSize (1000, 600);
            TrackPanelDocument::dispatchPendingMessages();
            // Snapping and beats are off at the start so that a drag ends on exactly the times a
            // test names; tests about snapping switch them on themselves.
            panel().setSnapCycle (false);
            {
                // The settings are read, changed in one field and written back, which keeps the
                // other fields as they were.
                auto grid = panel().getBeatGridSettings();
                grid.showBeats = false;
                panel().setBeatGridSettings (grid);
            }
        }

        TrackPanel& panel() { return *editor.getTrackPanel(); }
        TimeBar& bar()      { return editor.getTimeBar(); }
        float pps()         { return panel().getPxPerSecond(); }

        // Time 0 is at x = 0 in the bar, so at 100 pixels a second 2.5 s lies at x = 250. The two
        // fixed heights pick the half.
        juce::Point<float> lower (float seconds) { return { seconds * pps(), 26.0f }; }
        juce::Point<float> upper (float seconds) { return { seconds * pps(), 5.0f }; }

        // Takes the press position from pressedAt, which must therefore be set before the first
        // event of a gesture. An event at any other point than the press counts as dragged.
        juce::MouseEvent at (juce::Point<float> p, Mods mods = {}, int clicks = 1)
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
                     0.0f, 0.0f, 0.0f, 0.0f, &bar(), &bar(), juce::Time::getCurrentTime(), pressedAt,
                     juce::Time::getCurrentTime(), clicks, p != pressedAt };
        }

        // Plays a whole gesture: hover, press, one or two drag steps, release. With viaMiddle the
        // bar also sees the halfway point, as with a real mouse. Without it only the final
        // position arrives, which a test needs when the halfway point would be a valid change of
        // its own.
        void drag (juce::Point<float> from, juce::Point<float> to, Mods extra = {}, bool viaMiddle = true)
        {
            const auto button = Mods (Mods::leftButtonModifier | extra.getRawFlags());
            pressedAt = from;
            // The hover comes first and carries no button, only the extra keys, so the bar can see
            // what lies under the mouse before the press.
            bar().mouseMove (at (from, extra));
            bar().mouseDown (at (from, button));
            if (viaMiddle)
                bar().mouseDrag (at ((from + to) / 2.0f, button));
            bar().mouseDrag (at (to, button));
            bar().mouseUp (at (to, button));
        }

        void rightClick (juce::Point<float> p)
        {
            pressedAt = p;
            bar().mouseMove (at (p));
            bar().mouseDown (at (p, Mods::rightButtonModifier));
            bar().mouseUp (at (p, Mods::rightButtonModifier));
        }

        // Members are built in this order and destroyed in reverse, so JUCE is running for the
        // whole life of the editor.
        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
        juce::Point<float> pressedAt;
    };

    // The same gestures in the plugin mode, where the lower half works on processing regions.
    struct RegionTimeBarMouse : TimeBarMouse
    {
        RegionTimeBarMouse() : TimeBarMouse (RunMode::plugin) {}
    };
}

TEST_F (TimeBarMouse, UpperHalfClickMovesTheMarkerAndLowerHalfClickDoesNot)
{
    // This test calls the mouse methods itself, without drag(), to look at the state between press
    // and release; it has to set the press position by hand.
    pressedAt = upper (3.0f);
    bar().mouseMove (at (upper (3.0f)));
    bar().mouseDown (at (upper (3.0f), Mods::leftButtonModifier));
    EXPECT_NEAR (bar().pendingMarkerTime, 3.0f, 1e-4f);
    EXPECT_EQ (bar().getTooltip(), "Time Bar (Left-Click sets Marker)");

    // The editor takes the request when the message arrives.
    TrackPanelDocument::dispatchPendingMessages();
    // -1 stands for no waiting request.
    EXPECT_FLOAT_EQ (bar().pendingMarkerTime, -1.0f);

    pressedAt = lower (5.0f);
    bar().mouseMove (at (lower (5.0f)));
    bar().mouseDown (at (lower (5.0f), Mods::leftButtonModifier));
    EXPECT_FLOAT_EQ (bar().pendingMarkerTime, -1.0f);
    EXPECT_EQ (bar().getTooltip(), "Cycle Area");
    // A press that is not followed by a drag draws nothing.
    EXPECT_FALSE (bar().hasCycle());
}

TEST_F (TimeBarMouse, DrawingACycleEitherWaySwitchesItOnAndMovesTheMarkerToItsStart)
{
    drag (lower (4.0f), lower (2.0f));   // right to left: the start is the mouse, the end the press
    EXPECT_NEAR (bar().cycleStart, 2.0f, 1e-3f);
    EXPECT_NEAR (bar().cycleEnd, 4.0f, 1e-3f);
    EXPECT_TRUE (bar().cycleOn);
    // This has to be read before the dispatch below, which takes the request away.
    EXPECT_NEAR (bar().pendingMarkerTime, 2.0f, 1e-3f);
    EXPECT_NEAR (bar().getCycleStart(), 2.0f, 1e-3f);   // what the render-ahead reads
    EXPECT_FLOAT_EQ (panel().getCyclePreview().first, -1.0f);  // the drag's preview is gone after the release

    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_TRUE (editor.getSession().cycleEnabled.load());

    // Dragging past the timeline's start stops at 0.
    drag (lower (6.0f), { -40.0f, 26.0f });
    // The press at 6 s is outside the cycle from 2 to 4 s, so it draws a new one and does not move
    // the old one.
    EXPECT_FLOAT_EQ (bar().cycleStart, 0.0f);
    EXPECT_NEAR (bar().cycleEnd, 6.0f, 1e-3f);
}

TEST_F (TimeBarMouse, ShortDragsWidenWithoutSnappingAndDropWithIt)
{
    drag (lower (3.0f), lower (3.02f));
    // The drag covers only 0.02 s. It is widened to 0.1 s around its middle: 3.01 - 0.05 = 2.96
    // and 3.01 + 0.05 = 3.06.
    EXPECT_NEAR (bar().cycleStart, 2.96f, 1e-3f);
    EXPECT_NEAR (bar().cycleEnd, 3.06f, 1e-3f);

    // Snapping (shift inverts the setting) puts both ends on the same second: nothing commits.
    rightClick (lower (3.0f));
    // The cycle of the first drag is cleared beforehand, because this press would otherwise land
    // inside it.
    drag (lower (3.0f), lower (3.2f), Mods::shiftModifier);
    EXPECT_FALSE (bar().hasCycle());

    // A widened cycle at the timeline's start never begins before 0.
    drag (lower (0.0f), lower (0.01f));
    // Around the middle at 0.005 s the range would begin at -0.045. The start must stay at 0 or
    // later, and the width must still be 0.1 s.
    EXPECT_GE (bar().cycleStart, 0.0f);
    EXPECT_NEAR (bar().cycleEnd - bar().cycleStart, 0.1f, 1e-3f);
}

TEST_F (TimeBarMouse, SnappingFollowsTheSettingAndShiftInvertsIt)
{
    panel().setSnapCycle (true);
    // With beats off the grid is whole seconds, and the nearest one wins: 1.3 goes down to 1 and
    // 3.6 up to 4.
    drag (lower (1.3f), lower (3.6f));
    EXPECT_FLOAT_EQ (bar().cycleStart, 1.0f);
    EXPECT_FLOAT_EQ (bar().cycleEnd, 4.0f);

    // Without this the press at 1.3 s would fall inside the cycle from 1 to 4 s and move it.
    rightClick (lower (2.0f));
    drag (lower (1.3f), lower (3.6f), Mods::shiftModifier);
    EXPECT_NEAR (bar().cycleStart, 1.3f, 1e-3f);
    EXPECT_NEAR (bar().cycleEnd, 3.6f, 1e-3f);
}

TEST_F (TimeBarMouse, EdgesAndBodyMoveTheCycleWithinItsLimits)
{
    drag (lower (2.0f), lower (4.0f));
    // A press on an edge takes hold of that edge; only a press outside the cycle starts a new one.
    drag (lower (2.0f), lower (1.0f));   // the start edge
    EXPECT_NEAR (bar().cycleStart, 1.0f, 1e-3f);
    drag (lower (4.0f), lower (5.0f));   // the end edge
    EXPECT_NEAR (bar().cycleEnd, 5.0f, 1e-3f);
    drag (lower (3.0f), lower (3.5f));   // inside: a move
    // Both ends shift by the 0.5 s the mouse travelled, from 1 and 5 s, so the length stays 4 s.
    EXPECT_NEAR (bar().cycleStart, 1.5f, 1e-3f);
    EXPECT_NEAR (bar().cycleEnd, 5.5f, 1e-3f);

    // An edge never comes within 0.1 s of the other one.
    drag (lower (1.5f), lower (5.5f), {}, false);
    // The mouse jumps straight onto the end. A stop halfway, at 3.5 s, would be a valid new start
    // and would hide the limit.
    EXPECT_NEAR (bar().cycleStart, 1.5f, 1e-3f);

    // A move that would leave the timeline is ignored.
    drag (lower (3.0f), lower (0.0f), {}, false);
    // The full move of -3 s would put the start at -1.5 s. The halfway step is left out because
    // -1.5 s would bring the start just to 0, which fits.
    EXPECT_NEAR (bar().cycleStart, 1.5f, 1e-3f);
}

TEST_F (TimeBarMouse, RightClickClearsTheCycleAsCycleOffAndDoubleClickToggles)
{
    drag (lower (2.0f), lower (4.0f));
    ASSERT_TRUE (bar().cycleOn);

    pressedAt = lower (3.0f);
    // The double click is sent alone, without the presses that come before it on a real mouse, so
    // only its own effect on the switch is seen.
    bar().mouseDoubleClick (at (lower (3.0f), Mods::leftButtonModifier, 2));
    EXPECT_FALSE (bar().cycleOn);
    bar().mouseDoubleClick (at (lower (5.0f), Mods::leftButtonModifier, 2));   // outside: nothing
    EXPECT_FALSE (bar().cycleOn);
    bar().mouseDoubleClick (at (lower (3.0f), Mods::leftButtonModifier, 2));
    EXPECT_TRUE (bar().cycleOn);

    rightClick (lower (3.0f));
    EXPECT_FALSE (bar().hasCycle());
    EXPECT_FALSE (bar().cycleOn);
    EXPECT_LT (bar().getCycleStart(), 0.0f);
    EXPECT_GT (bar().getCycleStart(), TimeBar::noCycle);   // "no cycle", never a loop at -1000
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_FALSE (editor.getSession().cycleEnabled.load());
}

TEST_F (TimeBarMouse, ADisabledCycleButtonLeavesTheLowerHalfAlone)
{
    juce::Component button;
    button.setEnabled (false);
    bar().setCycleButton (&button);
    drag (lower (2.0f), lower (4.0f));
    EXPECT_FALSE (bar().hasCycle());
    // The bar belongs to the fixture and outlives the local button, so the pointer is taken back
    // before the button goes.
    bar().setCycleButton (nullptr);
}

TEST_F (TimeBarMouse, PanelAutoCycleAndPlayRequestsBecomeTheCycleAndTheMarker)
{
    // The point is built for the bar but used on the panel: both have the same pixels per second,
    // so x still means 7 s.
    PanelGesture (panel()).press (upper (7.0f), Mods::rightButtonModifier);
    const auto requested = panel().getPlayPositionRequest();
    ASSERT_NEAR (requested, 7.0f, 1.0f / pps()) << "a right press in empty space asks for the play position";
    panel().setCyclePreview (1.0f, 2.5f);
    // The listener is called directly, so no message has to run. The broadcaster passed in tells
    // the bar which source is speaking.
    bar().changeListenerCallback (&panel().getCycleBroadcaster());
    EXPECT_FLOAT_EQ (bar().cycleStart, 1.0f);
    EXPECT_FLOAT_EQ (bar().cycleEnd, 2.5f);
    EXPECT_TRUE (bar().cycleOn);
    // The bar takes both requests from the panel and resets them to -1, so that a later call does
    // not apply them again.
    EXPECT_FLOAT_EQ (panel().getCyclePreview().first, -1.0f);
    EXPECT_FLOAT_EQ (panel().getPlayPositionRequest(), -1.0f);
    EXPECT_FLOAT_EQ (bar().pendingMarkerTime, requested);

    // No range from the panel: the cycle stays.
    bar().changeListenerCallback (&panel().getCycleBroadcaster());
    EXPECT_FLOAT_EQ (bar().cycleStart, 1.0f);
}

TEST_F (TimeBarMouse, SnapTimeInTimeAndBeatDisplays)
{
    // A time exactly halfway goes up, as 1.5 does, and a negative time ends at 0.
    const std::pair<float, float> seconds[] = { { 1.4f, 1.0f }, { 1.5f, 2.0f }, { -0.4f, 0.0f }, { 7.51f, 8.0f } };
    for (const auto& [value, expected] : seconds)
        EXPECT_FLOAT_EQ (bar().snapTime (value), expected) << value;

    {
        auto grid = panel().getBeatGridSettings();
        grid.showBeats = true;
        grid.gridDivision = 2;   // eighths at 120 BPM: every 0.25 s
        panel().setBeatGridSettings (grid);
    }
    // The same rules on a step of 0.25 s: 0.125 is halfway and goes up, 1.3 is nearer to 1.25 than
    // to 1.5, and -1 stops at 0.
    const std::pair<float, float> beats[] = { { 0.1f, 0.0f }, { 0.125f, 0.25f }, { 1.3f, 1.25f }, { -1.0f, 0.0f } };
    for (const auto& [value, expected] : beats)
        EXPECT_FLOAT_EQ (bar().snapTime (value), expected) << value;
}

TEST_F (TimeBarMouse, SnappingACollapsedCycleWidensItByOneStep)
{
    // 2.2 is moved by 0.2 and 2.4 by 0.4 to reach 2, so the end moved more, and the end takes the
    // extra step.
    bar().setCycle (2.2f, 2.4f, true);
    bar().snapCycleToGrid();   // both ends on 2 s: the end moves one second on
    EXPECT_FLOAT_EQ (bar().cycleStart, 2.0f);
    EXPECT_FLOAT_EQ (bar().cycleEnd, 3.0f);

    {
        auto grid = panel().getBeatGridSettings();
        grid.showBeats = true;
        panel().setBeatGridSettings (grid);
    }
    bar().setCycle (1.8f, 2.05f, true);   // both on the beat at 2.0; the start moved more
    bar().snapCycleToGrid();
    // The start was moved by 0.2 and the end by 0.05, so here the start steps back by one beat of
    // 0.5 s.
    EXPECT_FLOAT_EQ (bar().cycleStart, 1.5f);
    EXPECT_FLOAT_EQ (bar().cycleEnd, 2.0f);
}

TEST_F (TimeBarMouse, MovingTheCycleMovesTheMarkerOnlyWhenThePlayPositionIsOutside)
{
    bar().updateMarkerForCycle (2.0f, 4.0f);   // no clip renderer: the position is -1, outside
    EXPECT_FLOAT_EQ (bar().pendingMarkerTime, 2.0f);
}

TEST_F (RegionTimeBarMouse, LowerHalfMovesTheMarkerAndEditsRegionEdges)
{
    // The list is flat, start and end in turn: this is one region from 1 to 3 s.
    editor.getSession().setProcessingRegions ({ 1.0f, 3.0f });
    pressedAt = lower (2.0f);
    bar().mouseMove (at (lower (2.0f)));
    bar().mouseDown (at (lower (2.0f), Mods::leftButtonModifier));
    EXPECT_NEAR (bar().pendingMarkerTime, 2.0f, 1e-3f);
    // 2 s is in the middle of the region, away from both edges, so no edge is picked up and the
    // press only sets the marker.
    EXPECT_EQ (bar().hoveredRegion, -1);

    drag (lower (3.0f), lower (4.0f));   // the end edge of region 0
    const auto values = editor.getSession().processingRegionValues();
    // Still one start and one end: the drag changed the region and added none.
    ASSERT_EQ (values.size(), size_t { 2 });
    EXPECT_NEAR (values[1], 4.0f, 1e-3f);
    EXPECT_FALSE (bar().hasCycle());
}

namespace
{
    struct HostTempoGrid : TimeBarMouse
    {
        HostTempoGrid() : TimeBarMouse (RunMode::plugin) {}
        // The tempo map is reached through static calls with the editor's id. This body runs
        // before the base class's members are destroyed, so the editor can still give its id.
        ~HostTempoGrid() override   { HostTempoMap::ensureEntry (editor.ownerId()); }
    };

    struct AraGrid : TimeBarMouse
    {
        AraGrid() : TimeBarMouse (RunMode::ara) {}
    };
}

TEST_F (HostTempoGrid, FollowingTheHostTheGridTakesItsTempoChange)
{
    {
        auto grid = panel().getBeatGridSettings();
        grid.useHostTempo = true;
        panel().setBeatGridSettings (grid);
    }
    panel().setDocumentLength (10.0f);
    // Time and beat of the second point must agree: 4 s at 120 BPM are 8 beats.
    HostTempoMap::replaceRange (editor.ownerId(), { TempoPoint { 0.0, 0.0, 120.0, 4, 4, false },
                                                    TempoPoint { 4.0, 8.0, 60.0, 4, 4, false } });

    const auto grid = panel().getBeatGrid();
    // Beats at 0 to 4 s make nine, and six more at one second each reach 10 s, so about 15 are
    // expected. The check also protects the indices read below.
    ASSERT_GT (grid.beatTimes.size(), size_t { 12 });
    EXPECT_NEAR (grid.beatTimes[1] - grid.beatTimes[0], 0.5f, 1e-4f);   // 120 BPM up to 4 s
    EXPECT_NEAR (grid.beatTimes[9] - grid.beatTimes[8], 1.0f, 1e-4f);   // 60 BPM after it
    EXPECT_GE (grid.beatTimes.back(), 10.0f);                           // it covers the document
    EXPECT_EQ (grid.snapTimes, grid.beatTimes);

    // The project tempo again once the host is not followed.
    {
        auto settings = panel().getBeatGridSettings();
        settings.useHostTempo = false;
        settings.tempo = 90.0;
        panel().setBeatGridSettings (settings);
    }
    const auto own = panel().getBeatGrid();
    // The first beat is at 0, so the second one's time is the length of a beat: 60 / 90 = 0.667 s.
    EXPECT_NEAR (own.beatTimes[1], 60.0f / 90.0f, 1e-4f);
}

TEST_F (AraGrid, WithoutTheHostsMusicalContextSnappingLeavesTimesAlone)
{
    {
        auto grid = panel().getBeatGridSettings();
        grid.useHostTempo = true;
        grid.showBeats = true;
        panel().setBeatGridSettings (grid);
    }
    EXPECT_TRUE (panel().getBeatGrid().snapTimes.empty());
    // A fallback to 120 BPM would give 3.5 s and one to whole seconds 4 s; 3.7 shows that neither
    // steps in.
    EXPECT_FLOAT_EQ (bar().snapTime (3.7f), 3.7f);

    // A cycle snapped to an empty grid stays as it was.
    bar().setCycle (1.3f, 2.6f, true);
    bar().snapCycleToGrid();
    EXPECT_FLOAT_EQ (bar().cycleStart, 1.3f);
    EXPECT_FLOAT_EQ (bar().cycleEnd, 2.6f);
}
