/*
 * Deletes notes from clips and checks what is left: the pieces and the times their frames play at,
 * the processing regions, the history records, and undo and redo. Frame times are copied before
 * each deletion and serve as the reference, since a kept frame must not move. Snapshots of the
 * document taken before and after the edit show whether undo and redo bring back the whole state.
 * The cases cover plain, time-shifted and stretched clips, and one deletion across several clips.
 */
#include "ClipCuttingFixture.h"
#include "EditFixtures.h"

#include <utility>

namespace
{
    // Both ends are inclusive, and a piece shares its boundary frames with the cuts beside it:
    // after { 0, 50 } the cut { 50, 150 } starts at the same frame 50.
    struct KeptPiece
    {
        int32_t firstFrame, lastFrame;
    };

    struct DeletionCase
    {
        const char* name;
        NoteIndexSet notes;
        std::vector<KeptPiece> kept;                      // the clip's own piece first, then the new clips
        std::vector<std::pair<int32_t, int32_t>> cuts;    // deleted frame spans, as the regions lose them
    };

    // Frame 399 is the clip's last frame; a cut there runs to the clip's end.
    const DeletionCase deletionCases[] {
        { "two runs with a note between", { 1, 2, 4 }, { { 0, 50 }, { 150, 200 }, { 250, 399 } }, { { 50, 150 }, { 200, 250 } } },
        { "a run from the first frame", { 0, 1 }, { { 100, 399 } }, { { 0, 100 } } },
        { "a run to the last frame", { 5, 6 }, { { 0, 250 } }, { { 250, 399 } } },
        { "every note", { 0, 1, 2, 3, 4, 5, 6 }, {}, { { 0, 399 } } },
        { "single notes at both ends and inside", { 0, 3, 6 }, { { 50, 150 }, { 200, 300 } }, { { 0, 50 }, { 150, 200 }, { 300, 399 } } },
    };
}

