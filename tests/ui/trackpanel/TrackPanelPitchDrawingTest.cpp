/*
 * Drives the track panel's pitch drawing mode with synthetic mouse gestures and compares the drawn
 * points, the live and committed curves and the histories afterwards. A release changes the live
 * curve in pitch and adds a step to a history local to the panel, while pitchBackup and the
 * document's history wait. OK, Return or applyPendingEdit turns the pending drawing into one
 * document entry; discard, Escape or a change of mode puts the live curve back instead. Undo and
 * redo walk the local steps while a drawing is pending and the document's entries otherwise. The
 * overtone mode is tested here too because its points use the same local history and bar.
 */
#include "PanelGesture.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "ui/editor/EditControlBar.h"
#include "ui/editor/EditorCommands.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
    // Pixels from the pen tip to the mouse, to the right and downwards. Tests that aim the tip
    // have to add it to both coordinates.
    constexpr float penOffset = 4.0f;

    /** The editor in pitch drawing mode, drawing on the lead clip with real mouse gestures. */
    struct DrawingPanel : ::testing::Test
    {
        // The members are initialised before this body runs, so panel already refers to a living
        // document here.
        DrawingPanel() { panel.setEditMode (TrackPanel::pitchDrawingMode, false); }

        SourceData& lead() const { return *document.model().findSource (document.leadSource); }
        const Clip& leadClip() const { return *document.model().findClip (document.leadClip); }

        /** The mouse position whose pen tip lies at the time and pitch. */
        juce::Point<float> penAt (float time, float pitch) const
        {
            // At 100 px per second, a tip at 1.3 s needs the mouse at x = 130 + 4 = 134.
            return { time * panel.getPxPerSecond() + penOffset, panel.yOfPitch (pitch) + penOffset };
        }

        /** The unedited pitch of the lead at the frame nearest the time. */
        float uneditedAt (float time) const
        {
            // Reading the backup instead of the live curve keeps the result the same while a
            // drawing is pending. The time must lie inside the lead clip, as the index is not
            // checked.
            return lead().pitchBackup[static_cast<size_t> (leadClip().frameAtTime (time))];
        }

        // Press and release fall on the same spot, so this places one point and ends in one
        // release, which is one local step.
        void drawPointAt (float time, float pitch) { mouse.dragFromTo (penAt (time, pitch), penAt (time, pitch)); }

        bool barShown() const { return panel.getEditControlBar()->isVisible(); }

        // The order of these three members matters: panel is taken from document and mouse from
        // panel, so document has to be built first and destroyed last.
        TrackPanelDocument document;
        TrackPanel& panel = document.panel();
        PanelGesture mouse { panel };
    };

    bool allFinite (const std::vector<float>& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
    }
}

TEST_F (DrawingPanel, PointsPreviewLocallyAndTheBarCommitsOneStep)
{
    // A copy, not a reference, so that it still holds the old values after the commit.
    const auto backupBefore = lead().pitchBackup;
    EXPECT_FALSE (barShown());

    drawPointAt (1.3f, uneditedAt (1.3f) + 2.0f);
    ASSERT_EQ (panel.getDrawingPoints().size(), 1u);
    EXPECT_TRUE (barShown());
    EXPECT_EQ (panel.getEditControlBar()->getWidth(), 48);
    EXPECT_EQ (panel.getEditControlBar()->getHeight(), 26);
    EXPECT_NE (lead().pitch.values(), backupBefore) << "the live curve shows the drawing";
    EXPECT_EQ (lead().pitchBackup, backupBefore) << "the committed curve waits";
    EXPECT_TRUE (document.model().getHistory().empty());

    drawPointAt (1.5f, uneditedAt (1.5f) - 1.0f);
    // The local history counts releases, so two points give two steps here, yet the commit below
    // turns both into a single document entry.
    EXPECT_EQ (panel.getDrawingHistory().size(), 2u);

    // Calling the handler directly runs it at once, so the results can be checked without
    // dispatching messages.
    panel.getEditControlBar()->okButton.onClick();
    ASSERT_EQ (document.model().getHistory().size(), 1u);
    EXPECT_EQ (document.model().historyList().back().first, "Pitch Drawing");
    EXPECT_EQ (lead().pitchBackup, lead().pitch.values());
    EXPECT_TRUE (panel.getDrawingPoints().empty());
    EXPECT_FALSE (barShown());

    // The commit left no drawing pending, so this undo takes back the document's entry and with it
    // both points.
    document.editor->undo (1);
    EXPECT_EQ (lead().pitchBackup, backupBefore);
}

