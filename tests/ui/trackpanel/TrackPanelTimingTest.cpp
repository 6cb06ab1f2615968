/*
 * Tests the timing mode, in which markers at the note ends are dragged to change when notes sound.
 * The height of the mouse picks the gesture: in the upper half of the view a drag stretches and
 * shifts what follows, in the lower half it moves the boundary and leaves the later notes alone.
 * The tests read note times from the model and marker times from the panel, so they also notice
 * when the two drift apart. A drag previews straight in the model, and the release either records
 * one step or takes the preview back.
 */
#include "PanelGesture.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/SourceData.h"

#include <gtest/gtest.h>

namespace
{
    /** The lead clip in timing mode, with the positions a gesture on one of its markers needs. */
    struct TimingPanel : ::testing::Test
    {
        TimingPanel() { panel.setEditMode (TrackPanel::timingMode, false); }

        // Gives an index into the panel's list of marker times. The clip's own list has one entry
        // ahead of the first note's end, so the marker at the end of note 3 is entry 4.
        int markerOfNote (int note) const { return panel.getClipTimingMarkers().at (document.leadClip)[static_cast<size_t> (note) + 1]; }
        float markerTime (int marker) const { return panel.getTimingMarkerTimes()[static_cast<size_t> (marker)]; }
        float markerX (int marker) const { return markerTime (marker) * panel.getPxPerSecond(); }

        /** Heights in the upper (stretch) and lower (move) half of the visible area. */
        float upperY() const { return static_cast<float> (-panel.getY() + 40); }
        // 40 px above the bottom edge of the visible area, not of the panel, because the view
        // decides where the halves lie.
        float lowerY() const { return static_cast<float> (-panel.getY() + document.editor->getTrackViewport().getViewHeight() - 40); }

        // Taken from the clip and its source without using the panel's markers, so it can serve to
        // check them.
        float noteEndTime (int note) const
        {
            const auto* clip = document.model().findClip (document.leadClip);
            return clip->timeAtFrame (lead().notes[static_cast<size_t> (note)].endFrame);
        }

        float noteStartTime (int note) const
        {
            const auto* clip = document.model().findClip (document.leadClip);
            return clip->timeAtFrame (lead().notes[static_cast<size_t> (note)].firstFrame);
        }

        SourceData& lead() const { return *document.model().findSource (document.leadSource); }
        size_t historySize() const { return document.model().getHistory().size(); }

        TrackPanelDocument document;
        TrackPanel& panel = document.panel();
        PanelGesture mouse { panel };
    };

    // A tenth of a millisecond, far less than one pixel at usual zooms.
    constexpr float timeTolerance = 1.0e-4f;
    // The tests also read notes 4, 5 and 8, so the lead clip needs at least nine notes.
    constexpr int boundaryNote = 3;
}

TEST_F (TimingPanel, MarkersAreHoveredCloserThanFivePixels)
{
    const auto marker = markerOfNote (boundaryNote);
    struct Case { float offset; bool hovered; };
    // The limit itself is excluded: 4.9 px still hovers, 5.0 px does not, and -1 stands for no
    // marker.
    const Case cases[] = { { 4.9f, true }, { -4.9f, true }, { 5.0f, false }, { -5.0f, false }, { 0.0f, true } };

    for (const auto& c : cases)
    {
        mouse.move ({ markerX (marker) + c.offset, upperY() });
        EXPECT_EQ (panel.getHoveredTimingMarker(), c.hovered ? marker : -1) << c.offset;
    }
}

TEST_F (TimingPanel, StretchInTheUpperHalfShiftsEverythingLaterAsOneUndoableStep)
{
    const auto marker = markerOfNote (boundaryNote);
    const auto x = markerX (marker);
    // Copies of the whole curves, so that the undo can be checked for an exact restore and not
    // just within a tolerance.
    const auto timesBefore = lead().frameTimes.values();
    const auto hopsBefore = lead().frameHops.values();
    // The time at the left edge of the view; the edit must not scroll the music away by more than
    // a pixel.
    const auto leftEdgeBefore = -panel.getX() / panel.getPxPerSecond();
    const auto endBefore = noteEndTime (boundaryNote), laterBefore = noteStartTime (8), startBefore = noteStartTime (boundaryNote);
    const auto history = historySize();

    constexpr float dx = 30.0f;
    mouse.dragFromTo ({ x, upperY() }, { x + dx, upperY() });
    // The mouse distance in seconds: at 100 pixels a second 30 px would be 0.3 s.
    const auto delta = dx / panel.getPxPerSecond();

    ASSERT_EQ (historySize(), history + 1);
    EXPECT_EQ (document.model().historyList().back().first, "Timing Change");
    EXPECT_NEAR (noteEndTime (boundaryNote), endBefore + delta, timeTolerance);
    EXPECT_NEAR (noteStartTime (8), laterBefore + delta, timeTolerance) << "later notes move along";
    EXPECT_NEAR (noteStartTime (boundaryNote), startBefore, timeTolerance) << "the stretched note keeps its start";
    EXPECT_NEAR (markerTime (marker), endBefore + delta, timeTolerance) << "the markers are rebuilt";
    EXPECT_NEAR (-panel.getX() / panel.getPxPerSecond(), leftEdgeBefore, 1.0f / panel.getPxPerSecond());
    // -1 means that no drag is active once the button is up.
    EXPECT_EQ (panel.getTimingDragKind(), -1);

    document.editor->undo (1);
    EXPECT_EQ (lead().frameTimes.values(), timesBefore);
    EXPECT_EQ (lead().frameHops.values(), hopsBefore);
}

