/*
 * Builds an editor with a two-clip document for each test, drives its track panel with simulated
 * mouse gestures and compares the notes stored in the model before and after. The tests look up a
 * note's display item through the panel's lists, derive a mouse position from its rectangle, and
 * check the tooltip or merge boundary on hover before clicking. Edits are then read back from the
 * source's notes and from the history.
 */
#include "PanelGesture.h"
#include "ui/support/TrackPanelDocument.h"

#include "model/Clip.h"
#include "model/SourceData.h"

#include <gtest/gtest.h>

namespace
{
    /** The editor in notes +/- mode, splitting and merging with real mouse gestures. */
    struct NotesPlusMinusPanel : ::testing::Test
    {
        // Runs after the members below are built, so the panel reference is already bound here.
        NotesPlusMinusPanel() { panel.setEditMode (TrackPanel::notesPlusMinusMode, false); }

        SourceData& lead() const { return *document.model().findSource (document.leadSource); }
        // The note must have a display item, because the index is cast without a check.
        const juce::Rectangle<int>& rectOf (int32_t clipId, int note) const { return panel.getItemRects()[static_cast<size_t> (itemOf (clipId, note))]; }
        // Gives -1 for a note that has no item on screen, such as one past the clip's end.
        int itemOf (int32_t clipId, int note) const { return panel.getItemIndexByNote().at (clipId)[static_cast<size_t> (note)]; }

        /** Just right of the note's end, halfway between it and the next note's height. */
        juce::Point<float> boundaryOf (int32_t clipId, int note) const
        {
            // Both notes need an item. With a right edge at 200 and centres at 100 and 120, the
            // point is (203, 110).
            const auto a = rectOf (clipId, note), b = rectOf (clipId, note + 1);
            return { static_cast<float> (a.getRight() + 3), (a.getCentreY() + b.getCentreY()) / 2.0f };
        }

        juce::String tooltip() const { return panel.getTooltip(); }

        // The declaration order matters: the panel reference comes from the document, and the
        // mouse from the panel.
        TrackPanelDocument document;
        TrackPanel& panel = document.panel();
        PanelGesture mouse { panel };
    };

    constexpr int splitNote = 2;
}

TEST_F (NotesPlusMinusPanel, AClickSplitsTheNoteAtThePressAsOneStep)
{
    const auto notesBefore = lead().notes;
    const auto rect = rectOf (document.leadClip, splitNote);
    const juce::Point<float> press { rect.getX() + rect.getWidth() * 0.4f, static_cast<float> (rect.getCentreY()) };
    // Taken before the click, from the same unrounded x, so it can be compared exactly with the
    // new note border.
    const auto frame = document.model().findClip (document.leadClip)->frameAtTime (press.x / panel.getPxPerSecond());

    mouse.move (press);
    EXPECT_EQ (tooltip(), "Split Note");
    // Gives the split a selection to clear; without it the check for zero selected items below
    // would prove nothing.
    panel.getLassoSelection().addToSelection (0);
    mouse.press (press);
    mouse.release (press + juce::Point<float> (25.0f, 0.0f));

    ASSERT_EQ (lead().notes.size(), notesBefore.size() + 1);
    EXPECT_EQ (lead().notes[splitNote].endFrame, frame) << "split at the press, not at the release";
    EXPECT_EQ (lead().notes[splitNote + 1].firstFrame, frame);
    EXPECT_EQ (document.model().historyList().back().first, "Note Split");
    EXPECT_EQ (panel.getLassoSelection().getNumSelected(), 0);
    EXPECT_EQ (panel.getItemIndexByNote().at (document.leadClip).size(), lead().notes.size()) << "the lists are rebuilt";

    // A single undo must restore the notes exactly, which shows that the split was recorded as one
    // step.
    document.editor->undo (1);
    EXPECT_EQ (lead().notes, notesBefore);
}