TEST_F (DrawingPanel, DiscardAndLeavingTheModeRestoreEveryCurve)
{
    // One drawing can reach several clips, so the curves of both sources are kept to compare after
    // the discard.
    const auto leadBefore = lead().pitch.values();
    const auto secondBefore = document.model().findSource (document.secondSource)->pitch.values();

    drawPointAt (1.3f, uneditedAt (1.3f) + 2.0f);
    drawPointAt (4.6f, 70.0f);   // where the second clip is in front
    panel.getEditControlBar()->discardButton.onClick();
    EXPECT_EQ (lead().pitch.values(), leadBefore);
    EXPECT_EQ (document.model().findSource (document.secondSource)->pitch.values(), secondBefore);
    EXPECT_FALSE (barShown());

    // Draws again after the discard, this time to show that a change of mode drops the pending
    // points without a history entry.
    drawPointAt (1.3f, uneditedAt (1.3f) + 2.0f);
    panel.setEditMode (TrackPanel::pitchAmplitudeMode, false);
    EXPECT_TRUE (panel.getDrawingPoints().empty());
    EXPECT_EQ (lead().pitch.values(), leadBefore);
    EXPECT_TRUE (document.model().getHistory().empty());
}

TEST_F (DrawingPanel, RampLengthFollowsThePointsDistanceFromTheCurve)
{
    // The ramp is the reach of the curve in frames on each side of the point, with the upper end
    // exclusive. A ramp of 13 spans frame - 13 to frame + 12, and a ramp of 1 spans frame - 1 to
    // frame.
    struct Case { float offset; int ramp; };
    const Case cases[] = { { 2.0f, 13 }, { 0.1f, 1 } };   // 0.1 semitone lies inside the 6.5-pixel tolerance

    for (const auto& c : cases)
    {
        drawPointAt (1.3f, uneditedAt (1.3f) + c.offset);
        ASSERT_EQ (panel.getDrawingPoints().size(), 1u);
        const auto frame = panel.getDrawingPoints().front().frame;
        ASSERT_FALSE (panel.getDrawingCurve().empty());
        EXPECT_EQ (panel.getDrawingCurve().front().first, frame - c.ramp) << c.offset;
        EXPECT_EQ (panel.getDrawingCurve().back().first, frame + c.ramp - 1) << c.offset;
        // Drops this case's point, so the next case again starts from the unedited curve and finds
        // exactly one point.
        panel.cancelPendingEdit();
    }
}

TEST_F (DrawingPanel, TwoPointsNeverShareAFrame)
{
    drawPointAt (1.3f, 64.0f);
    // Read while there is a single point, so front() can only be the one just drawn.
    const auto frame = panel.getDrawingPoints().front().frame;

    // A new point on the same spot goes to the free frame below, then above.
    drawPointAt (1.3f, 66.0f);
    drawPointAt (1.3f, 62.0f);
    ASSERT_EQ (panel.getDrawingPoints().size(), 3u);
    // A set ignores the order of the points and merges equal frames, so a shared frame would leave
    // fewer than three entries and fail the comparison.
    std::set<int> frames;
    for (const auto& p : panel.getDrawingPoints())
        frames.insert (p.frame);
    EXPECT_EQ (frames, (std::set<int> { frame - 1, frame, frame + 1 }));
}

TEST_F (DrawingPanel, UndoAndRedoWalkTheDrawingOneReleaseAtATime)
{
    const auto before = lead().pitch.values();
    drawPointAt (1.2f, 66.0f);
    drawPointAt (1.4f, 67.0f);
    // Kept to show that two redos rebuild exactly this curve, not just the same number of points.
    const auto twoPoints = lead().pitch.values();

    EXPECT_TRUE (panel.hasDrawingStepToUndo());
    EXPECT_FALSE (panel.hasDrawingStepToRedo());
    document.editor->undo (1);
    EXPECT_EQ (panel.getDrawingPoints().size(), 1u);
    document.editor->undo (1);
    EXPECT_TRUE (panel.getDrawingPoints().empty());
    EXPECT_FALSE (panel.hasDrawingStepToUndo());
    EXPECT_TRUE (panel.hasDrawingStepToRedo());
    EXPECT_EQ (lead().pitch.values(), before) << "the first step's undo restores the unedited curve";
    EXPECT_FALSE (barShown());

    document.editor->redo (1);
    document.editor->redo (1);
    EXPECT_EQ (panel.getDrawingPoints().size(), 2u);
    EXPECT_EQ (lead().pitch.values(), twoPoints);
    EXPECT_TRUE (barShown());

    // A new release drops the steps that redo could bring back.
    document.editor->undo (1);
    // The undo left one point and this release makes two; the redo after it finds nothing to bring
    // back, so the count stays at two.
    drawPointAt (1.6f, 60.0f);
    document.editor->redo (1);
    EXPECT_EQ (panel.getDrawingPoints().size(), 2u);
}

