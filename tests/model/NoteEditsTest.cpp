/*
 * Checks note edits on a source: pitch, slopes, vibrato, formants, level, sibilants, mute and
 * drawn pitch. Some tests call the source directly to look at its curves, others go through the
 * model to see the history too. Pitch and level edits compute the live curve from the backup
 * curve, so a preview can be replaced without adding up, while a commit brings the backup in line.
 * Expected values are therefore rebuilt from the backup, the segment boundaries and the rise and
 * fall weights of the notes.
 */
#include "EditFixtures.h"
#include "ModelFixtures.h"

#include "model/DocumentModel.h"
#include "model/NoteQueries.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include "dsp/NotePitchEstimation.h"
#include "dsp/SignalProcessing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    class NoteEditFixture : public ::testing::Test
    {
    protected:
        // Several tests use fixed note indices such as 2 and 3 or need notes with and without
        // sibilants, so another seed or length must still provide them.
        explicit NoteEditFixture (uint32_t seed = 5, int32_t frames = 360)
            : id (model.addSource (SourceData (&model, 0, makeRandomResult (seed, frames), 440.0f))),
              source (*model.findSource (id))
        {
        }

        // base reads the curve an edit starts from and live the curve it leaves, so live minus
        // base is the shift applied to a frame.
        float base (int32_t frame) const { return source.pitchBackup[static_cast<size_t> (frame)]; }
        float live (int32_t frame) const { return source.pitch[static_cast<size_t> (frame)]; }
        const NoteSegment& segment (size_t note) const { return source.segments[note]; }
        const Note& note (size_t index) const { return source.notes[index]; }

        // Members are built in the order they are declared: the session must exist before model
        // refers into it, and the source must be added before the reference to it is bound.
        EditingSession session;
        DocumentModel& model = session.model;
        int32_t id;
        SourceData& source;
    };

    /** The first note index whose segment has attack and release transitions of at least two frames. */
    size_t noteWithTransitions (const SourceData& source)
    {
        // The last note is left out so that note i + 1 exists for tests that need a neighbour. The
        // first is left out too, so a result of 0 means that no note fits. Writing i + 1 < size
        // avoids an unsigned underflow on an empty list.
        for (size_t i = 1; i + 1 < source.notes.size(); ++i)
            if (source.segments[i].attackLength() >= 2 && source.segments[i].releaseLength() >= 2)
                return i;
        return 0;
    }

    /** A source of a few frames whose first frames are unvoiced. */
    SourceData shortSibilantSource (int32_t frames, int32_t unvoicedLast)
    {
        auto result = makeConstantResult (frames, 44100.0, 300.0f, { 0, frames });
        result.unvoicedSegments = { { 0, unvoicedLast } };
        // Without a model there is no history to look at, so tests with this source edit it
        // directly and check only its curves.
        SourceData source (nullptr, 0, result, 440.0f);
        // The level rises as 0.1, 0.2, 0.3 and so on, so a value taken from the wrong reference
        // frame shows in the result. Live and backup are both set, because edits start from the
        // backup.
        for (int32_t j = 0; j < frames; ++j)
        {
            source.level.set (static_cast<size_t> (j), 0.1f * static_cast<float> (j + 1));
            source.levelBackup[static_cast<size_t> (j)] = 0.1f * static_cast<float> (j + 1);
        }
        return source;
    }
}

TEST_F (NoteEditFixture, APreviewOfNothingKeepsTheCurveAndMarksItsFrames)
{
    const auto [first, last] = source.framesOfNotes ({ 2, 3 });

    // A shift of 0 and, below, a vibrato factor of 1 are the neutral values. The curve stays as it
    // is, yet the frames of the notes are still marked dirty.
    model.editSelectedNotesPitch ({ { id, { 2, 3 } } }, 0.0f, false, -1);
    EXPECT_EQ (source.pitch.values(), source.pitchBackup);
    EXPECT_EQ (source.dirtyFirstFrame.load(), first);
    EXPECT_EQ (source.dirtyLastFrame.load(), last);

    // Cleared so that the check after the vibrato preview cannot pass on the mark left by the
    // pitch preview.
    source.dirtyFirstFrame = -1;
    model.editSelectedNotesVibrato ({ { id, { 2, 3 } } }, 1.0f, false, -1);
    EXPECT_EQ (source.pitch.values(), source.pitchBackup);
    EXPECT_EQ (source.dirtyFirstFrame.load(), first);
    EXPECT_TRUE (model.getHistory().empty());
}

