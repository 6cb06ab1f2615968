#include "PanelGesture.h"
#include "support/MessageLoopWaits.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{
    /** The fixture's panel with the preview rows set by the test. */
    struct PreviewRanges : ::testing::Test
    {
        TrackPanel& panel() { return document.panel(); }

        /** Moves the mouse over the item, then over one of its handles. */
        void hoverHandle (int item, int handle)
        {
            PanelGesture mouse (panel());
            mouse.move (panel().getItemBounds (item).getCentre().toFloat());
            ASSERT_EQ (panel().getHoveredItem(), item);
            mouse.move (panel().getHandleRects()[static_cast<size_t> (1 + handle)].getCentre());
            ASSERT_EQ (panel().getHoveredHandle(), handle);
        }

        int item (int note) { return panel().getItemIndexByNote().at (document.leadClip)[static_cast<size_t> (note)]; }
        std::pair<int, int> frames (int i) { return panel().getItemFrameRanges()[static_cast<size_t> (i)]; }
        const Clip& leadClip() { return *document.model().findClip (document.leadClip); }
        SourceData& lead() { return *document.model().findSource (document.leadSource); }

        PreviewRange previewOf (int note, int row, int first, int second)
        {
            panel().setPreviewMode (row);
            panel().setPreviewAutoCycleAdd (first, second);
            const auto i = item (note);
            return panel().computePreviewRange (i, i, frames (i).first, frames (i).second, document.leadClip, true);
        }

        TrackPanelDocument document { RunMode::standalone };
    };
}

TEST_F (PreviewRanges, RowsOfNotesAndNeighboursGiveTheirItemsAndFrames)
{
    struct Case { int note, row, first, second, firstNote, lastNote; };
    const Case cases[] = {
        { 3, 0, 2, 2, 3, 3 },   // exactly the note
        { 2, 1, 2, 0, 0, 4 },   // two notes each side of the third note
        { 0, 1, 2, 0, 0, 2 },   // never across the clip's start
        { 4, 2, 0, 1, 3, 5 },   // the second extension
        { 4, 1, 0, 1, 4, 4 },   // an extension of 0 is the notes alone
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << " row " << c.row);
        const auto r = previewOf (c.note, c.row, c.first, c.second);
        EXPECT_EQ (r.firstItem, item (c.firstNote));
        EXPECT_EQ (r.lastItem, item (c.lastNote));
        EXPECT_EQ (r.clipId, document.leadClip);

        // Without a pause next to them the frames are those of the outer notes.
        if (c.row == 0)
        {
            EXPECT_EQ (r.startFrame, frames (item (c.firstNote)).first);
            EXPECT_EQ (r.endFrame, frames (item (c.lastNote)).second);
        }
    }
}

TEST_F (PreviewRanges, SecondsExtensionsStopAtTheClipAndBeatRowsSnapToTheGrid)
{
    EXPECT_FLOAT_EQ (TrackPanel::extensionSeconds (-1), 0.25f);
    EXPECT_FLOAT_EQ (TrackPanel::extensionSeconds (-2), 0.5f);
    EXPECT_FLOAT_EQ (TrackPanel::extensionSeconds (-3), 1.0f);
    EXPECT_FLOAT_EQ (TrackPanel::extensionSeconds (-5), 3.0f);

    // Three seconds before the first note lie before the clip: the preview starts with the clip.
    const auto r = previewOf (0, 2, 1, -5);
    EXPECT_EQ (r.startFrame, leadClip().firstFrame);

    // Bars of 2 s at 120 BPM: the range covers whole bars around the note.
    const auto bars = previewOf (3, 4, 1, 1);
    const auto start = leadClip().timeAtFrame (bars.startFrame);
    const auto end = leadClip().timeAtFrame (bars.endFrame);
    EXPECT_NEAR (std::fmod (start, 2.0f), 0.0f, 0.02f);
    EXPECT_LE (start, leadClip().timeAtFrame (frames (item (3)).first));
    EXPECT_GE (end, leadClip().timeAtFrame (frames (item (3)).second) - 0.02f);
}