TEST_F (TimingPanel, MoveInTheLowerHalfKeepsTheNoteAfterTheNextInPlace)
{
    const auto marker = markerOfNote (boundaryNote);
    const auto x = markerX (marker);
    const auto timesBefore = lead().frameTimes.values();
    const auto endBefore = noteEndTime (boundaryNote);
    const auto nextEndBefore = noteEndTime (boundaryNote + 1), afterNextBefore = noteStartTime (boundaryNote + 2);

    constexpr float dx = -20.0f;
    mouse.dragFromTo ({ x, lowerY() }, { x + dx, lowerY() });

    EXPECT_EQ (document.model().historyList().back().first, "Timing Change");
    EXPECT_NEAR (noteEndTime (boundaryNote), endBefore + dx / panel.getPxPerSecond(), timeTolerance);
    // Note 4 keeps its end while its beginning follows the marker, so it takes up the 20 px that
    // note 3 gives away.
    EXPECT_NEAR (noteEndTime (boundaryNote + 1), nextEndBefore, timeTolerance);
    EXPECT_NEAR (noteStartTime (boundaryNote + 2), afterNextBefore, timeTolerance);

    document.editor->undo (1);
    EXPECT_EQ (lead().frameTimes.values(), timesBefore);
}

TEST_F (TimingPanel, DragsStopAtTheLimits)
{
    const auto marker = markerOfNote (boundaryNote);
    const auto x = markerX (marker);
    const auto endBefore = noteEndTime (boundaryNote);
    // The limits depend on the present timing, so they are computed before the first drag. A move
    // involves the notes on both sides of the marker, a stretch only the one before it.
    const auto limits = lead().computeTimingStretchLimits ({ boundaryNote, boundaryNote + 1 }, boundaryNote, false, 0);
    const auto stretchLimits = lead().computeTimingStretchLimits ({ boundaryNote }, boundaryNote, false, 0);

    // Far to the right in move mode: the boundary stops where a side runs out of hop room.
    mouse.dragFromTo ({ x, lowerY() }, { x + 5000.0f, lowerY() });
    // A move to the right lengthens the left note and shortens the right one, so the smaller
    // reserve stops it: with 0.5 s and 0.2 s left the boundary moves 0.2 s.
    EXPECT_NEAR (noteEndTime (boundaryNote), endBefore + std::min (limits.leftStretch, limits.rightShrink), timeTolerance);
    // Brings back the timing for which x, endBefore and stretchLimits were taken; the second drag
    // would start from the wrong place without it.
    document.editor->undo (1);

    // Far to the left in stretch mode: the notes before the marker shrink as far as they may.
    mouse.dragFromTo ({ x, upperY() }, { x - 5000.0f, upperY() });
    EXPECT_NEAR (noteEndTime (boundaryNote), endBefore - stretchLimits.leftShrink, timeTolerance);
}

TEST_F (TimingPanel, AReleaseBackAtThePressTakesThePreviewBackWithoutAStep)
{
    const auto marker = markerOfNote (boundaryNote);
    const juce::Point<float> at { markerX (marker), upperY() };
    const auto timesBefore = lead().frameTimes.values();
    const auto hopsBefore = lead().frameHops.values();
    const auto history = historySize();

    mouse.move (at);
    mouse.press (at);
    mouse.drag (at + juce::Point<float> (40.0f, 0.0f));
    ASSERT_NE (lead().frameTimes.values(), timesBefore) << "the drag previews";
    // A release 0.3 px from the press counts as back at the start, although the drag had gone 40
    // px away.
    mouse.release (at + juce::Point<float> (0.3f, 0.0f));

    EXPECT_EQ (historySize(), history);
    EXPECT_EQ (lead().frameTimes.values(), timesBefore);
    EXPECT_EQ (lead().frameHops.values(), hopsBefore);
    // The markers must follow the timing back too, not stay where the preview had put them.
    EXPECT_NEAR (markerTime (marker), noteEndTime (boundaryNote), timeTolerance);

    // A click that never moved previews nothing and records nothing either.
    mouse.click (at);
    EXPECT_EQ (historySize(), history);
}