TEST_F (NoteEditFixture, SelectedNeighboursMoveTogetherAndUnselectedOnesBlendIn)
{
    const auto k = noteWithTransitions (source);
    ASSERT_GT (k, 0u);
    const auto& g = segment (k);

    source.editNotePitch ({ static_cast<int32_t> (k), static_cast<int32_t> (k + 1) }, 2.0f, false);
    // The loop runs across the boundary the two notes share, where the shift must not dip. It
    // stops at the release of note k + 1, which blends into the unselected note after it.
    for (auto j = g.attackEnd; j < note (k + 1).endFrame && j < segment (k + 1).releaseStart; ++j)
        EXPECT_NEAR (live (j) - base (j), 2.0f, 1e-5f) << "frame " << j << " lies between two moved notes";

    // Without this the frames of note k + 1 moved by the first edit could be mistaken for an
    // effect of the second.
    source.restoreBackup();
    source.editNotePitch ({ static_cast<int32_t> (k) }, 2.0f, false);
    for (auto j = g.releaseStart; j < g.end; ++j)
    {
        // The fall weights are counted from releaseStart, one for each release frame. A weight of
        // 0.25 moves its frame by 2.0 * 0.25 = 0.5.
        const float weight = source.noteCurves[k].fall[static_cast<size_t> (j - g.releaseStart)];
        EXPECT_FLOAT_EQ (live (j), base (j) + 2.0f * weight) << "frame " << j << " blends into the unmoved neighbour";
    }
    EXPECT_EQ (live (g.end), base (g.end)) << "nothing beyond the release";
}

TEST_F (NoteEditFixture, SlopesTiltEachRunOfSelectedNotes)
{
    const auto shiftAt = [this] (int32_t j) { return live (j) - base (j); };
    const int32_t first = 1, lastNote = 3;

    source.editNoteLeftSlope ({ 1, 2, 3 }, 3.0f, false);
    EXPECT_NEAR (shiftAt (segment (first).attackEnd), 3.0f, 1e-5f) << "the run starts with the whole value";
    // The tolerance leaves room for one step of a ramp as long as the last note: with 60 frames
    // that is 3 / 60 = 0.05. The ramp over the whole run is longer, so its steps are smaller.
    EXPECT_NEAR (shiftAt (note (lastNote).endFrame - 1), 0.0f, 3.0f / static_cast<float> (note (lastNote).length()) + 1e-5f)
        << "and ends with nothing";
    for (auto j = segment (first).attackEnd + 1; j < note (lastNote).endFrame; ++j)
        EXPECT_LE (shiftAt (j), shiftAt (j - 1) + 1e-5f) << "falling through the run at " << j;

    source.restoreBackup();
    // As one ramp over both notes, note 3 would start well below the whole value; as two runs,
    // both start at 3.
    source.editNoteLeftSlope ({ 1, 3 }, 3.0f, false);
    EXPECT_NEAR (shiftAt (segment (1).attackEnd), 3.0f, 1e-5f);
    EXPECT_NEAR (shiftAt (segment (3).attackEnd), 3.0f, 1e-5f) << "a gap starts a run of its own";

    source.restoreBackup();
    source.editNoteRightSlope ({ 1, 2, 3 }, -2.0f, false);
    EXPECT_NEAR (shiftAt (note (first).firstFrame), 0.0f, 1e-5f) << "the right slope rises from nothing";
    EXPECT_NEAR (shiftAt (segment (lastNote).releaseStart - 1), -2.0f, 2.0f / static_cast<float> (note (lastNote).length()) + 1e-4f)
        << "to the whole value at the run's end";
    // With a negative value the growing shift runs downwards from 0 to -2, hence the same
    // less-or-equal test as for the left slope.
    for (auto j = note (first).firstFrame + 1; j < segment (lastNote).releaseStart; ++j)
        EXPECT_LE (shiftAt (j), shiftAt (j - 1) + 1e-5f) << j;
}

