/*
 * Drives the temporary note mode with simulated mouse gestures: a drag marks a range as a
 * temporary note in the source of the clip under it, and the handles around that note can then be
 * dragged to edit the pitch. The fixture turns seconds into panel positions, so the tests speak in
 * times and read the result from the panel and the model. The note must be marked before its
 * handles exist, and edits to it enter the history as steps whose names begin with "Tmp ".
 */
#include "PanelGesture.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/SourceData.h"

#include <gtest/gtest.h>

namespace
{
    /** The editor in temporary note mode, marking ranges with real mouse gestures. */
    struct TemporaryNotePanel : ::testing::Test
    {
        TemporaryNotePanel() { panel.setEditMode (TrackPanel::temporaryNoteMode, false); }

        float xAt (double time) const { return static_cast<float> (time) * panel.getPxPerSecond(); }
        // The viewport scrolls the panel by giving it a negative y, so -getY() is the top of the
        // visible part and the gestures happen 30 px below it.
        float y() const { return static_cast<float> (-panel.getY() + 30); }

        // The result of the lookup is dereferenced unchecked, so the id must belong to a clip in
        // the model.
        const Clip& clip (int32_t id) const { return *document.model().findClip (id); }
        const Note& temporaryNote (int32_t sourceId) const { return document.model().findSource (sourceId)->temporaryNote; }

        void mark (double from, double to) { mouse.dragFromTo ({ xAt (from), y() }, { xAt (to), y() }); }

        // The order matters: panel and mouse refer to the document, so it is built before them and
        // destroyed after them.
        TrackPanelDocument document;
        TrackPanel& panel = document.panel();
        PanelGesture mouse { panel };
    };
}

TEST_F (TemporaryNotePanel, ADragMarksTheSameRangeInEitherDirection)
{
    mark (1.0, 1.6);
    ASSERT_TRUE (panel.hasTemporaryNote());
    // A copy is needed, because the second drag rewrites the note inside the source.
    const auto forwards = temporaryNote (document.leadSource);
    EXPECT_EQ (forwards.firstFrame, clip (document.leadClip).frameAtTime (1.0f));
    EXPECT_FALSE (panel.getTemporaryNoteRect().isEmpty());
    EXPECT_FALSE (panel.getHandleRects().empty()) << "the note handles frame the temporary note";

    mark (1.6, 1.0);
    EXPECT_TRUE (panel.hasTemporaryNote());
    EXPECT_EQ (temporaryNote (document.leadSource).firstFrame, forwards.firstFrame);
    EXPECT_EQ (temporaryNote (document.leadSource).endFrame, forwards.endFrame);
}

TEST_F (TemporaryNotePanel, TheMovingEndStopsWhereTheClipStopsShowing)
{
    // Into the part of the lead that the second clip hides: the end stops at the hidden part.
    const auto& lead = clip (document.leadClip);
    // Without a hidden part the drag below would have nothing to stop at.
    ASSERT_FALSE (lead.hiddenRanges.empty());
    const auto hiddenStart = lead.hiddenRanges.front().first;
    mark (3.0, TrackPanelDocument::secondClipStart + 0.5);
    ASSERT_TRUE (panel.hasTemporaryNote());
    EXPECT_EQ (panel.getCurrentClipId(), document.leadClip);
    // One frame of tolerance, because the end passes through a conversion from pixels to time to
    // frames.
    EXPECT_NEAR (temporaryNote (document.leadSource).endFrame, hiddenStart, 1);

    // Past the end of the second clip: the end stops at the clip's end.
    const auto& second = clip (document.secondClip);
    const auto secondEnd = second.timeAtFrame (second.effectiveLastFrame());
    // The drag starts half a second inside the clip and ends 0.3 s after it, where this clip has
    // no frames left.
    mark (secondEnd - 0.5, secondEnd + 0.3);
    EXPECT_EQ (panel.getCurrentClipId(), document.secondClip);
    EXPECT_NEAR (temporaryNote (document.secondSource).endFrame, second.effectiveLastFrame(), 1);
}

TEST_F (TemporaryNotePanel, AClickWithoutARangeRemovesTheNoteAndFocusesTheFirstClip)
{
    mark (TrackPanelDocument::secondClipStart + 1.0, TrackPanelDocument::secondClipStart + 1.4);
    ASSERT_TRUE (panel.hasTemporaryNote());
    ASSERT_EQ (panel.getCurrentClipId(), document.secondClip);

    // Away from the note's handles, which would take the click as a handle edit.
    mouse.click ({ xAt (TrackPanelDocument::secondClipStart + 2.5), y() });
    EXPECT_FALSE (panel.hasTemporaryNote());
    EXPECT_TRUE (panel.getHandleRects().empty());
    EXPECT_EQ (panel.getCurrentClipId(), document.model().getClips().begin()->first);
}