TEST_F (ClipCutting, DeletedNotesCutTheClipIntoPiecesThatUndoAndRedoExactly)
{
    for (const auto& deletion : deletionCases)
    {
        SCOPED_TRACE (deletion.name);
        // Each case gets its own session, so clip ids start afresh and the history must hold
        // exactly one entry after the deletion.
        EditingSession fresh;
        auto& m = fresh.model;
        // The eight boundaries make seven notes, note i running from boundary i to boundary i + 1.
        // Deleting notes 1 and 2 therefore removes frames 50 to 150.
        const auto sourceId = m.addSource (SourceData (&m, 0, makeConstantResult (sourceFrames, 44100.0, 220.0f,
                                                                                  { 0, 50, 100, 150, 200, 250, 300, 399 }), 440.0f));
        int32_t clipId = -1;
        {
            // The clip and its render state are put in together under the render locks. The inner
            // scope ends before deleteNotes, which is called without them held.
            const EditingSession::ScopedRenderLocks locks (&fresh);
            clipId = m.addClip (sourceId, 1.0, 4.0, 0.0, 3.0, 1.0, "Clip 1");
            fresh.trackRenderers[clipId] = std::make_unique<TrackRenderState>();
        }
        fresh.setProcessingRegions ({ 0.0f, 10.0f });

        const auto& original = *m.findClip (clipId);
        ASSERT_EQ (original.lastFrame, 399);
        // The times are copied out because original refers into the model, which the deletion
        // changes.
        std::vector<float> timesBefore;
        for (int32_t f = 0; f < sourceFrames; ++f)
            timesBefore.push_back (original.timeAtFrame (f));
        const auto endBefore = static_cast<float> (original.end);
        // Taken after the regions are set, so undo has to restore them along with the clip.
        const DocumentSnapshot before (fresh);

        m.deleteNotes ({ { clipId, deletion.notes } });

        // The pieces, in clip id order, with names after their ids and frames where they played.
        std::vector<int32_t> liveIds;
        for (const auto& entry : m.getClips())
            liveIds.push_back (entry.first);
        // When every note is deleted this is zero, and the loop over the pieces does not run.
        ASSERT_EQ (liveIds.size(), deletion.kept.size());

        for (size_t k = 0; k < liveIds.size(); ++k)
        {
            const auto& piece = *m.findClip (liveIds[k]);
            EXPECT_EQ (piece.firstFrame, deletion.kept[k].firstFrame) << k;
            EXPECT_EQ (piece.lastFrame, deletion.kept[k].lastFrame) << k;
            EXPECT_EQ (piece.start, static_cast<double> (timesBefore[static_cast<size_t> (deletion.kept[k].firstFrame)])) << k;

            // The comparison is exact, without a tolerance, in the trimmed clip and in the new
            // ones alike.
            for (auto f = piece.firstFrame; f <= piece.lastFrame; ++f)
                ASSERT_EQ (piece.timeAtFrame (f), timesBefore[static_cast<size_t> (f)]) << "piece " << k << ", frame " << f;

            // The first remaining piece stays in the original clip, even when the cut starts at
            // the clip's first frame as in { 0, 1 }. Later pieces are new clips with higher ids,
            // so the ascending order puts the original first.
            if (k == 0)
            {
                EXPECT_EQ (liveIds[k], clipId);
                EXPECT_EQ (piece.sourceId, sourceId);
                EXPECT_EQ (piece.name, "Clip 1");
                continue;
            }

            EXPECT_EQ (piece.name, "Clip " + juce::String (liveIds[k] + 1));
            EXPECT_EQ (piece.stretch, 1.0);
            EXPECT_NE (piece.sourceId, sourceId) << "a copy of its own";
            EXPECT_EQ (piece.source()->timeShift.load(), 0.0f);
            EXPECT_EQ (piece.source()->timeShiftBackup, 0.0f);
            EXPECT_EQ (piece.source()->notes.size(), 7u);
        }

        // A clip with nothing left is moved aside rather than destroyed: the model lists it as
        // removed, and its render state goes from trackRenderers to parkedTrackRenderers.
        if (deletion.kept.empty())
        {
            EXPECT_NE (m.findRemovedClip (clipId), nullptr);
            EXPECT_EQ (fresh.parkedTrackRenderers.count (clipId), 1u) << "its render state waits for undo";
            EXPECT_EQ (fresh.trackRenderers.count (clipId), 0u);
        }

        // The list is flat, a start and an end for each region. Each cut ends one region and
        // starts the next, so two cuts turn { 0, 10 } into six values, that is three regions.
        std::vector<float> regions { 0.0f };
        for (const auto& [first, end] : deletion.cuts)
            regions.insert (regions.end(), { timesBefore[static_cast<size_t> (first)], end == 399 ? endBefore : timesBefore[static_cast<size_t> (end)] });
        regions.push_back (10.0f);
        EXPECT_EQ (fresh.processingRegionValues(), regions);

        ASSERT_EQ (m.getHistory().size(), 1u);
        const auto& entry = m.getHistory().front();
        EXPECT_EQ (entry.focusClipId, -1);
        ASSERT_EQ (entry.records.size(), 1u);
        const auto& record = entry.records.front();
        EXPECT_EQ (record.kind, EditKind::deleteNotes);
        // In a deletion record sourceId holds the id of the clip, not of its source.
        EXPECT_EQ (record.sourceId, clipId);
        // The old integer is 1 when the original clip survives and 0 when it was removed; the new
        // integers are the ids of the clips the cut created.
        EXPECT_EQ (record.oldInts, std::vector<int32_t> { deletion.kept.empty() ? 0 : 1 });
        EXPECT_EQ (record.newInts, std::vector<int32_t> (liveIds.begin() + (liveIds.empty() ? 0 : 1), liveIds.end()));
        EXPECT_EQ (record.rangeStart, timesBefore[static_cast<size_t> (deletion.cuts.front().first)]);
        // The range ends at the time of the last cut frame, even for frame 399, where the cut in
        // the regions goes on to the clip's end.
        EXPECT_EQ (record.rangeEnd, timesBefore[static_cast<size_t> (deletion.cuts.back().second)]);
        // From index 4 on, the values hold the whole region list before and after the edit; the
        // four in front are not compared here.
        EXPECT_EQ (std::vector<float> (record.oldValues.begin() + 4, record.oldValues.end()), (std::vector<float> { 0.0f, 10.0f }));
        EXPECT_EQ (std::vector<float> (record.newValues.begin() + 4, record.newValues.end()), regions);

        const DocumentSnapshot after (fresh);

        // The second round undoes a state that redo built, so a redo that differs from the first
        // edit in a way undo depends on would show here.
        for (int round = 0; round < 2; ++round)
        {
            m.undoStep (true);
            EXPECT_EQ (DocumentSnapshot (fresh).differenceTo (before), juce::String()) << "undo, round " << round;
            EXPECT_EQ (m.getClips().size(), 1u);

            m.redoStep (true);
            EXPECT_EQ (DocumentSnapshot (fresh).differenceTo (after), juce::String()) << "redo, round " << round;
        }
    }
}