TEST_F (DrawingPanel, DraggingAPointMovesItAndARightClickRemovesIt)
{
    drawPointAt (1.3f, 64.0f);
    const auto handle = panel.getDrawingPoints().front().handle.getCentre().toFloat();

    // Right by 30 px and up by the height of one semitone, as y grows downwards. The press is on
    // the handle's centre, so the pen tip ends 30 - 4 = 26 px right of the old point.
    mouse.dragFromTo (handle, handle + juce::Point<float> (30.0f, -panel.getPxPerSemitone()));
    ASSERT_EQ (panel.getDrawingPoints().size(), 1u) << "the drag moved the point instead of adding one";
    // The handle's centre is the point itself, and the pen draws 4 px left of the mouse.
    EXPECT_NEAR (panel.getDrawingPoints().front().time, 1.3f + (30.0f - penOffset) / panel.getPxPerSecond(), 0.01f);

    // The handle has moved with its point, so its centre is read again for the right click to land
    // on it.
    const auto moved = panel.getDrawingPoints().front().handle.getCentre().toFloat();
    mouse.click (moved, PanelGesture::Mods::rightButtonModifier);
    EXPECT_TRUE (panel.getDrawingPoints().empty());
    EXPECT_FALSE (barShown()) << "removing the last point discards the drawing";
}

TEST_F (DrawingPanel, PointsCutToTheSameTimeStillDrawAFiniteCurve)
{
    // Times beyond the end of the longest track are cut to it, so both points get one time.
    panel.setDocumentLength (1.0f + panel.getDocumentEndMargin());
    drawPointAt (1.3f, 66.0f);
    drawPointAt (1.5f, 62.0f);
    ASSERT_EQ (panel.getDrawingPoints().size(), 2u);
    // Guards the set-up: only with equal times do the checks below cover a time span of zero,
    // where dividing by the span would give NaN or infinity.
    ASSERT_EQ (panel.getDrawingPoints()[0].time, panel.getDrawingPoints()[1].time);

    EXPECT_TRUE (allFinite (lead().pitch.values()));
    panel.applyPendingEdit();
    EXPECT_TRUE (allFinite (lead().pitch.values()));
    EXPECT_TRUE (allFinite (lead().pitchBackup));
    ASSERT_EQ (document.model().getHistory().size(), 1u);
    // The history entry holds values of its own besides the two curves, so they are checked
    // separately.
    EXPECT_TRUE (allFinite (document.model().getHistory().back().records.front().newValues));
}

