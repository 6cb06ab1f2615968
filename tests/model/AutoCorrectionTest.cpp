/*
 * Checks how notes are moved to a target pitch: the nearest scale note, the nearest semitone, or a
 * note of a MIDI reference. The first tests call the snapping functions directly; the rest build
 * sources in a session's document model, run the correction on a selection and read back the pitch
 * curve, the note pitches and the edit record. A correction is either committed, which adds a
 * record that can be undone, or left as a preview, which changes the curve but not the history and
 * can be cancelled.
 */
#include "EditFixtures.h"
#include "ModelFixtures.h"

#include "model/DocumentModel.h"
#include "model/MidiReferenceServices.h"
#include "model/ScaleSnapping.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include "dsp/SignalProcessing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr int32_t noteFrames = 40;

    // Hands out whatever notes and transpose a test puts in its fields. It has no effect until the
    // test points session.midiReferenceServices at it.
    struct FixedReference : MidiReferenceServices
    {
        std::vector<MidiReferenceNote> selectedMidiReferenceTrack() const override { return notes; }
        double midiReferenceTranspose() const override { return transpose; }

        std::vector<MidiReferenceNote> notes;
        double transpose = 0.0;
    };

    /** A source of notes of noteFrames frames each, every note flat at its pitch, with the
        transitions the analysis finds between them. */
    class CorrectionFixture : public ::testing::Test
    {
    protected:
        // Builds the source from a constant analysis result, then overwrites its curve note by
        // note. Three pitches give the boundaries 0, 40, 80 and 120, one more than there are
        // notes.
        int32_t addFlatNotes (const std::vector<float>& pitches)
        {
            std::vector<int32_t> boundaries;
            for (size_t k = 0; k <= pitches.size(); ++k)
                boundaries.push_back (static_cast<int32_t> (k) * noteFrames);

            const auto frames = boundaries.back();
            const auto sourceId = model.addSource (SourceData (&model, 0, makeConstantResult (frames, 44100.0, 440.0f, boundaries), 440.0f));
            auto& s = *model.findSource (sourceId);

            // The working curve and its backup get the same values, so the source starts out with
            // nothing pending. Integer division picks the note: frame 85 belongs to note 2.
            for (int32_t j = 0; j < frames; ++j)
            {
                const auto value = pitches[static_cast<size_t> (j / noteFrames)];
                s.pitch.set (static_cast<size_t> (j), value);
                s.pitchBackup[static_cast<size_t> (j)] = value;
            }

            // The note values are derived from the curve, so they are computed only once the flat
            // pitches are in place.
            s.computeNoteValues();
            s.updateNotePitches (0, frames);
            s.updateDeviationWeights (-1, -1);
            return sourceId;
        }

        SourceData& source (int32_t sourceId) { return *model.findSource (sourceId); }

        static NoteIndexSet allNotes (const SourceData& s)
        {
            NoteIndexSet all;
            for (size_t i = 0; i < s.notes.size(); ++i)
                all.insert (static_cast<int32_t> (i));
            return all;
        }

        EditingSession session;
        // Bound to the session's own model, so session has to be declared before it.
        DocumentModel& model = session.model;
        FixedReference reference;
    };
}