TEST_F (NoteEditFixture, VibratoScalesTheDeviationFromTheNotePitch)
{
    const auto k = noteWithTransitions (source);
    const auto& g = segment (k);
    // The centre is estimated from the backup pitch, which previews leave alone, so one centre
    // serves both factors below.
    const float centre = estimateNotePitch (g.pitchRangeStart, g.pitchRangeEnd, note (k).firstFrame, note (k).endFrame,
                                            source.pitchBackup, source.originalLevel, source.voiced);

    source.editNoteVibrato ({ static_cast<int32_t> (k) }, 0.0f, false);
    for (auto j = g.attackEnd; j < g.releaseStart; ++j)
        EXPECT_NEAR (live (j), centre, 1e-4f) << "flat body at the estimated pitch";
    // This is the frame just before the middle of the attack: for an attack from 100 to 110 it is
    // frame 104.
    EXPECT_EQ (live ((g.start + g.attackEnd) / 2 - 1), base ((g.start + g.attackEnd) / 2 - 1)) << "the outer half of the attack stays";

    // There is no restore in between, because the factor applies to the backup. With a centre of
    // 60 and a base of 60.2 the result is 60.4, although the live body was flat a moment ago.
    source.editNoteVibrato ({ static_cast<int32_t> (k) }, 2.0f, false);
    for (auto j = g.attackEnd; j < g.releaseStart; ++j)
        EXPECT_NEAR (live (j) - centre, 2.0f * (base (j) - centre), 1e-4f) << "twice the deviation";
}

TEST_F (NoteEditFixture, TheTemporaryNoteEditsItsOwnSegmentAndNamesTheStep)
{
    source.temporaryNote.firstFrame = 50;
    source.temporaryNote.endFrame = 90;
    // The range is set by hand above, so this has to run before the note's pitch is read and the
    // edit uses its segment.
    source.updateTemporaryNote();
    const float before = source.temporaryNote.pitch;

    model.editSelectedNotesPitch ({ { id, { temporaryNoteIndex } } }, 1.5f, true, -1);
    const auto& record = model.getHistory().back().records.front();
    EXPECT_TRUE (record.temporary);
    // The record covers the temporary segment with its transitions, not just the note's frames 50
    // to 90.
    EXPECT_EQ (record.firstFrame, source.temporarySegment.start);
    EXPECT_EQ (record.oldValues.size(), static_cast<size_t> (source.temporarySegment.end - source.temporarySegment.start));
    EXPECT_NEAR (source.temporaryNote.pitch, before + 1.5f, 0.01f) << "re-estimated from the moved curve";
    EXPECT_EQ (model.historyList().back().first, "Tmp Note Pitch");
}

TEST_F (NoteEditFixture, EmptyNoteSetsStillRecordUnknownSourcesDoNot)
{
    model.editSelectedNotesPitch ({ { id, {} } }, 1.0f, true, -1);
    ASSERT_EQ (model.getHistory().size(), 1u);
    const auto& record = model.getHistory()[0].records.front();
    EXPECT_EQ (record.firstFrame, 0);
    EXPECT_TRUE (record.oldValues.empty() && record.newValues.empty());

    // The session holds a single source, so id + 7 names none.
    model.editSelectedNotesPitch ({ { id + 7, { 1 } } }, 1.0f, true, -1);
    model.editSelectedNotesFormants ({ { id + 7, { 1 } } }, 1.0f, true, -1);
    model.muteSelectedNotes ({ { id + 7, { 1 } } }, -1);
    EXPECT_EQ (model.getHistory().size(), 1u) << "no step without a source";
}