TEST_F (DrawingPanel, RandomGesturesNeverPutANonFiniteValueAnywhere)
{
    // The fixed seed repeats the same gestures on each run of a build, so a reported step number
    // can be reached again. Adding or moving a call to random changes the gestures after it and
    // can affect the minimum counts checked at the end.
    juce::Random random (20261227);
    auto& model = document.model();
    const auto width = static_cast<float> (panel.getWidth());
    // The panel lies in a viewport, and scrolling down makes its y negative. With y = -300 the
    // first visible row is 300, so the gestures stay within the visible part.
    const auto top = static_cast<float> (-panel.getY());
    const auto height = static_cast<float> (document.editor->getTrackViewport().getViewHeight());

    // Points at the very ends of the clips make anchors that share a frame or a time.
    const auto randomPoint = [&]
    {
        // One quarter of the points put the pen tip within 3 px of the left end, one quarter put
        // the mouse in the last 40 px, and the remaining half fall anywhere across the width.
        switch (random.nextInt (4))
        {
            case 0:  return juce::Point<float> (penOffset + random.nextFloat() * 3.0f, top + random.nextFloat() * height);
            case 1:  return juce::Point<float> (width - random.nextFloat() * 40.0f, top + random.nextFloat() * height);
            default: return juce::Point<float> (random.nextFloat() * width, top + random.nextFloat() * height);
        }
    };

    // Kept as a maximum because commits and discards empty the list, so the count after the last
    // step would say little.
    size_t mostPoints = 0;
    for (auto step = 0; step < 150; ++step)
    {
        // Values 5 to 9 draw, which is half of the steps. A discard needs a second draw of one in
        // four, so it comes up in about one step of 40 and drawings have time to grow.
        switch (random.nextInt (10))
        {
            case 0:
                // There must be a point to pick, and nextInt needs a range above zero.
                if (! panel.getDrawingPoints().empty())
                {
                    // The reference is used only to work out the click position, before the click
                    // removes points from the list it refers to.
                    const auto& p = panel.getDrawingPoints()[static_cast<size_t> (random.nextInt (static_cast<int> (panel.getDrawingPoints().size())))];
                    mouse.click (p.handle.getCentre().toFloat(), PanelGesture::Mods::rightButtonModifier);
                }
                break;
            case 1: document.editor->undo (1); break;
            case 2: document.editor->redo (1); break;
            case 3: panel.applyPendingEdit(); break;
            case 4: if (random.nextInt (4) == 0) panel.cancelPendingEdit(); break;
            default:
            {
                const auto from = randomPoint();
                // The move comes first so that the panel's hover state belongs to the place of the
                // press.
                mouse.move (from);
                mouse.press (from);
                // Zero to three drag steps, then a release somewhere else, so a gesture may jump
                // across the whole panel.
                for (auto d = random.nextInt (4); d > 0; --d)
                    mouse.drag (randomPoint());
                mouse.release (randomPoint());
                break;
            }
        }

        // Checked after each step and for all sources, so a failure names the step that first
        // produced the bad value.
        for (const auto& [id, source] : model.getSources())
        {
            ASSERT_TRUE (allFinite (source->pitch.values())) << "step " << step;
            ASSERT_TRUE (allFinite (source->pitchBackup)) << "step " << step;
        }

        for (const auto& [frame, rows] : panel.getDrawingCurve())
            ASSERT_TRUE (std::isfinite (rows)) << "step " << step;

        std::set<int> frames;
        // insert reports false in second when the frame is already in the set, which means two
        // points share it.
        for (const auto& p : panel.getDrawingPoints())
            ASSERT_TRUE (frames.insert (p.frame).second) << "two points on frame " << p.frame << " at step " << step;
        mostPoints = std::max (mostPoints, panel.getDrawingPoints().size());
    }

    // The sequence did draw, and committed some of it.
    EXPECT_GE (mostPoints, 3u);
    EXPECT_FALSE (model.getHistory().empty());

    for (const auto& entry : model.getHistory())
        for (const auto& record : entry.records)
        {
            EXPECT_TRUE (allFinite (record.oldValues));
            EXPECT_TRUE (allFinite (record.newValues));
        }
}

TEST (EditControlBar, DiscardSitsLeftOfMakePermanentOverItsRoundedFill)
{
    TrackPanelDocument document;
    EditControlBar bar (document.panel());
    bar.setSize (48, 26);

    // The layout fills the bar exactly: 3 + 20 + 2 + 20 + 3 = 48 px across and 3 + 20 + 3 = 26 px
    // down.
    EXPECT_EQ (bar.discardButton.getBounds(), juce::Rectangle<int> (3, 3, 20, 20));
    EXPECT_EQ (bar.okButton.getBounds(), juce::Rectangle<int> (25, 3, 20, 20));
    EXPECT_EQ (bar.okButton.getTooltip(), "Make changes permanent");
    EXPECT_EQ (bar.discardButton.getTooltip(), "Discard changes");

    const auto picture = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    // The expected colour goes through the same brightness scaling as the interface, so the check
    // does not depend on the current brightness.
    const auto expected = BrightnessManager::scaled (juce::Colour (0xff2c2c2c));
    // The gap between the buttons covers x = 23 and 24, and row 1 lies above their top edge at y =
    // 3, so no button covers this pixel.
    EXPECT_EQ (picture.getPixelAt (24, 1).getARGB(), expected.getARGB()) << "the fill between the buttons";
    EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha(), 0) << "the corner is rounded off";
}