TEST_F (ClipCutting, HeadTrimOfATimeShiftedSourceLeavesTheKeptNotesWhereTheyPlay)
{
    // A timing edit of the clip start moved the voice 0.1 s later: the clip opens with a lead-in.
    const auto sourceId = addSource (0.1f);
    const auto clipId = addClip (sourceId, 1.0, 4.0);
    const auto timesBefore = frameTimesOf (clipId);
    ASSERT_NEAR (timesBefore[0], 1.1f, 1e-6f);

    session.setProcessingRegions ({ 0.0f, 10.0f });
    // Notes 0 and 3 leave frames 50 to 150 in the clip and frames 200 to 399 in a new one.
    model.deleteNotes ({ { clipId, { 0, 3 } } });

    const auto& trimmed = *model.findClip (clipId);
    EXPECT_EQ (trimmed.firstFrame, 50);
    EXPECT_NEAR (trimmed.timeAtFrame (50), timesBefore[50], 1e-6f) << "the first kept note stays";
    // The start moves with the first kept frame and stays 0.1 s ahead of it. Fifty frames last
    // about 0.29 s, so frame 50 plays near 1.39 s and the clip now starts near 1.29 s.
    EXPECT_NEAR (trimmed.start, timesBefore[50] - 0.1f, 1e-6) << "the lead-in stays in front of it";
    EXPECT_NEAR (trimmed.contentStart(), timesBefore[50], 1e-6);

    for (const auto& [id, clip] : model.getClips())
        for (auto f = clip->firstFrame; f <= clip->lastFrame; ++f)
            ASSERT_NEAR (clip->timeAtFrame (f), timesBefore[static_cast<size_t> (f)], 1e-5f) << "clip " << id << ", frame " << f;

    ASSERT_EQ (model.getClips().size(), 2u);
    const auto& piece = *model.getClips().rbegin()->second;
    EXPECT_EQ (piece.firstFrame, 200);
    EXPECT_EQ (piece.lastFrame, 399);

    // What leaves the regions is the deleted notes' time, not the lead-in.
    const auto regions = session.processingRegionValues();
    // Six values are three regions: up to the clip's old start, from frame 50 to frame 150, and
    // from frame 200 on.
    ASSERT_EQ (regions.size(), 6u);
    EXPECT_EQ (regions[1], 1.0f);
    EXPECT_NEAR (regions[2], timesBefore[50], 1e-6f);
    EXPECT_NEAR (regions[3], timesBefore[150], 1e-6f);
    EXPECT_NEAR (regions[4], timesBefore[200], 1e-6f);
}

TEST_F (ClipCutting, DeletingInSeveralClipsIsOneStepAndSelectionsWithoutFramesChangeNothing)
{
    const auto first = addClip (addSource(), 1.0, 4.0);
    const auto second = addClip (addSource(), 5.0, 8.0);
    const auto third = addClip (addSource(), 9.0, 12.0);
    session.setProcessingRegions ({ 0.0f, 20.0f });
    const DocumentSnapshot before (session);

    // The temporary note and indices the source does not have cut nothing; an unknown clip is skipped.
    model.deleteNotes ({ { first, { -1, 7, 70 } }, { 42, { 1 } } });
    EXPECT_TRUE (model.getHistory().empty());
    EXPECT_EQ (DocumentSnapshot (session).differenceTo (before), juce::String());

    // The clips are passed out of order on purpose. Note 2 splits the third clip in two, deleting
    // all notes removes the first, and note 6 only trims the end of the second, so just one new
    // clip appears.
    model.deleteNotes ({ { third, { 2 } }, { first, { 0, 1, 2, 3, 4, 5, 6 } }, { second, { 6 } } });
    ASSERT_EQ (model.getHistory().size(), 1u);
    const auto& records = model.getHistory().front().records;
    ASSERT_EQ (records.size(), 3u);
    EXPECT_EQ (records[0].sourceId, first) << "clips in ascending id";
    EXPECT_EQ (records[1].sourceId, second);
    EXPECT_EQ (records[2].sourceId, third);
    EXPECT_EQ (records[2].newInts, std::vector<int32_t> { 3 }) << "the one new clip takes the next id";
    EXPECT_EQ (model.findClip (3)->name, "Clip 4");

    const DocumentSnapshot after (session);
    model.undoStep (true);
    EXPECT_EQ (DocumentSnapshot (session).differenceTo (before), juce::String()) << "the regions before the first change";
    model.redoStep (true);
    EXPECT_EQ (DocumentSnapshot (session).differenceTo (after), juce::String()) << "the regions after the last";
}

TEST_F (ClipCutting, PiecesOfAStretchedClipKeepItsStretchAndTheirPlaces)
{
    const auto sourceId = addSource();
    int32_t clipId = -1;
    {
        const EditingSession::ScopedRenderLocks locks (&session);
        // Two seconds of source fill four seconds of track, which agrees with the stretch of 2.
        clipId = model.addClip (sourceId, 1.0, 5.0, 0.0, 2.0, 2.0, "Clip 1");
    }
    const auto timesBefore = frameTimesOf (clipId);
    // Fifty frames of 256 samples at 44100 Hz last about 0.29 s, and about 0.58 s when stretched.
    ASSERT_NEAR (timesBefore[50] - timesBefore[0], 2.0 * 50 * 256 / 44100.0, 1e-5) << "stretched twofold";

    model.deleteNotes ({ { clipId, { 0, 3 } } });
    ASSERT_EQ (model.getClips().size(), 2u);

    for (const auto& [id, clip] : model.getClips())
    {
        EXPECT_EQ (clip->stretch, 2.0) << id;
        for (auto f = clip->firstFrame; f <= clip->lastFrame; ++f)
            ASSERT_NEAR (clip->timeAtFrame (f), timesBefore[static_cast<size_t> (f)], 1e-5f) << "clip " << id << ", frame " << f;
    }

    // Frame numbers count in the source, so the stretch leaves them at 50 and 200.
    EXPECT_EQ (model.findClip (clipId)->firstFrame, 50);
    EXPECT_EQ (model.getClips().rbegin()->second->firstFrame, 200);
}