TEST_F (NoteEditFixture, FormantShiftsFollowThePitchShapeDownwards)
{
    const auto k = noteWithTransitions (source);
    const auto& g = segment (k);
    model.editSelectedNotesFormants ({ { id, { static_cast<int32_t> (k) } } }, 2.0f, true, -1);

    // Formant shifts are stored with the opposite sign: an edit of 2 gives -2 in the body, and -2
    // times the rise weight within the attack.
    EXPECT_FLOAT_EQ (source.formantShift[static_cast<size_t> (g.attackEnd)], -2.0f);
    EXPECT_FLOAT_EQ (source.formantShift[static_cast<size_t> (g.start + 1)], -2.0f * source.noteCurves[k].rise[1]);
    EXPECT_EQ (source.formantShift.values(), source.formantShiftBackup);
    // The counter goes up for this edit, whereas level and mute steps are expected to leave it at
    // 0.
    EXPECT_EQ (source.frameEditCounts[static_cast<size_t> (g.attackEnd)], 1) << "formant edits are resynthesised";
}

TEST_F (NoteEditFixture, AmplitudeScalesTheBodyAndSubtractsInTheTransitions)
{
    const auto k = noteWithTransitions (source);
    const auto& g = segment (k);
    const auto levelAt = [this] (int32_t j) { return source.level[static_cast<size_t> (j)]; };
    const auto backupAt = [this] (int32_t j) { return source.levelBackup[static_cast<size_t> (j)]; };
    const NoteIndexSet one { static_cast<int32_t> (k) };

    source.editNoteAmplitude (one, 0.0f, false);
    EXPECT_EQ (source.level.values(), source.levelBackup) << "0 dB changes nothing";

    // -60 dB is a factor of 10^(-60 / 20) = 0.001, which multiplies the body directly.
    source.editNoteAmplitude (one, -60.0f, false);
    for (auto j = g.attackEnd; j < g.releaseStart; ++j)
        EXPECT_NEAR (levelAt (j), 0.001f * backupAt (j), 1e-6f);
    // The transitions subtract an amount instead of scaling, so quiet frames would fall below zero
    // without a floor.
    for (auto j = g.start; j < g.end; ++j)
        EXPECT_GE (levelAt (j), 0.0f);
    // The amount subtracted is 1 - 0.001 of the level at attackEnd, weighted by the rise. A frame
    // at 0.3 with 0.5 at attackEnd and a weight of 0.4 ends at 0.3 - 0.999 * 0.5 * 0.4 = 0.1002.
    EXPECT_NEAR (levelAt (g.start + 1), std::max (0.0f, backupAt (g.start + 1) - 0.999f * backupAt (g.attackEnd) * source.noteCurves[k].rise[1]), 1e-6f);
    // Loudness is the level to the power 0.75, so a level of 0.0001 gives 0.001. It must be
    // updated even by a preview.
    EXPECT_EQ (source.loudness[static_cast<size_t> (g.attackEnd)], std::pow (levelAt (g.attackEnd), 0.75f)) << "loudness follows";
    EXPECT_EQ (source.dirtyFirstFrame.load(), -1) << "level previews leave the dirty range alone";

    // A boundary frame without level: the transitions keep their level, the body scales.
    source.levelBackup[static_cast<size_t> (g.attackEnd)] = 0.0f;
    source.levelBackup[static_cast<size_t> (g.releaseStart)] = 0.0f;
    // What a transition adds or subtracts is proportional to the level at its boundary frame, so a
    // zero there leaves it unchanged. The body still grows by 10^(6 / 20), about 1.995.
    source.editNoteAmplitude (one, 6.0f, false);
    for (auto j = g.start; j < g.attackEnd; ++j)
        EXPECT_EQ (levelAt (j), backupAt (j));
    EXPECT_NEAR (levelAt (g.attackEnd + 1), std::pow (10.0f, 0.3f) * backupAt (g.attackEnd + 1), 1e-6f);

    model.editSelectedNotesAmplitude ({ { id, one } }, -6.0f, true, -1);
    EXPECT_EQ (source.frameEditCounts.values(), std::vector<int32_t> (source.frameEditCounts.size(), 0)) << "level steps raise no counter";
}