TEST_F (DrawingPanel, ReturnKeepsAndEscapeDropsTheDrawingAndUndoStaysEnabledForItsSteps)
{
    auto& editor = *document.editor;
    // Asks the editor for the command's state at the moment of the call, so it must be called
    // again after a change.
    const auto info = [&editor] (juce::CommandID id)
    {
        juce::ApplicationCommandInfo result (id);
        editor.getCommandInfo (id, result);
        return result;
    };

    drawPointAt (1.3f, uneditedAt (1.3f) + 2.0f);
    EXPECT_TRUE (document.model().getHistory().empty());
    EXPECT_TRUE ((info (EditorCommands::undo).flags & juce::ApplicationCommandInfo::isDisabled) == 0)
        << "the drawing's own step can be taken back";

    // keyPressed returns true when the key was used. Calling it directly avoids any need for
    // keyboard focus.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (document.model().getHistory().size(), 1u);
    EXPECT_FALSE (barShown());

    drawPointAt (1.6f, uneditedAt (1.6f) - 2.0f);
    const auto drawn = lead().pitch.values();
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_NE (lead().pitch.values(), drawn);
    // The one entry is the one Return committed above; Escape added none.
    EXPECT_EQ (document.model().getHistory().size(), 1u) << "discarded, nothing recorded";
}

// Mode 5 keeps its overtone points in the drawing's local history: the bar floats over them,
// undo and redo step them without touching the pitch, and the discard puts the magnitudes back.
TEST_F (DrawingPanel, OvertonePointsShareTheLocalHistoryTheBarAndTheDiscard)
{
    auto& source = lead();
    const auto frames = static_cast<size_t> (source.frameCount());
    // Two overtones are filled by hand, live and backup alike, so the discard at the end has known
    // values to return to.
    source.overtoneMagnitudes.assign (2, FrameCurve<float> (frames, 0.25f));
    source.overtoneMagnitudesBackup.assign (2, std::vector<float> (frames, 0.25f));
    const auto pitchBefore = source.pitch.values();

    panel.setEditMode (TrackPanel::overtoneMode, false);
    // Each call passes the complete list of points after the step, not just the new one, so
    // undoing the second step leads from two points back to one.
    const auto step = [this] (std::vector<float> times)
    {
        std::vector<TrackPanel::PitchDrawingPoint> points;
        for (const auto t : times)
            points.push_back ({ t, 10.0f, {}, leadClip().frameAtTime (t), false });
        panel.addOvertoneEditStep (document.leadClip, std::move (points));
    };

    step ({ 1.0f });
    step ({ 1.0f, 2.0f });
    // The steps above carry points only, so the test writes the magnitude itself, and only to the
    // live curve; the backup stays at 0.25.
    source.overtoneMagnitudes[1].set (40, 0.75f);   // what the edit changed
    ASSERT_TRUE (barShown());
    // The bar is centred over the points: 1.0 s and 2.0 s have their middle at 1.5 s, less half
    // the width of 46. Its top lies 10 px below the first visible row.
    EXPECT_EQ (panel.getEditControlBar()->getBounds(),
               juce::Rectangle<int> (juce::roundToInt (1.5f * panel.getPxPerSecond()) - 23, 10 - panel.getY(), 46, 24));
    EXPECT_TRUE (panel.hasDrawingStepToUndo());

    // drawingStep tells that the step came from the local history and not from the document's.
    EXPECT_TRUE (panel.undo (false).drawingStep);
    EXPECT_EQ (panel.getDrawingPoints().size(), 1u);
    EXPECT_TRUE (panel.hasDrawingStepToRedo());
    EXPECT_TRUE (panel.redo (false).drawingStep);
    EXPECT_EQ (panel.getDrawingPoints().size(), 2u);
    EXPECT_EQ (source.pitch.values(), pitchBefore) << "overtone steps write no pitch curve";

    panel.cancelPendingEdit();
    EXPECT_FALSE (barShown());
    EXPECT_TRUE (panel.getDrawingPoints().empty());
    EXPECT_FLOAT_EQ (source.overtoneMagnitudes[1][40], 0.25f);
    EXPECT_FALSE (panel.undo (false).drawingStep) << "nothing of the discarded edit is left to step";
}