TEST_F (PreviewRanges, AWideningNeverCrossesAPauseLongerThanAThirdOfASecond)
{
    // A 0.4 s pause ending 0.6 s before note 6, with sound on both sides of it.
    const auto i = item (6);
    const auto noteStart = frames (i).first;
    const auto& clip = leadClip();
    auto& source = lead();
    const auto pauseEnd = clip.frameAtTime (clip.timeAtFrame (noteStart) - 0.6f);
    const auto pauseStart = clip.frameAtTime (clip.timeAtFrame (pauseEnd) - 0.4f);
    for (auto f = clip.frameAtTime (clip.timeAtFrame (noteStart) - 2.5f); f < noteStart; ++f)
    {
        const auto inPause = f >= pauseStart && f <= pauseEnd;
        source.level.set (static_cast<size_t> (f), inPause ? 0.0f : 0.2f);
        source.voiced[static_cast<size_t> (f)] = ! inPause;
    }

    const auto r = previewOf (6, 1, -4, 0);   // two seconds each side
    EXPECT_EQ (r.startFrame, pauseEnd);

    // A shorter pause is kept inside the preview.
    for (auto f = pauseStart; f < pauseEnd - (pauseEnd - pauseStart) / 2; ++f)
    {
        source.level.set (static_cast<size_t> (f), 0.2f);
        source.voiced[static_cast<size_t> (f)] = true;
    }
    EXPECT_LT (previewOf (6, 1, -4, 0).startFrame, pauseStart);
}

TEST_F (PreviewRanges, AutoCycleCoversTheSelectionAndTheHoverShowsAfterItsTimer)
{
    auto& p = panel();
    p.setAutoCycleMode (0);
    p.getLassoSelection().selectOnly (item (2));
    p.getLassoSelection().addToSelection (item (4));
    p.clearHoverState();

    const auto [start, end] = p.computeAutoCycleRange();
    EXPECT_FLOAT_EQ (start, leadClip().timeAtFrame (frames (item (2)).first));
    EXPECT_FLOAT_EQ (end, leadClip().timeAtFrame (frames (item (4)).second));

    // With the cycle button disabled there is no auto cycle.
    juce::Component button;
    button.setEnabled (false);
    document.editor->getTimeBar().setCycleButton (&button);
    EXPECT_EQ (p.computeAutoCycleRange(), std::make_pair (FLT_MAX, 0.0f));
    p.setAutoCycleAroundNotes();
    EXPECT_FLOAT_EQ (p.getCyclePreview().first, -1.0f);
    document.editor->getTimeBar().setCycleButton (nullptr);

    // The action becomes the cycle through the time bar.
    p.setAutoCycleAroundNotes();
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_FLOAT_EQ (document.editor->getTimeBar().cycleStart, start);
    EXPECT_TRUE (document.editor->getTimeBar().cycleOn);

    // Hovering the Auto Cycle handle shows the range only once its timer fires; leaving first stops it.
    hoverHandle (item (2), TrackPanel::autoCycleHandle);
    p.startTimer (TrackPanel::autoCycleHoverTimer, 200);
    EXPECT_FLOAT_EQ (p.getCyclePreview().first, -1.0f);
    p.timerCallback (TrackPanel::autoCycleHoverTimer);
    EXPECT_FLOAT_EQ (p.getCyclePreview().first, start);
    EXPECT_FALSE (p.isTimerRunning (TrackPanel::autoCycleHoverTimer));

    p.clearCyclePreview();
    PanelGesture (p).move ({ p.getItemBounds (item (2)).getCentreX() * 1.0f, 1.0f });   // left before the timer fired
    ASSERT_EQ (p.getHoveredHandle(), -1);
    p.timerCallback (TrackPanel::autoCycleHoverTimer);
    EXPECT_FLOAT_EQ (p.getCyclePreview().first, -1.0f);

    // The Preview Sound handle's hover shows the preview range of the hovered note.
    p.getLassoSelection().deselectAll();
    p.setPreviewMode (0);
    hoverHandle (item (2), TrackPanel::previewSoundHandle);
    p.timerCallback (TrackPanel::previewHoverTimer);
    EXPECT_FLOAT_EQ (p.getCyclePreview().first, leadClip().timeAtFrame (frames (item (2)).first));
}