TEST_F (NoteEditFixture, SibilantEditsNeedUnvoicedFramesAndMarkOnlyTemporaryNotes)
{
    NoteIndexSet withSibilant, without;
    // Each note goes into one of two sets by whether it has unvoiced ranges. The checks below mean
    // something only if both sets are filled.
    for (size_t i = 0; i < source.notes.size(); ++i)
        (frameRangesOfNotes (source, { static_cast<int32_t> (i) }, true).empty() ? without : withSibilant).insert (static_cast<int32_t> (i));
    ASSERT_FALSE (withSibilant.empty());
    ASSERT_FALSE (without.empty());

    EXPECT_FALSE (model.editSelectedNotesSibilants ({ { id, without } }, -10.0f, true, -1));
    EXPECT_TRUE (model.getHistory().empty()) << "no sibilants, no step";

    EXPECT_TRUE (model.editSelectedNotesSibilants ({ { id, withSibilant } }, -10.0f, false, -1)) << "a preview still tells";
    EXPECT_TRUE (model.getHistory().empty());

    EXPECT_TRUE (model.editSelectedNotesSibilants ({ { id, withSibilant } }, -10.0f, true, -1));
    ASSERT_EQ (model.getHistory().size(), 1u);
    EXPECT_FALSE (model.currentEditRecord().temporary) << "only an edit of the temporary note is a temporary step";
    EXPECT_EQ (model.historyList().back().first, "Note Sibilant Amplitude");

    const auto spans = frameRangesOfNotes (source, withSibilant, false);
    const auto [f, l] = spans.front();
    const auto& record = model.currentEditRecord();
    // The commit has already changed the backup, so the earlier levels come from the record, whose
    // values are counted from its first frame.
    const auto old = [&] (int32_t j) { return record.oldValues[static_cast<size_t> (j - record.firstFrame)]; };
    // -10 dB is a factor of 10^(-10 / 20), about 0.316.
    const float d = std::pow (10.0f, -0.5f);
    const auto window = makeHannWindow (8, false);
    // The first four frames fade in with window[0] to window[3], and f + 4 supplies their
    // reference level. The span needs at least ten frames for f + 5 to lie between the two fades.
    EXPECT_FLOAT_EQ (source.level[static_cast<size_t> (f + 1)], std::max (0.0f, old (f + 1) - (1.0f - d) * old (f + 4) * window[1]));
    EXPECT_FLOAT_EQ (source.level[static_cast<size_t> (f + 5)], d * old (f + 5));
    // The fade-out covers the last four frames with window[4] to window[7], so l - 2 takes
    // window[6] and l - 4 supplies the reference level.
    EXPECT_FLOAT_EQ (source.level[static_cast<size_t> (l - 2)], std::max (0.0f, old (l - 2) - (1.0f - d) * old (l - 4) * window[6]));
}

TEST (SibilantEdits, ShortSpansAtTheEndsOfShortSourcesStayInsideTheCurve)
{
    // -20 dB is a factor of 0.1, so the fades subtract up to 0.9 of their reference level.
    const float d = std::pow (10.0f, -1.0f);
    const float c = 1.0f - d;
    const auto w = makeHannWindow (8, false);

    // Four frames: the span is [0, 3) and the fade's reference frame 4 lies past the curve.
    {
        auto source = shortSibilantSource (4, 1);
        ASSERT_EQ (frameRangesOfNotes (source, { 0 }, false), (std::vector<std::pair<int32_t, int32_t>> { { 0, 3 } }));
        // This is a copy, because the committed edit overwrites levelBackup and the expected
        // values need the earlier levels.
        const auto L = source.levelBackup;
        source.editNoteSibilantAmplitude ({ 0 }, -20.0f, true);
        // The reference falls back to the last frame, whose level is 0.4. Each frame loses 0.9 *
        // 0.4 = 0.36 times its window value, and the result stops at zero.
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ (source.level[static_cast<size_t> (j)], std::max (0.0f, L[j] - c * L[3] * w[j])) << j;
        EXPECT_EQ (source.level[3], L[3]);
    }

    // Nine frames, span [0, 6): four fade-in values, then the first two fade-out values.
    {
        auto source = shortSibilantSource (9, 2);
        ASSERT_EQ (frameRangesOfNotes (source, { 0 }, false), (std::vector<std::pair<int32_t, int32_t>> { { 0, 6 } }));
        const auto L = source.levelBackup;
        source.editNoteSibilantAmplitude ({ 0 }, -20.0f, true);
        // Frame 4 exists here and is the reference: its level of 0.5 makes the loss 0.45 times the
        // window value.
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ (source.level[static_cast<size_t> (j)], std::max (0.0f, L[j] - c * L[4] * w[j])) << j;
        for (int t = 0; t < 2; ++t)
            EXPECT_FLOAT_EQ (source.level[static_cast<size_t> (4 + t)], std::max (0.0f, L[2 + t] - c * L[2] * w[4 + t])) << t;
        EXPECT_EQ (source.level.values(), source.levelBackup);
    }
}