TEST (ScaleSnapping, SnapsToTheNearestNoteAndTheUpperOneOnATie)
{
    const std::vector<int32_t> wholeTones { 60, 62 };
    const std::vector<int32_t> major { 60, 62, 64, 65, 67, 69, 71, 72 };

    // 61 lies midway between 60 and 62 and goes up, while 60.9 goes down. Pitches outside the list
    // take its nearest end: 55 becomes 60 and 80 becomes 72.
    const struct { const std::vector<int32_t>* notes; float pitch, expected; } cases[] {
        { &wholeTones, 61.0f, 62.0f }, { &wholeTones, 60.9f, 60.0f }, { &wholeTones, 61.1f, 62.0f },
        { &wholeTones, 55.0f, 60.0f }, { &wholeTones, 70.0f, 62.0f }, { &wholeTones, 62.0f, 62.0f },
        { &major, 64.5f, 65.0f },      { &major, 64.4f, 64.0f },      { &major, 70.0f, 71.0f },
        { &major, 65.0f, 65.0f },      { &major, 71.6f, 72.0f },      { &major, 80.0f, 72.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapToScale (c.pitch, *c.notes), c.expected) << c.pitch;
}

TEST (ScaleSnapping, ScaleNotesComeFromAValidRootAndScaleOnly)
{
    // Both limits belong to the range, so 60 and 72 are listed when they are in the scale.
    EXPECT_EQ (scaleNotesBetween (0, 0, 60, 72), (std::vector<int32_t> { 60, 62, 64, 65, 67, 69, 71, 72 }));
    EXPECT_EQ (scaleNotesBetween (9, 1, 57, 60), (std::vector<int32_t> { 57, 59, 60 }));
    EXPECT_EQ (scaleNotesBetween (0, 0, -2, 0), (std::vector<int32_t> { -1, 0 })) << "pitch classes of notes below 0";

    // Roots run up to 11, so 12 is refused rather than wrapped round to 0. A bad root or scale
    // gives an empty list, and an empty list makes the correction use plain semitones.
    for (const auto& [root, scale] : { std::pair { -1, 0 }, { 12, 0 }, { 0, -1 }, { 0, 23 }, { 3, 1000 } })
        EXPECT_TRUE (scaleNotesBetween (root, scale, 0, 127).empty()) << root << ", " << scale;
}

//==============================================================================
TEST_F (CorrectionFixture, TheReferenceNoteWithTheBestOverlapOverDistanceWins)
{
    // -1 is the answer for "no reference note here", whether nothing is attached, nothing is
    // loaded or nothing overlaps.
    EXPECT_EQ (model.referencePitchFor (1.0f, 2.0f, 60.0f), -1.0f) << "no reference attached";
    session.midiReferenceServices = &reference;
    EXPECT_EQ (model.referencePitchFor (1.0f, 2.0f, 60.0f), -1.0f) << "nothing loaded";

    // Scores: 0.4 / (0.1 + 0.3) = 1 against 0.2 / (0 + 0.3) = 0.667.
    reference.transpose = 0.5;
    // Over the range from 1 to 2, the first note lasts until 1.4 and overlaps by 0.4; the second
    // starts at 1.8 and overlaps by 0.2. The transpose makes their pitches 62.5 and 61.5.
    reference.notes = { { 0.6f, 0.8f, 62, 1.0f }, { 1.8f, 0.5f, 61, 1.0f } };
    EXPECT_FLOAT_EQ (model.referencePitchFor (1.0f, 2.0f, 62.4f), 62.5f) << "longer overlap at 0.1";
    // Here the first note is 1.0 away and scores 0.4 / 1.3 = 0.31, so the second wins with 0.667
    // in spite of its shorter overlap.
    EXPECT_FLOAT_EQ (model.referencePitchFor (1.0f, 2.0f, 61.5f), 61.5f) << "the exact match of the shorter overlap";

    // Equal scores keep the earlier note; a note that only touches the range does not count.
    reference.transpose = 0.0;
    // The notes at 59 and 61 both score 0.5 / (1 + 0.3) = 0.385, and 59 comes first in the list.
    // The exact match at 60 starts where the range ends, so it has no overlap to score.
    reference.notes = { { 2.0f, 1.0f, 60, 1.0f }, { 1.0f, 0.5f, 59, 1.0f }, { 1.5f, 0.5f, 61, 1.0f } };
    EXPECT_FLOAT_EQ (model.referencePitchFor (1.0f, 2.0f, 60.0f), 59.0f);
    EXPECT_EQ (model.referencePitchFor (2.5f, 3.0f, 60.0f), 60.0f);
    EXPECT_EQ (model.referencePitchFor (3.0f, 4.0f, 60.0f), -1.0f);

    reference.transpose = -2.0;
    EXPECT_FLOAT_EQ (model.referencePitchFor (2.5f, 3.0f, 60.0f), 58.0f) << "transposed";
}

TEST_F (CorrectionFixture, ANoteAtASemitoneBetweenTwoScaleNotesGoesUp)
{
    const auto id = addFlatNotes ({ 57.0f, 61.0f, 57.0f });
    auto& s = source (id);
    const auto body = s.segments[1];

    // After the selection come the tolerance, the minimum length in seconds and the amount from 0
    // to 1, then the scale notes and whether to follow the MIDI reference. The last argument
    // commits the edit to the history.
    model.autoPitchCorrectSelection ({ { id, { 1 } } }, 0.0f, 0.0f, 1.0f, { 60, 62 }, false, -1, true);
    ASSERT_EQ (model.getHistory().size(), 1u);

    for (auto j = body.attackEnd; j < body.releaseStart; ++j)
        EXPECT_EQ (s.pitch[static_cast<size_t> (j)], 62.0f) << j;
    EXPECT_EQ (s.notes[1].pitch, 62.0f);
    // Committing brings the backup level with the working curve; a later edit starts from there.
    EXPECT_EQ (s.pitch.values(), s.pitchBackup);

    // Without scale notes 62 is its own target: a candidate that does not move.
    const auto before = s.pitchBackup;
    model.autoPitchCorrectSelection ({ { id, { 1 } } }, 0.0f, 0.0f, 1.0f, {}, false, -1, true);
    const auto record = model.currentEditRecord();
    EXPECT_EQ (record.oldValues, record.newValues);
    // The spans are still listed, since a note already on its target counts as a candidate.
    EXPECT_FALSE (record.oldInts.empty());
    EXPECT_EQ (s.pitchBackup, before);
}

TEST_F (CorrectionFixture, TransitionsBlendTowardsUnmovedNeighboursAndCrossFadeBetweenMovedOnes)
{
    // With a tolerance of 0.25 and no scale, 55 and 67 are already on a semitone and stay, while
    // 60.4 and 63.3 move by -0.4 and -0.3. This gives two moved neighbours between two unmoved
    // ones.
    const auto id = addFlatNotes ({ 55.0f, 60.4f, 63.3f, 67.0f });
    auto& s = source (id);
    // These are copies taken before the edit, so the expected values below cannot follow what the
    // edit changes.
    const auto base = s.pitchBackup;
    const auto g = s.segments;
    const auto curves = s.noteCurves;
    // Without transitions longer than one frame the blending loops below would check next to
    // nothing.
    ASSERT_GT (g[2].attackLength(), 1);
    ASSERT_GT (g[2].releaseLength(), 1);
    ASSERT_GT (g[1].attackLength(), 1);

    model.autoPitchCorrectSelection ({ { id, allNotes (s) } }, 0.25f, 0.0f, 1.0f, {}, false, -1, true);

    const float s1 = -0.4f, s2 = -0.3f;
    const auto moved = [&] (int32_t j) { return s.pitch[static_cast<size_t> (j)] - base[static_cast<size_t> (j)]; };

    for (auto j = 0; j < g[1].start; ++j)
        EXPECT_EQ (moved (j), 0.0f) << "unmoved first note, frame " << j;
    for (auto j = g[1].start; j < g[1].attackEnd; ++j)
        EXPECT_NEAR (moved (j), s1 * curves[1].rise[static_cast<size_t> (j - g[1].start)], 1e-5f) << "rise from 0, frame " << j;
    for (auto j = g[1].attackEnd; j < g[1].releaseStart; ++j)
        EXPECT_NEAR (moved (j), s1, 1e-5f) << j;
    // The shift passes from one note's amount to the next without returning to 0: where the rise
    // is 0.5, it is -0.4 + 0.1 * 0.5 = -0.35.
    for (auto j = g[1].releaseStart; j < g[2].attackEnd; ++j)
        EXPECT_NEAR (moved (j), s1 + (s2 - s1) * curves[2].rise[static_cast<size_t> (j - g[1].releaseStart)], 1e-5f)
            << "cross-fade along the later rise, frame " << j;
    for (auto j = g[2].attackEnd; j < g[2].releaseStart; ++j)
        EXPECT_NEAR (moved (j), s2, 1e-5f) << j;
    for (auto j = g[2].releaseStart; j < g[2].end; ++j)
        EXPECT_NEAR (moved (j), s2 * curves[2].fall[static_cast<size_t> (j - g[2].releaseStart)], 1e-5f) << "fall to 0, frame " << j;
    for (auto j = g[2].end; j < s.frameCount(); ++j)
        EXPECT_EQ (moved (j), 0.0f) << "unmoved last note, frame " << j;

    EXPECT_NEAR (s.notes[1].pitch, 60.0f, 1e-5f);
    EXPECT_NEAR (s.notes[2].pitch, 63.0f, 1e-5f);

    // The record lists the written spans, and exactly their counters went up.
    const auto record = model.currentEditRecord();
    ASSERT_EQ (record.kind, EditKind::autoPitchCorrect);
    // The saved values begin at note 0, which was selected but did not move; the spans below begin
    // only at note 1.
    EXPECT_EQ (record.firstFrame, g[0].start);
    EXPECT_EQ (record.oldValues, std::vector<float> (base.begin() + record.firstFrame, base.begin() + record.firstFrame + (int32_t) record.oldValues.size()));
    // Pairs of first frame and end, the end not included: rise, body, cross-fade, body, fall. Each
    // pair starts where the last one ended, so no frame is counted twice.
    const std::vector<int32_t> spans { g[1].start, g[1].attackEnd, g[1].attackEnd, g[1].releaseStart,
                                       g[1].releaseStart, g[2].attackEnd, g[2].attackEnd, g[2].releaseStart,
                                       g[2].releaseStart, g[2].end };
    EXPECT_EQ (record.oldInts, spans);
    for (auto j = 0; j < s.frameCount(); ++j)
        EXPECT_EQ (s.frameEditCounts[static_cast<size_t> (j)], j >= g[1].start && j < g[2].end ? 1 : 0) << j;

    // Undoing takes back the edit counters along with the curve.
    model.undoStep (false);
    EXPECT_EQ (s.pitch.values(), base);
    for (auto j = 0; j < s.frameCount(); ++j)
        EXPECT_EQ (s.frameEditCounts[static_cast<size_t> (j)], 0);
}

TEST_F (CorrectionFixture, ToleranceAndMinimumLengthChooseTheNotes)
{
    const auto id = addFlatNotes ({ 60.5f, 62.3f, 64.1f, 65.0f });
    auto& s = source (id);
    const auto noteSeconds = s.timeOfFrame (noteFrames) - s.timeOfFrame (0);

    // Runs the correction with amount 0, so the curve stays as it is and each call judges the same
    // pitches. Which notes were chosen is read from the record: a span counts when it matches a
    // note's body exactly, and transition spans are passed over.
    const auto correctedNotes = [&] (float tolerance, float minimumLength)
    {
        model.autoPitchCorrectSelection ({ { id, allNotes (s) } }, tolerance, minimumLength, 0.0f, {}, false, -1, true);
        // A moved note lists its body as one span.
        const auto spans = model.currentEditRecord().oldInts;
        NoteIndexSet corrected;
        for (size_t k = 0; k + 1 < spans.size(); k += 2)
            for (size_t i = 0; i < s.notes.size(); ++i)
                if (spans[k] == s.segments[i].attackEnd && spans[k + 1] == s.segments[i].releaseStart)
                    corrected.insert (static_cast<int32_t> (i));
        return corrected;
    };

    // The distances to the nearest semitone are 0.5, 0.3, 0.1 and 0. A note takes part when its
    // distance is at least the tolerance, so at 0 even the exact 65 is chosen, and at 0.5 the note
    // exactly half a semitone off still is.
    EXPECT_EQ (correctedNotes (0.0f, 0.0f), (NoteIndexSet { 0, 1, 2, 3 })) << "Notes at 100";
    EXPECT_EQ (correctedNotes (0.5f, 0.0f), (NoteIndexSet { 0 })) << "Notes at 0: exactly half a semitone off only";
    EXPECT_EQ (correctedNotes (0.2f, 0.0f), (NoteIndexSet { 0, 1 }));
    // One percent above and below the real note length shows on which side of the limit a note is
    // left out.
    EXPECT_EQ (correctedNotes (0.0f, noteSeconds * 1.01f), (NoteIndexSet {})) << "every note too short";
    EXPECT_EQ (correctedNotes (0.0f, noteSeconds * 0.99f), (NoteIndexSet { 0, 1, 2, 3 }));
    EXPECT_EQ (s.pitch.values(), s.pitchBackup) << "amount 0 moves nothing";

    // A far-off note shorter than the minimum stays where it is, also with the whole amount.
    const auto before = s.pitchBackup;
    model.autoPitchCorrectSelection ({ { id, { 1 } } }, 0.0f, noteSeconds * 1.5f, 1.0f, {}, false, -1, true);
    const auto record = model.currentEditRecord();
    EXPECT_TRUE (record.oldInts.empty());
    EXPECT_EQ (record.oldValues, record.newValues);
    EXPECT_EQ (s.pitchBackup, before);
}

TEST_F (CorrectionFixture, EveryNoteOfARecordedPhraseLandsOnItsTarget)
{
    const auto id = model.addSource (SourceData (&model, 0, makeRandomResult (21, 480), 440.0f));
    auto& s = source (id);
    // The correction rewrites the note pitches, so the estimates that decide the targets are kept
    // beforehand.
    std::vector<float> estimates;
    for (const auto& note : s.notes)
        estimates.push_back (note.pitch);

    const auto scale = scaleNotesBetween (2, 0, 30, 100);
    model.autoPitchCorrectSelection ({ { id, allNotes (s) } }, 0.0f, 0.0f, 1.0f, scale, false, -1, true);

    for (size_t i = 0; i < s.notes.size(); ++i)
        EXPECT_NEAR (s.notes[i].pitch, snapToScale (estimates[i], scale), 1e-3f) << "note " << i;
}

TEST_F (CorrectionFixture, TheMidiReferenceSetsTheTargetWhereItOverlaps)
{
    const auto id = addFlatNotes ({ 60.2f, 61.7f, 63.0f });
    auto& s = source (id);
    session.midiReferenceServices = &reference;

    // A reference note over the middle note only, in the source's own time.
    const auto middleStart = s.timeOfFrame (s.notes[1].firstFrame);
    reference.notes = { { middleStart, 0.2f, 66, 1.0f } };
    // Two frames past the attack lies in the body, where the whole shift applies and no transition
    // is mixed in.
    const auto body1 = s.segments[1].attackEnd + 2;
    const auto body0 = s.segments[0].attackEnd + 2;

    // With amount 0.5 the middle note goes from 61.7 to 63.85. The scale is there to be ignored:
    // it would pull 60.2 towards 58 and give 59.1 instead of 60.1.
    model.autoPitchCorrectSelection ({ { id, { 0, 1 } } }, 0.0f, 0.0f, 0.5f, { 58, 64 }, true, -1, false);
    EXPECT_NEAR (s.pitch[static_cast<size_t> (body1)], 61.7f + 0.5f * (66.0f - 61.7f), 1e-4f) << "half way to the reference";
    EXPECT_NEAR (s.pitch[static_cast<size_t> (body0)], 60.1f, 1e-4f) << "no reference: half way to the nearest semitone, not to the scale";
    EXPECT_TRUE (model.getHistory().empty());
}

TEST_F (CorrectionFixture, CancelRestoresTheCommittedStateExactly)
{
    const auto first = model.addSource (SourceData (&model, 0, makeRandomResult (31, 360), 440.0f));
    const auto second = addFlatNotes ({ 60.4f, 61.6f, 63.2f });
    // The first source is selected whole and the second only in part, so cancelling has to restore
    // several sources at once.
    const NoteSelection selection { { first, allNotes (source (first)) }, { second, { 1, 2 } } };
    const DocumentSnapshot before (session, true);

    model.autoPitchCorrectSelection (selection, 0.1f, 0.0f, 0.8f, { 60, 62, 64, 65 }, false, -1, false);
    EXPECT_NE (DocumentSnapshot (session, true).differenceTo (before), juce::String());
    // The preview marks the frames to render from the start of the first moved note to the end of
    // the last one.
    EXPECT_EQ (source (second).dirtyFirstFrame.load(), source (second).segments[1].start);
    EXPECT_EQ (source (second).dirtyLastFrame.load(), source (second).segments[2].end);

    model.cancelAutoPitchCorrection (selection);
    EXPECT_EQ (DocumentSnapshot (session, true).differenceTo (before), juce::String());

    for (auto id : { first, second })
    {
        // -1 at both ends means no frames are waiting, so a cancelled preview leaves nothing to
        // render again.
        EXPECT_EQ (source (id).dirtyFirstFrame.load(), -1);
        EXPECT_EQ (source (id).dirtyLastFrame.load(), -1);
        EXPECT_FALSE (source (id).frameNeedsRender (source (id).segments[1].start + 1));
    }

    EXPECT_TRUE (model.getHistory().empty());
}

TEST_F (CorrectionFixture, TheTemporaryNoteAndUnknownNotesTakeNoPart)
{
    const auto id = addFlatNotes ({ 60.4f, 61.6f });
    auto& s = source (id);
    s.temporaryNote.firstFrame = 10;
    s.temporaryNote.endFrame = 30;
    s.updateTemporaryNote();
    const auto before = s.pitchBackup;

    // The selection names a note that is not in the list of notes and a source id that does not
    // exist. Both are passed over, yet the commit still adds its record, with no spans and no
    // values.
    model.autoPitchCorrectSelection ({ { id, { temporaryNoteIndex } }, { id + 7, { 0 } } }, 0.0f, 0.0f, 1.0f, {}, false, -1, true);
    ASSERT_EQ (model.getHistory().size(), 1u) << "one record, for the source that exists";
    const auto record = model.currentEditRecord();
    EXPECT_TRUE (record.oldInts.empty());
    EXPECT_TRUE (record.oldValues.empty());
    EXPECT_EQ (s.pitchBackup, before);

    // Indices past the last note are skipped without stopping the valid one: note 1 still goes
    // from 61.6 to 62.
    model.autoPitchCorrectSelection ({ { id, { 1, 5, 99 } } }, 0.0f, 0.0f, 1.0f, {}, false, -1, true);
    EXPECT_NEAR (s.notes[1].pitch, 62.0f, 1e-5f);
}

TEST_F (CorrectionFixture, TheLastNoteMovesToItsEndAlsoWithAShortenedRelease)
{
    const auto id = addFlatNotes ({ 57.0f, 60.4f });
    auto& s = source (id);
    auto& last = s.segments[1];
    ASSERT_EQ (last.end, s.frameCount());

    // A short last note whose transitions crossed and were given the standard length at each end.
    last.releaseStart = last.end - 4;
    // The backup and the curves have to follow the changed segment, because the curves are made
    // from its attack and release.
    s.segmentsBackup[1] = last;
    s.noteCurves[1] = makeNoteCurves (last);

    model.autoPitchCorrectSelection ({ { id, { 1 } } }, 0.0f, 0.0f, 1.0f, {}, false, -1, true);

    // No note follows, so the shift does not fall back to 0 over the release: all of the last four
    // frames reach 60.
    for (auto j = last.releaseStart; j < last.end; ++j)
        EXPECT_NEAR (s.pitch[static_cast<size_t> (j)], 60.0f, 1e-5f) << j;
    // The very last frame of the source counts as edited too.
    EXPECT_EQ (s.frameEditCounts[static_cast<size_t> (s.frameCount() - 1)], 1);
}