TEST_F (NotesPlusMinusPanel, AClickAtABoundaryMergesTheTwoNotes)
{
    constexpr int first = 1;
    const auto notesBefore = lead().notes;
    const auto at = boundaryOf (document.leadClip, first);

    mouse.move (at);
    ASSERT_EQ (panel.getMergeBoundary(), itemOf (document.leadClip, first));
    EXPECT_EQ (tooltip(), "Merge Notes");
    mouse.click (at);

    ASSERT_EQ (lead().notes.size(), notesBefore.size() - 1);
    EXPECT_EQ (lead().notes[first].firstFrame, notesBefore[first].firstFrame);
    // The merged note runs from the start of note 1 to the end of note 2, so it also covers the
    // pause between them.
    EXPECT_EQ (lead().notes[first].endFrame, notesBefore[first + 1].endFrame);
    EXPECT_EQ (document.model().historyList().back().first, "Note Merge");

    // The step records only where the notes met, so undo brings back both notes but the pause
    // between them goes to the later one.
    document.editor->undo (1);
    ASSERT_EQ (lead().notes.size(), notesBefore.size());
    EXPECT_EQ (lead().notes[first], notesBefore[first]);
    EXPECT_EQ (lead().notes[first + 1].endFrame, notesBefore[first + 1].endFrame);
}

TEST_F (NotesPlusMinusPanel, OnlyTheNextNoteOfTheSameSourceAndClipJoins)
{
    // The lead clip ends in the pause after a note: the next display item belongs to the second clip.
    constexpr int lastShown = 5;
    auto& model = document.model();
    auto* clip = model.findClip (document.leadClip);
    const auto end = static_cast<double> (clip->timeAtFrame (lead().notes[lastShown].endFrame)) + 0.03;
    {
        // The locks cover the change of the clip and its overlaps, and are released before the
        // panel rebuilds its lists.
        const MainComponent::ScopedRenderLocks locks (&document.editor->getSession());
        clip->end = clip->sourceEnd = end;
        clip->updateEndFrame();
        model.rebuildClipOverlaps();
    }
    panel.rebuildDisplayLists();

    const auto item = itemOf (document.leadClip, lastShown);
    ASSERT_GE (item, 0);
    ASSERT_EQ (itemOf (document.leadClip, lastShown + 1), -1);
    ASSERT_NE (panel.getItemClipIds()[static_cast<size_t> (item) + 1], document.leadClip) << "the next item is another clip's";

    const auto a = rectOf (document.leadClip, lastShown);
    const auto b = panel.getItemRects()[static_cast<size_t> (item) + 1];
    // The same point as boundaryOf gives, but using the next display item, since the lead clip's
    // next note has no rectangle.
    const juce::Point<float> at { static_cast<float> (a.getRight() + 3), (a.getCentreY() + b.getCentreY()) / 2.0f };
    const auto notesBefore = lead().notes;
    const auto secondBefore = model.findSource (document.secondSource)->notes;

    mouse.move (at);
    EXPECT_EQ (panel.getMergeBoundary(), -1);
    EXPECT_NE (tooltip(), "Merge Notes");
    mouse.click (at);
    EXPECT_EQ (lead().notes, notesBefore);
    EXPECT_EQ (model.findSource (document.secondSource)->notes, secondBefore);
}

TEST_F (NotesPlusMinusPanel, TheLastNoteOffersNoMergeAndEmptySpaceOnlyLassos)
{
    auto& second = *document.model().findSource (document.secondSource);
    const auto last = static_cast<int> (second.notes.size()) - 1;
    const auto rect = rectOf (document.secondClip, last);
    // There is no following note to average with, so the point stays at this note's own height.
    const juce::Point<float> edge { static_cast<float> (rect.getRight() + 3), static_cast<float> (rect.getCentreY()) };

    mouse.move (edge);
    EXPECT_EQ (panel.getMergeBoundary(), -1);

    // Far above every note and the curve: the press starts a lasso, the release ends it.
    const auto notesBefore = second.notes;
    // The panel's y is negative when it is scrolled down, so negating it gives the visible top: at
    // -300 the point lies at 305.
    const juce::Point<float> empty { edge.x, static_cast<float> (-panel.getY() + 5) };
    mouse.move (empty);
    ASSERT_EQ (tooltip(), "");
    mouse.press (empty);
    EXPECT_TRUE (panel.isLassoActive());
    mouse.release (empty);
    EXPECT_FALSE (panel.isLassoActive());
    EXPECT_EQ (second.notes, notesBefore);
    // A lasso changes no notes, so it must not leave an undo step either.
    EXPECT_TRUE (document.model().getHistory().empty());
}