TEST_F (NoteEditFixture, MuteSilencesMostlyAudibleNotesAndUnmutesTheOthers)
{
    const auto k = static_cast<int32_t> (noteWithTransitions (source));
    const auto& g = segment (static_cast<size_t> (k));

    model.muteSelectedNotes ({ { id, { k } } }, -1);
    for (auto j = g.attackEnd; j < g.releaseStart; ++j)
        EXPECT_EQ (source.gain[static_cast<size_t> (j)], 0.0f);
    EXPECT_EQ (source.gain[static_cast<size_t> (g.start)], 1.0f) << "the fade starts at the neighbour's gain";

    // The note's mean gain is now low, so the same call takes the other branch and sets the body
    // back to 1.
    model.muteSelectedNotes ({ { id, { k } } }, -1);
    for (auto j = g.attackEnd; j < g.releaseStart; ++j)
        EXPECT_EQ (source.gain[static_cast<size_t> (j)], 1.0f) << "a second mute brings the bodies back";

    // A mean gain of exactly one half counts as silent: the notes are unmuted.
    const auto [first, last] = source.framesOfNotes ({ k });
    for (auto j = first; j < last; ++j)
        source.gain.set (static_cast<size_t> (j), (j - first) % 2 == 0 ? 0.25f : 0.75f);
    // Pairs of 0.25 and 0.75 average one half, but an odd count leaves a single 0.25 over. With
    // five frames the sum becomes 0.25 + 0.75 + 0.25 + 0.75 + 0.5 = 2.5, a mean of exactly 0.5.
    if ((last - first) % 2 == 1)
        source.gain.set (static_cast<size_t> (last - 1), 0.5f);
    model.muteSelectedNotes ({ { id, { k } } }, -1);
    EXPECT_EQ (source.gain[static_cast<size_t> (g.attackEnd)], 1.0f);
    EXPECT_EQ (model.getHistory().size(), 3u);
    EXPECT_EQ (source.frameEditCounts.values(), std::vector<int32_t> (source.frameEditCounts.size(), 0));
}

//==============================================================================
TEST_F (NoteEditFixture, DrawingInsideABodyMovesOnlyTheCurve)
{
    const auto k = noteWithTransitions (source);
    const auto& g = segment (k);
    const auto segmentsBefore = source.segments;
    // The drawing keeps one frame away from both transitions: for a body from 100 to 120 it has 18
    // values, for frames 101 to 118. The body must be longer than two frames, since a negative
    // count would turn into a huge size.
    std::vector<float> values (static_cast<size_t> (g.releaseStart - g.attackEnd - 2), 75.0f);

    source.drawPitch (g.attackEnd + 1, values, true, -1);
    EXPECT_EQ (source.segments, segmentsBefore);
    // Empty integers mean that the step changed no segment boundary.
    EXPECT_TRUE (model.currentEditRecord().oldInts.empty());
    // The limit is below the drawn 75 because the frames at the edges of the note keep their old
    // pitch.
    EXPECT_GT (source.notes[k].pitch, 74.0f) << "the note's pitch is measured again";
}

