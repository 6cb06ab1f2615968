/*
 * Runs twelve rounds of seeded edits while a second thread keeps reading the same session as a
 * renderer would, then undoes everything and compares the document with a snapshot taken before
 * the first edit. Each round mixes drag previews with commits, draws pitch, splits and merges
 * notes, moves timing, and steps back and forth in the history. The reader must be running before
 * the edits begin and stopped before the final comparison, so that only the edits and undos
 * overlap with its reads.
 */
#include "EditFixtures.h"
#include "ModelFixtures.h"

#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include "support/RendererReadThread.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int32_t frames = 360;
}

TEST (EditHistoryThreads, EditsUndoAndRedoWhileARendererReads)
{
    EditingSession session;
    auto& model = session.model;
    const auto id = model.addSource (SourceData (&model, 0, makeRandomResult (17, frames), 440.0f));
    auto& source = *model.findSource (id);
    // The live, original and backup curves start with the same 360 values, so they do not differ
    // before the first edit.
    source.overtoneMagnitudes.emplace_back (std::vector<float> (frames, -0.2f));
    source.originalOvertoneMagnitudes.emplace_back (std::vector<float> (frames, -0.2f));
    source.overtoneMagnitudesBackup.emplace_back (frames, -0.2f);

    int32_t clipId = -1;
    {
        const EditingSession::ScopedRenderLocks locks (&session);
        clipId = model.addClip (id, 0.0, 2.0, 0.0, 2.0, 1.0, "Clip 1");
    }

    const DocumentSnapshot original (session);

    RendererReadThread renderer (session);
    ASSERT_TRUE (renderer.waitForPasses (1)) << "the renderer never read";

    SeededRandom random (99);
    const auto notes = [&]
    {
        // The count is read at each call because splits, merges and undo change it. A set may come
        // out empty, so the edits can also meet a selection without notes.
        NoteIndexSet set;
        for (int32_t i = 0; i < static_cast<int32_t> (source.notes.size()); ++i)
            if (random.uniform() < 0.4)
                set.insert (i);
        return NoteSelection { { id, set } };
    };

    for (int round = 0; round < 12; ++round)
    {
        const auto value = static_cast<float> (random.uniform (-2.0, 2.0));
        const auto selection = notes();

        for (int step = 0; step <= 4; ++step)   // drag previews, each commit taking the last value
        {
            // With a value of 2 the steps give 0, 0.5, 1, 1.5 and 2, and just the fifth call
            // commits.
            const auto dragged = value * static_cast<float> (step) / 4.0f;
            model.editSelectedNotesPitch (selection, dragged, step == 4, clipId);
            model.editSelectedNotesFormants (selection, dragged, step == 4, clipId);
            model.editSelectedNotesAmplitude (selection, 3.0f * dragged, step == 4, clipId);
        }

        model.editSelectedNotesVibrato (notes(), 1.0f + 0.3f * value, true, clipId);
        model.editSelectedNotesRightSlope (notes(), value, true, clipId);
        model.editSelectedNotesSibilants (notes(), 3.0f * value, true, clipId);
        model.muteSelectedNotes (notes(), clipId);

        // Correction previews while the panel's controls move, then OK or Cancel.
        const auto corrected = notes();
        for (int step = 1; step <= 3; ++step)
            model.autoPitchCorrectSelection (corrected, 0.1f, 0.0f, 0.3f * static_cast<float> (step), {}, false, -1, false);
        if (round % 2 == 0)
            model.autoPitchCorrectSelection (corrected, 0.1f, 0.0f, 0.9f, {}, false, clipId, true);
        else
            model.cancelAutoPitchCorrection (corrected);

        std::vector<float> drawn;
        // Sixty values: the preview lays them on frames 110 to 169 and the commit on 120 to 179,
        // so frames 110 to 119 are drawn by the preview alone.
        for (size_t j = 120; j < 180; ++j)
            drawn.push_back (source.pitchBackup[j] + value);
        source.drawPitch (110, drawn, false, clipId);
        source.drawPitch (120, drawn, true, clipId);
        source.restoreBackup();

        source.splitNote (1, source.notes[1].firstFrame + source.notes[1].length() / 2, clipId);
        source.mergeNotes (2, clipId);

        // Timing drags: previews of the boundary move and of the stretch, each committed once.
        const NoteIndexSet timed { 2, 3 };
        for (int step = 0; step <= 4; ++step)
            source.moveTiming (timed, 2, false, 0, 0.002f * value * static_cast<float> (step), step == 4, clipId);
        for (int step = 0; step <= 4; ++step)
            source.stretchTiming (timed, 3, false, 0, -0.002f * value * static_cast<float> (step), step == 4, clipId);

        // Undo some of the round's steps and redo part of them, from the processing side's view
        // a stream of in-place changes.
        for (int k = 0; k < 6; ++k)
            model.undoStep (k == 5);
        // Six steps back and three forward leave the round three steps short of where its edits
        // ended. Both loops pass true for their final step only.
        for (int k = 0; k < 3; ++k)
            model.redoStep (k == 2);
    }

    // An index of -1 means that no step is left to undo.
    while (model.getHistoryIndex() >= 0)
        model.undoStep (false);

    // A loaded machine may let the edits finish within the renderer's first pass; one more pass
    // reads the fully undone document before the thread stops.
    ASSERT_TRUE (renderer.waitForPasses (2)) << "the renderer stopped reading";
    renderer.stop();

    EXPECT_GT (renderer.passes(), 1);
    EXPECT_TRUE (renderer.countersStayedValid()) << "no counter went below 0";
    EXPECT_EQ (DocumentSnapshot (session).differenceTo (original), juce::String()) << "everything undone";
    EXPECT_EQ (source.frameEditCounts.values(), std::vector<int32_t> (frames, 0));
}