TEST_F (TimingPanel, DoubleClickSnapsToTheGridOnlyWhenThereIsOne)
{
    const auto marker = markerOfNote (boundaryNote);
    const juce::Point<float> at { markerX (marker), upperY() };
    const auto endBefore = noteEndTime (boundaryNote);
    const auto history = historySize();

    // No snap times: nothing to snap to, nothing recorded.
    panel.setSnapTimesSource ([] { return std::vector<double> {}; });
    mouse.click (at);
    // A double click arrives as a plain click followed by one with a click count of 2, so both are
    // sent.
    mouse.click (at, PanelGesture::Mods::leftButtonModifier, 2);
    EXPECT_EQ (historySize(), history);
    EXPECT_NEAR (noteEndTime (boundaryNote), endBefore, timeTolerance);

    constexpr double beat = 0.25;
    panel.setSnapTimesSource ([]
    {
        std::vector<double> times;
        // The lines run from 0 to 79 * 0.25 = 19.75 s.
        for (auto i = 0; i < 80; ++i)
            times.push_back (i * beat);
        return times;
    });

    // The nearest line: an end at 1.3 s gives 1.3 / 0.25 = 5.2, rounded to 5, which is 1.25 s.
    const auto gridLine = std::round (endBefore / beat) * beat;
    mouse.click (at);
    mouse.click (at, PanelGesture::Mods::leftButtonModifier, 2);
    // The plain click before the double click adds no step, so the history grows by one only.
    EXPECT_EQ (historySize(), history + 1);
    EXPECT_NEAR (noteEndTime (boundaryNote), gridLine, timeTolerance);
}

TEST_F (TimingPanel, SnapPicksTheNearerGridTimeAndTheLaterOnATie)
{
    panel.setSnapTimesSource ([] { return std::vector<double> { 1.0, 2.0, 3.0 }; });
    struct Case { double time, snapped; };
    // 1.5 lies halfway between 1 and 2 and goes to 2. Times outside the list go to its nearest
    // end: 0.2 to 1 and 9 to 3.
    const Case cases[] = { { 1.4, 1.0 }, { 1.5, 2.0 }, { 1.6, 2.0 }, { 0.2, 1.0 }, { 9.0, 3.0 }, { 3.0, 3.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (panel.snapToGrid (c.time), c.snapped) << c.time;

    panel.setSnapTimesSource (nullptr);
    // Without a source there is no time to return, which a negative result signals.
    EXPECT_LT (panel.snapToGrid (1.0), 0.0);
}

TEST_F (TimingPanel, AClickOnANoteTogglesItsSelection)
{
    const auto item = panel.getItemIndexByNote().at (document.leadClip)[2];
    const auto centre = panel.getItemRects()[static_cast<size_t> (item)].getCentre().toFloat();

    mouse.click (centre);
    // With a marker under the mouse the click would belong to the marker, so the note's centre has
    // to be clear of them.
    ASSERT_EQ (panel.getHoveredTimingMarker(), -1);
    EXPECT_TRUE (panel.getLassoSelection().isSelected (item));
    mouse.click (centre);
    EXPECT_FALSE (panel.getLassoSelection().isSelected (item));
    // Selecting is not an edit and leaves no undo step.
    EXPECT_TRUE (document.model().getHistory().empty());
}

TEST_F (TimingPanel, MarkersAreBlueOnTheGridAndRedHalfwayBetween)
{
    // One marker on a grid line, one halfway between two: the grid is laid over the markers.
    const auto onGrid = markerOfNote (1), halfway = markerOfNote (5);
    const auto t1 = markerTime (onGrid), t2 = markerTime (halfway);
    panel.setSnapTimesSource ([t1, t2] { return std::vector<double> { t1, t2 - 0.2, t2 + 0.2 }; });

    // The image covers the whole panel, so panel coordinates serve as pixel positions without
    // moving the origin.
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (image);
        panel.paintTimingGrid (g);
    }

    const auto y = static_cast<int> (upperY());
    // The probe lies 1.5 px left of the marker's time, and the lower bound of 1 keeps it inside
    // the image for a marker near time 0.
    const auto blue = image.getPixelAt (juce::roundToInt (std::max (1.0f, markerX (onGrid) - 1.5f)), y);
    const auto red = image.getPixelAt (juce::roundToInt (std::max (1.0f, markerX (halfway) - 1.5f)), y);
    EXPECT_GT (blue.getBlue(), 150);
    EXPECT_LT (blue.getRed(), 90);
    EXPECT_GT (red.getRed(), 150);
    EXPECT_LT (red.getBlue(), 90);
}

TEST_F (TimingPanel, TheTimingToolsSnapToTheBeatGrid)
{
    // The document's 120 BPM: a beat every 0.5 s, snapped at the grid's division.
    const auto times = panel.snapTimes();
    // times[1] is read below, so a shorter list has to end the test here.
    ASSERT_GE (times.size(), 2u);
    EXPECT_EQ (times, panel.beatGridSnapTimes());
    // 0.01 s past the line is far nearer to it than to the next one, so the result is the line
    // itself.
    EXPECT_DOUBLE_EQ (panel.snapToGrid (times[1] + 0.01), times[1]);
}