TEST_F (PreviewRanges, ASecondPressWhileAPreviewIsPendingStartsNoSecondOne)
{
    auto& p = panel();
    std::vector<std::pair<int, int>> started;
    p.setStartPreviewSound ([&started] (int, int start, int end) { started.emplace_back (start, end); });

    const auto i = item (3);
    p.schedulePreview (i, i, frames (i).first, frames (i).second, document.leadClip, false, true);
    p.schedulePreview (i, i, frames (i).first, frames (i).second, document.leadClip, false, true);
    TrackPanelDocument::dispatchPendingMessages();
    ASSERT_EQ (started.size(), size_t { 1 });
    EXPECT_EQ (started[0], frames (i));
    EXPECT_EQ (p.getPreviewFirstItem(), i);

    // A release before the delayed one starts cancels it: its start still runs after the editing
    // sound's delay (the panel's own posting, watched here) and does nothing.
    auto delayedRan = std::make_shared<bool> (false);
    p.setPreviewStartPoster ([delayedRan] (int delayMs, std::function<void()> start)
    {
        TrackPanel::postAfterDelay (delayMs, [start, delayedRan] { start(); *delayedRan = true; });
    });
    p.schedulePreview (i, i, frames (i).first, frames (i).second, document.leadClip, false, false);
    p.cancelPendingPreview();
    ASSERT_TRUE (MessageLoopWaits::runUntil ([delayedRan] { return *delayedRan; })) << "the delayed start never ran";
    EXPECT_EQ (started.size(), size_t { 1 });
}

TEST_F (PreviewRanges, ADoubleClickInEmptySpaceMovesTheMarkerAndPlays)
{
    auto& p = panel();
    auto& editor = *document.editor;
    ASSERT_FALSE (editor.getSession().trackRenderers.empty());
    ASSERT_EQ (editor.getSession().transportState.load(), 0);

    const juce::Point<float> empty (700.0f, 5.0f);   // the top row: no note near it
    const auto event = [&p, empty] (int clicks)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), empty, juce::ModifierKeys::leftButtonModifier,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &p, &p,
                                 juce::Time::getCurrentTime(), empty, juce::Time::getCurrentTime(), clicks, false);
    };
    p.mouseMove (event (1));
    p.mouseDown (event (2));
    p.mouseUp (event (2));
    EXPECT_FLOAT_EQ (p.getPlayPositionRequest(), 700.0f / p.getPxPerSecond()) << p.getHoveredItem() << " " << p.getHoveredHandle();
    EXPECT_EQ (editor.getSession().transportState.load(), 1);

    // The time bar hands the position to the transport.
    TrackPanelDocument::dispatchPendingMessages();
    EXPECT_FLOAT_EQ (p.getPlayPositionRequest(), -1.0f);
    EXPECT_FLOAT_EQ (editor.getTimeBar().pendingMarkerTime, -1.0f);
    editor.setScrubState (0);
}

TEST_F (PreviewRanges, TheFrameUnderTheMouseNamesItsItem)
{
    auto& p = panel();
    const auto i = item (3);
    const auto& rect = p.getItemRects()[static_cast<size_t> (i)];
    PanelGesture mouse (p);
    mouse.move (rect.getCentre().toFloat());
    ASSERT_EQ (p.getHoverPosition(), rect.getCentre());

    const auto r = p.noteRangeAtMouse();
    EXPECT_EQ (r.firstItem, i);
    EXPECT_EQ (r.lastItem, i);
    EXPECT_EQ (r.startFrame, r.endFrame);
    EXPECT_EQ (r.clipId, document.leadClip);
    EXPECT_GE (r.startFrame, frames (i).first);
    EXPECT_LE (r.startFrame, frames (i).second);

    p.mouseExit (mouse.event ({}, {}));
    EXPECT_TRUE (p.noteRangeAtMouse().isEmpty());
}