TEST_F (NoteEditFixture, DrawingAcrossABoundaryRefitsItsTransitionAndUndoRestoresIt)
{
    const auto boundary = note (2).endFrame;
    const auto segmentsBefore = source.segments;
    std::vector<float> values;
    // The offset grows to nearly -3 just before the boundary and jumps to nearly +4 at it, because
    // the sine is close to 1 there. A step of about 7 gives the transition something new to fit.
    for (auto j = boundary - 15; j < boundary + 15; ++j)
        values.push_back (base (j) + (j < boundary ? -3.0f : 4.0f) * std::sin (0.1f * static_cast<float> (j - boundary + 15)));

    source.drawPitch (boundary - 15, values, true, -1);
    const auto& record = model.currentEditRecord();
    // The eight integers are four for each note at the boundary, the note's index first. Index 1
    // is then the releaseStart of note 2, and index 5 the start of note 3.
    ASSERT_EQ (record.oldInts.size(), 8u);
    ASSERT_EQ (record.newInts.size(), 8u);
    EXPECT_EQ (record.oldInts[0], 2);
    EXPECT_EQ (record.oldInts[4], 3);
    EXPECT_EQ (record.oldInts[1], segmentsBefore[2].releaseStart);
    EXPECT_EQ (record.oldInts[5], segmentsBefore[3].start);
    EXPECT_EQ (record.newInts[1], source.segments[2].releaseStart);
    EXPECT_EQ (source.segments, source.segmentsBackup);
    // The weights are derived from the segment, so they must be rebuilt whenever it changes, here
    // and again on undo; otherwise later edits would blend over the old transition.
    EXPECT_EQ (source.noteCurves[2], makeNoteCurves (source.segments[2]));

    model.undoStep (false);
    EXPECT_EQ (source.segments, segmentsBefore);
    EXPECT_EQ (source.segmentsBackup, segmentsBefore);
    EXPECT_EQ (source.noteCurves[3], makeNoteCurves (segmentsBefore[3]));
}

TEST_F (NoteEditFixture, AShrinkingPreviewRestoresWhatItNoLongerCovers)
{
    const auto draw = [this] (int32_t first, int32_t end, float offset, bool commit)
    {
        // The values are built on the backup, so a second preview replaces the offset of the first
        // instead of adding to it.
        std::vector<float> values;
        for (auto j = first; j < end; ++j)
            values.push_back (base (j) + offset);
        source.drawPitch (first, values, commit, -1);
    };

    draw (100, 300, 2.0f, false);
    draw (150, 250, 1.0f, false);
    // Frames 100 to 149 and 250 to 299 belonged only to the first preview and must be back at
    // their base pitch.
    for (int32_t j = 100; j < 300; ++j)
        EXPECT_FLOAT_EQ (live (j), base (j) + (150 <= j && j < 250 ? 1.0f : 0.0f)) << j;
    EXPECT_EQ (source.dirtyFirstFrame.load(), 150);
    EXPECT_EQ (source.dirtyLastFrame.load(), 250);
    EXPECT_TRUE (model.getHistory().empty());

    // Segments are checked as well as pitch, because a drawing can refit them.
    source.restoreBackup();
    EXPECT_EQ (source.pitch.values(), source.pitchBackup);
    EXPECT_EQ (source.segments, source.segmentsBackup);
    EXPECT_EQ (source.drawnFirstFrame, -1);

    // A commit over less than the preview covered leaves no uncommitted frame behind.
    draw (100, 300, 2.0f, false);
    // The frames outside 150 to 249 were only previewed. If the commit left them shifted, live and
    // backup would differ there and no record could undo it.
    draw (150, 250, 1.0f, true);
    EXPECT_EQ (describeLiveBackupDifference (source), juce::String());
    EXPECT_FLOAT_EQ (live (120), base (120));
    EXPECT_EQ (model.currentEditRecord().firstFrame, 150);
    // The record holds 250 - 150 = 100 values, those of the committed range alone.
    EXPECT_EQ (model.currentEditRecord().newValues.size(), 100u);
}