TEST_F (TemporaryNotePanel, HandleEditsAreTemporaryStepsAfterTheDragDelay)
{
    mark (1.25, 1.6);
    ASSERT_TRUE (panel.hasTemporaryNote());
    auto& source = *document.model().findSource (document.leadSource);
    const auto pitchBefore = source.pitch.values();
    const auto notePitchBefore = source.temporaryNote.pitch;
    // The first rectangle belongs to no handle of the enumeration, so handle h is found at index h
    // + 1.
    const auto handle = panel.getHandleRects()[1 + TrackPanel::bodyHandle].getCentre();

    mouse.move (handle);
    ASSERT_EQ (panel.getHoveredHandle(), TrackPanel::bodyHandle);

    // Within 30 ms of the press the drag is not previewed, and the release commits nothing.
    mouse.press (handle);
    // Up is negative y, so minus two semitone heights means two semitones higher. The drag comes
    // 20 ms after the press and the release 25 ms after it, both inside the delay.
    mouse.drag (handle + juce::Point<float> (0.0f, -2.0f * panel.getPxPerSemitone()), 20);
    EXPECT_EQ (source.pitch.values(), pitchBefore);
    mouse.release (handle + juce::Point<float> (0.0f, -2.0f * panel.getPxPerSemitone()), 25);
    EXPECT_TRUE (document.model().getHistory().empty());

    mouse.move (handle);
    mouse.press (handle);
    // The same drag without a short time is past the delay and does take effect.
    mouse.drag (handle + juce::Point<float> (0.0f, -2.0f * panel.getPxPerSemitone()));
    EXPECT_EQ (panel.getNoteBarHighlight(), juce::roundToInt (source.temporaryNote.pitch)) << "the note ruler follows the pitch";
    mouse.release (handle + juce::Point<float> (0.0f, -2.0f * panel.getPxPerSemitone()));

    // Exactly one step shows that the early release before it left nothing in the history.
    ASSERT_EQ (document.model().getHistory().size(), 1u);
    EXPECT_TRUE (document.model().historyList().back().first.startsWith ("Tmp ")) << document.model().historyList().back().first;
    EXPECT_NEAR (source.temporaryNote.pitch, notePitchBefore + 2.0f, 0.1f);

    document.editor->undo (1);
    // The pitch curve must come back exactly, while the note's own pitch is computed again from it
    // and may differ by rounding.
    EXPECT_EQ (source.pitch.values(), pitchBefore);
    EXPECT_NEAR (source.temporaryNote.pitch, notePitchBefore, 1.0e-4f) << "undo recomputes the temporary note";
}

TEST_F (TemporaryNotePanel, LeavingTheModeEmptiesTheTemporaryNote)
{
    mark (1.0, 1.6);
    panel.setEditMode (TrackPanel::pitchAmplitudeMode, false);
    EXPECT_FALSE (panel.hasTemporaryNote());
    EXPECT_EQ (temporaryNote (document.leadSource).length(), 0);
}

TEST_F (TemporaryNotePanel, AHandleOverAnotherClipStillEditsTheTemporaryNote)
{
    // The note starts with the second clip; its left handles reach over the lead clip.
    const auto start = TrackPanelDocument::secondClipStart + 0.01;
    mark (start, start + 0.4);
    ASSERT_EQ (panel.getCurrentClipId(), document.secondClip);
    const auto strip = panel.getHandleRects()[1 + TrackPanel::leftSlopeHandle];
    // Two pixels inside the left edge of the strip, as far from the second clip as the handle
    // allows.
    const juce::Point<float> at { strip.getX() + 2.0f, strip.getCentreY() };
    // Makes sure that the lead clip really lies under the mouse; otherwise the test would not show
    // that the handle wins over the clip below it.
    ASSERT_EQ (document.model().clipAtTime (at.x / panel.getPxPerSecond()), document.leadClip);

    const auto pitchBefore = document.model().findSource (document.secondSource)->pitch.values();
    mouse.move (at);
    ASSERT_EQ (panel.getHoveredHandle(), TrackPanel::leftSlopeHandle);
    mouse.press (at);
    mouse.drag (at + juce::Point<float> (0.0f, -panel.getPxPerSemitone()));
    mouse.release (at + juce::Point<float> (0.0f, -panel.getPxPerSemitone()));

    EXPECT_EQ (panel.getCurrentClipId(), document.secondClip);
    EXPECT_NE (document.model().findSource (document.secondSource)->pitch.values(), pitchBefore);
    ASSERT_EQ (document.model().getHistory().size(), 1u);
    EXPECT_TRUE (document.model().historyList().back().first.startsWith ("Tmp "));
}
