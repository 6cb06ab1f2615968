/*
 * Checks how moving and stretching notes in time changes frame times, hops and the time shift of a
 * source. Previews write only the live values and are computed from the backup; a commit writes
 * both and pushes one history step. Times are in seconds and hops in samples, so most expectations
 * convert a delta through the sample rate and compare sums of hops. The limits come from the
 * narrowest and widest hop in the runs of selected notes on either side of the moved boundary.
 */
#include "EditFixtures.h"
#include "ModelFixtures.h"

#include "model/AdjacentSelection.h"
#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include "dsp/SignalProcessing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numeric>

namespace
{
    // Stands for a side on which no hop restricts the move, as computeTimingStretchLimits reports
    // it.
    constexpr float unlimited = std::numeric_limits<float>::max();

    /** One source of constant pitch with notes between the boundaries, and a clip over it. */
    class TimingFixture : public ::testing::Test
    {
    protected:
        void build (int32_t frames, const std::vector<int32_t>& boundaries)
        {
            build (makeConstantResult (frames, 44100.0, 220.0f, boundaries));
        }

        void build (const PitchTrackResult& result)
        {
            id = model.addSource (SourceData (&model, 0, result, 440.0f));
            source = model.findSource (id);
            // The clip list is changed under the render locks, which are released when build
            // returns.
            const EditingSession::ScopedRenderLocks locks (&session);
            clipId = model.addClip (id, 0.0, 10.0, 0.0, 10.0, 1.0, "");
        }

        // Length in samples of the committed frames first to end - 1. It reads the backup, so a
        // preview does not show up in it.
        int32_t hopSum (int32_t first, int32_t end) const
        {
            return std::accumulate (source->frameHopsBackup.begin() + first, source->frameHopsBackup.begin() + end, 0);
        }

        // Seconds gained or lost when each of the given frames changes its hop by hopRoom samples:
        // limitOf (224, 60) is 13440 / 44100, about 0.305 s.
        float limitOf (int32_t hopRoom, int32_t frames) const
        {
            return static_cast<float> (hopRoom * frames) / static_cast<float> (source->sampleRate);
        }

        /** The timing state as bytes: live and backup times, hops and time shifts. */
        std::vector<uint8_t> timingBytes() const
        {
            // Comparing bytes is stricter than comparing floats, where 0.0 and -0.0 count as
            // equal. The blocks are appended in a fixed order, so two results can be compared
            // directly.
            std::vector<uint8_t> bytes;
            const auto append = [&bytes] (const void* data, size_t size)
            {
                const auto* p = static_cast<const uint8_t*> (data);
                bytes.insert (bytes.end(), p, p + size);
            };
            append (source->frameTimes.data(), source->frameTimes.size() * sizeof (float));
            append (source->frameTimesBackup.data(), source->frameTimesBackup.size() * sizeof (float));
            append (source->frameHops.data(), source->frameHops.size() * sizeof (int32_t));
            append (source->frameHopsBackup.data(), source->frameHopsBackup.size() * sizeof (int32_t));
            const float shifts[] { source->timeShift.load(), source->timeShiftBackup };
            append (shifts, sizeof (shifts));
            return bytes;
        }

        EditingSession session;
        DocumentModel& model = session.model;
        int32_t id = -1;
        int32_t clipId = -1;
        SourceData* source = nullptr;
    };
}

TEST (AdjacentSelection, RunsBelowAndFromTheMarkerNote)
{
    // Three runs with gaps at 4, 7 and 8. For note 3 the run below is 1, 2 and the run from it is
    // 3 alone, since 4 is not selected.
    const NoteIndexSet selection { 1, 2, 3, 5, 6, 9 };
    const struct { int32_t note; NoteIndexSet before, after; } cases[] {
        { 3, { 1, 2 }, { 3 } },
        { 2, { 1 }, { 2, 3 } },
        { 5, {}, { 5, 6 } },
        { 9, {}, { 9 } },
        { 4, {}, {} },     // not selected: both runs stay empty
        { 0, {}, {} },
    };

    for (const auto& c : cases)
    {
        NoteIndexSet before, after;
        collectAdjacentSelection (selection, c.note, before, after);
        EXPECT_EQ (before, c.before) << "note " << c.note;
        EXPECT_EQ (after, c.after) << "note " << c.note;
    }
}

TEST_F (TimingFixture, HopIncrementsOfARampSumExactlyForAnyLength)
{
    build (1200, {});
    // Thirds and sevenths never add up to whole samples, and the halves in both directions test
    // the rounding away from zero.
    const double hopSteps[] { 0.0, 1.0 / 3.0, -1.0 / 3.0, 0.5, -0.5, 2.5, -7.49, 13.37, -100.0 / 7.0, 0.1 };

    for (const auto hopStep : hopSteps)
    {
        // Takes each length from 1 to 40, then 77, 114 and so on up to 965, which still fits into
        // the 1200 frames when starting at frame 100.
        for (int32_t count = 1; count <= 1000; count += (count < 40 ? 1 : 37))
        {
            const auto before = source->frameHopsBackup;
            source->shiftFrameTimes (100, 100 + count, 0.0f, 0.0f, hopStep, true);

            // Every running sum is the rounded running target, so nothing drifts.
            int32_t sum = 0;
            for (int32_t k = 1; k <= count; ++k)
            {
                const auto i = static_cast<size_t> (99 + k);
                sum += source->frameHopsBackup[i] - before[i];
                // With a step of 0.5 the running targets 0.5, 1, 1.5, 2 round to 1, 1, 2, 2, so
                // the frames gain 1, 0, 1, 0. Rounding each frame on its own would add 1 every
                // time and drift.
                ASSERT_EQ (sum, roundHalfAway (static_cast<double> (k) * hopStep)) << "step " << hopStep << ", count " << count << ", k " << k;
                ASSERT_EQ (source->frameHops[i], source->frameHopsBackup[i]);
            }

            // Undo by hand for the next case.
            source->frameHopsBackup = before;
            source->frameHops.setAll (before);
        }
    }
}

TEST_F (TimingFixture, ShiftFrameTimesPreviewsFromTheBackupAndCommitsTheSameValues)
{
    build (300, {});
    const auto timesBefore = source->frameTimesBackup;
    const auto hopsBefore = source->frameHopsBackup;

    source->shiftFrameTimes (50, 90, 0.5f, 0.25f, 9.0, false);
    // If previews built on each other, the large values of the call above would still be visible
    // in the checks below.
    source->shiftFrameTimes (50, 90, 0.01f, -0.001f, -3.3, false);   // the last preview alone counts
    EXPECT_EQ (source->frameTimesBackup, timesBefore);
    EXPECT_EQ (source->frameHopsBackup, hopsBefore);
    const auto previewTimes = source->frameTimes.values();
    const auto previewHops = source->frameHops.values();

    EXPECT_EQ (previewTimes[50], timesBefore[50] + 0.01f) << "the first frame takes the offset";
    EXPECT_EQ (previewTimes[49], timesBefore[49]);
    EXPECT_EQ (previewTimes[90], timesBefore[90]);
    // 300 hops of 256 make 76800 samples, and 40 frames at -3.3 take away 132, which leaves 76668.
    EXPECT_EQ (std::accumulate (previewHops.begin(), previewHops.end(), 0), 256 * 300 + roundHalfAway (40 * -3.3));

    // Drops the preview by bringing the live times and hops back to the committed ones.
    source->restoreTimingBackup();
    EXPECT_EQ (source->frameTimes.values(), timesBefore);
    EXPECT_EQ (source->frameHops.values(), hopsBefore);

    source->shiftFrameTimes (50, 90, 0.01f, -0.001f, -3.3, true);
    EXPECT_EQ (source->frameTimesBackup, previewTimes);
    EXPECT_EQ (source->frameHopsBackup, previewHops);
    EXPECT_EQ (source->frameTimes.values(), previewTimes);

    // One range is empty and the other runs backwards; both must be ignored even though they are
    // commits.
    source->shiftFrameTimes (90, 90, 1.0f, 1.0f, 5.0, true);
    source->shiftFrameTimes (90, 40, 1.0f, 1.0f, 5.0, true);
    EXPECT_EQ (source->frameTimesBackup, previewTimes) << "empty ranges change nothing";
}

TEST_F (TimingFixture, StretchLimitsAreTheMovesThatTakeAHopToItsBounds)
{
    build (200, { 0, 40, 100, 160, 200 });   // notes [0, 40) [40, 100) [100, 160) [160, 200)
    // Only the backup is changed, and the expected limits follow it, so limits are measured on
    // committed hops and not on a preview.
    source->frameHopsBackup[50] = 100;          // narrowest hop left of the boundary at 100
    source->frameHopsBackup[70] = 300;
    source->frameHopsBackup[120] = 900;         // widest right of it
    source->timeShiftBackup = 0.25f;

    struct Case { const char* name; NoteIndexSet selection; int32_t note; bool clipStart; int32_t frame; TimingStretchLimits expected; };
    // The boundary is the end of the given note, or the start of the clip. Each limit is the room
    // of the tightest hop times the frames of the run. In the first case the left run is frames 40
    // to 99 with hops from 100 to 300: it can shrink by (100 - 32) * 60 samples, about 0.093 s,
    // and stretch by (1024 - 300) * 60, about 0.985 s.
    const Case cases[] {
        { "run from the marker note", { 1, 2 }, 1, false, 0,
          { limitOf (100 - 32, 60), limitOf (1024 - 300, 60), limitOf (256 - 32, 60), limitOf (1024 - 900, 60) } },
        { "run below reaches further left", { 0, 1, 2 }, 1, false, 0,
          { limitOf (68, 100), limitOf (724, 100), limitOf (224, 60), limitOf (124, 60) } },
        { "unselected note: only the note, no right side", {}, 1, false, 0,
          { limitOf (68, 60), limitOf (724, 60), 0.0f, 0.0f } },
        { "boundary at the frame count has no room on the right", { 3 }, 3, false, 0,
          { limitOf (224, 40), limitOf (768, 40), 0.0f, 0.0f } },
        { "clip start: the time shift on the left", { 0, 1 }, 0, true, 0,
          { 0.25f, unlimited, limitOf (68, 100), limitOf (724, 100) } },
        { "note not in the source", { 1 }, 7, false, 0, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        const auto limits = source->computeTimingStretchLimits (c.selection, c.note, c.clipStart, c.frame);
        EXPECT_EQ (limits.leftShrink, c.expected.leftShrink) << c.name;
        EXPECT_EQ (limits.leftStretch, c.expected.leftStretch) << c.name;
        EXPECT_EQ (limits.rightShrink, c.expected.rightShrink) << c.name;
        EXPECT_EQ (limits.rightStretch, c.expected.rightStretch) << c.name;
    }
}

TEST_F (TimingFixture, ABoundaryAtTheLastFrameIsUnlimitedOnTheRight)
{
    // Differs from a boundary at the frame count, which gives 0 on the right: here the boundary is
    // frame 199 of 200, and the right side is reported as unlimited.
    build (200, { 0, 40, 199 });   // the second note ends at the last frame index
    const auto limits = source->computeTimingStretchLimits ({ 1 }, 1, false, 0);
    EXPECT_EQ (limits.leftShrink, limitOf (224, 159));
    EXPECT_EQ (limits.rightShrink, unlimited);
    EXPECT_EQ (limits.rightStretch, unlimited);
}

TEST (TimingLimits, HighRateHopsMayGrowToHalfTheLargerBlock)
{
    EditingSession session;
    const auto id = session.model.addSource (SourceData (&session.model, 0, makeConstantResult (200, 96000.0, 220.0f, { 0, 40, 100, 200 }), 440.0f));
    const auto& source = *session.model.findSource (id);
    ASSERT_TRUE (source.highRate);

    const auto limits = source.computeTimingStretchLimits ({ 1 }, 1, false, 0);
    // At this rate an unchanged hop is 512 samples and the upper bound 2048, while the lower bound
    // stays 32. The 60 frames can therefore shrink by 0.3 s and stretch by 0.96 s.
    EXPECT_EQ (limits.leftShrink, static_cast<float> ((512 - 32) * 60) / 96000.0f);
    EXPECT_EQ (limits.leftStretch, static_cast<float> ((2048 - 512) * 60) / 96000.0f);
}

TEST_F (TimingFixture, StretchingToTheLimitsTakesEveryHopToItsBound)
{
    build (200, { 0, 40, 100, 160, 200 });

    for (const bool longer : { false, true })
    {
        const auto limits = source->computeTimingStretchLimits ({ 1 }, 1, false, 0);
        // Shrinking is a negative delta. The limit goes through seconds as a float and back to
        // samples, and must still come out as exactly 224 or 768 samples for each frame.
        source->stretchTiming ({ 1 }, 1, false, 0, longer ? limits.leftStretch : -limits.leftShrink, true, clipId);

        for (int32_t j = 40; j < 100; ++j)
            EXPECT_EQ (source->frameHopsBackup[static_cast<size_t> (j)], longer ? 1024 : 32) << "frame " << j;
        // The first frame behind the stretched run keeps its hop, as a stretch only moves what
        // follows.
        EXPECT_EQ (source->frameHopsBackup[100], 256);

        // Puts all hops back to 256, so that the second round computes its limits from the same
        // start.
        model.undoStep (false);
    }
}

TEST_F (TimingFixture, BoundaryMoveOfANoteSpreadsTheChangeOverBothSides)
{
    build (200, { 0, 40, 100, 160, 200 });
    const auto timesBefore = source->frameTimesBackup;
    const float delta = 0.01f;   // 441 samples

    // A first preview with another delta, which must leave no trace in the next one or in the
    // commit.
    source->moveTiming ({ 1, 2 }, 1, false, 0, 0.03f, false, clipId);
    // The dirty range spans both runs: note 1 from frame 40 and note 2 up to 160.
    EXPECT_EQ (source->dirtyFirstFrame.load(), 40);
    EXPECT_EQ (source->dirtyLastFrame.load(), 160);
    EXPECT_TRUE (model.getHistory().empty()) << "a preview records nothing";
    source->moveTiming ({ 1, 2 }, 1, false, 0, delta, false, clipId);
    const auto previewTimes = source->frameTimes.values();
    const auto previewHops = source->frameHops.values();

    source->moveTiming ({ 1, 2 }, 1, false, 0, delta, true, clipId);
    EXPECT_EQ (source->frameTimesBackup, previewTimes) << "the commit gives what the last preview showed";
    EXPECT_EQ (source->frameHopsBackup, previewHops);
    EXPECT_EQ (describeLiveBackupDifference (*source), juce::String());

    // The left run gains the 441 samples that the right run loses, 15801 against 14919, so the
    // frames from 160 on stay where they are.
    EXPECT_EQ (hopSum (40, 100), 60 * 256 + 441);
    EXPECT_EQ (hopSum (100, 160), 60 * 256 - 441);
    EXPECT_EQ (source->frameTimesBackup[100], timesBefore[100] + delta) << "the boundary moves by delta";
    EXPECT_EQ (source->frameTimesBackup[40], timesBefore[40]);
    for (const auto j : { 0, 39, 160, 199 })
        EXPECT_EQ (source->frameTimesBackup[static_cast<size_t> (j)], timesBefore[static_cast<size_t> (j)]) << "outside the runs, frame " << j;
    // Frame times have to keep rising strictly, also inside the run that was squeezed.
    for (size_t j = 1; j < 200; ++j)
        EXPECT_LT (source->frameTimesBackup[j - 1], source->frameTimesBackup[j]);

    ASSERT_EQ (model.getHistory().size(), 1u);
    EXPECT_EQ (model.getHistory()[0].focusClipId, clipId);
    const auto record = model.currentEditRecord();
    EXPECT_EQ (record.kind, EditKind::timingChange);
    EXPECT_EQ (record.sourceId, id);
    EXPECT_EQ (record.index, 1);
    EXPECT_EQ (record.firstFrame, 40);
    // A boundary move of a note leaves this at -1; the clip start move and the note stretch
    // further down record 100, the end of their run.
    EXPECT_EQ (record.endFrame, -1);
    // These two fields carry the old and new time shift for moves of the clip start, and stay 0
    // here.
    EXPECT_EQ (record.rangeStart, 0.0f);
    EXPECT_EQ (record.rangeEnd, 0.0f);
    EXPECT_FALSE (record.temporary);
    // Exactly the 120 frames of the two runs are stored, as no other frame changes.
    EXPECT_EQ (record.oldValues, std::vector<float> (timesBefore.begin() + 40, timesBefore.begin() + 160));
    EXPECT_EQ (record.newValues, std::vector<float> (source->frameTimesBackup.begin() + 40, source->frameTimesBackup.begin() + 160));
    EXPECT_EQ (record.oldInts, std::vector<int32_t> (120, 256));
    EXPECT_EQ (source->dirtyFirstFrame.load(), -1) << "the pushed step clears the preview range";
    // Two previews and one commit count as a single edit, and only inside the moved range.
    EXPECT_EQ (source->frameEditCounts[40], 1);
    EXPECT_EQ (source->frameEditCounts[159], 1);
    EXPECT_EQ (source->frameEditCounts[160], 0);
}

TEST_F (TimingFixture, BoundaryMoveReachesTheFrameCountAndKeepsASingleRightFrame)
{
    {
        build (200, { 0, 40, 100, 199 });   // the right run ends at the last frame index
        source->moveTiming ({ 1, 2 }, 1, false, 0, 0.005f, true, clipId);
        const auto record = model.currentEditRecord();
        EXPECT_EQ (record.newValues.size(), 160u) << "the right range takes the last frame too";
        // The product is taken from the float, because the delta is passed as one: 0.005f is
        // slightly below 0.005, so it gives just under 220.5 samples and rounds to 220, not 221.
        EXPECT_EQ (hopSum (100, 200), 100 * 256 - roundHalfAway (static_cast<double> (0.005f) * 44100.0));
    }

    EditingSession other;
    // Note 2 is the single frame 100, so the right run has no second frame over which the change
    // could be spread.
    const auto otherId = other.model.addSource (SourceData (&other.model, 0, makeConstantResult (200, 44100.0, 220.0f, { 0, 40, 100, 101, 200 }), 440.0f));
    auto& single = *other.model.findSource (otherId);
    const auto before = single.frameTimesBackup;
    single.moveTiming ({ 1, 2 }, 1, false, 0, 0.005f, true, -1);
    EXPECT_EQ (single.frameHopsBackup[100], 256) << "a single right frame keeps its hop";
    EXPECT_EQ (single.frameTimesBackup[100], before[100] + 0.005f);
    EXPECT_EQ (single.frameTimesBackup[101], before[101]);
}

TEST_F (TimingFixture, ClipStartMoveKeepsTheAudioBehindTheRunInPlace)
{
    build (200, { 0, 40, 100, 160, 200 });
    // Live value and backup are set together, because the move starts from the backup while the
    // checks also read the live shift.
    source->timeShiftBackup = 0.1f;
    source->timeShift = 0.1f;
    const auto timesBefore = source->frameTimesBackup;
    const float delta = -0.05f;   // earlier: the run from the clip start to frame 100 stretches

    source->moveTiming ({ 0, 1 }, 0, true, 0, delta, false, clipId);
    EXPECT_EQ (source->timeShift.load(), 0.1f + delta);
    EXPECT_EQ (source->timeShiftBackup, 0.1f);
    EXPECT_EQ (source->dirtyFirstFrame.load(), 0);
    EXPECT_EQ (source->dirtyLastFrame.load(), 100);

    source->moveTiming ({ 0, 1 }, 0, true, 0, delta, true, clipId);
    EXPECT_EQ (source->timeShiftBackup, 0.1f + delta);
    EXPECT_EQ (source->timeShift.load(), source->timeShiftBackup);
    // Starting 0.05 s earlier makes the run 2205 samples longer, 27805 instead of 25600. This
    // cancels the smaller time shift for everything behind it.
    EXPECT_EQ (hopSum (0, 100), 100 * 256 + 2205);
    EXPECT_EQ (hopSum (100, 200), 100 * 256);

    for (const auto j : { 100, 150, 199 })
    {
        const auto i = static_cast<size_t> (j);
        // What is heard is frame time plus time shift. One goes up and the other down by the same
        // amount, so the sum stays, apart from float rounding.
        EXPECT_NEAR (source->frameTimesBackup[i] + source->timeShiftBackup, timesBefore[i] + 0.1f, 1.0e-6f) << "frame " << j;
    }
    EXPECT_EQ (source->frameTimesBackup[0] + source->timeShiftBackup, 0.1f + delta) << "the content starts delta earlier";

    const auto record = model.currentEditRecord();
    // An index of -1 marks the clip start instead of a note boundary.
    EXPECT_EQ (record.index, -1);
    EXPECT_EQ (record.firstFrame, 0);
    EXPECT_EQ (record.endFrame, 100);
    EXPECT_EQ (record.rangeStart, 0.1f);
    EXPECT_EQ (record.rangeEnd, 0.1f + delta);
    // All 200 frames are stored, not only the run of 100, since the frame times behind the run
    // change too.
    EXPECT_EQ (record.oldValues.size(), 200u);
    EXPECT_EQ (record.newInts.size(), 200u);

    const auto* clip = model.findClip (clipId);
    EXPECT_EQ (clip->end, static_cast<double> (clip->endTime())) << "the clip took the new times";
}

TEST_F (TimingFixture, StretchShiftsEverythingBehindTheMarker)
{
    build (200, { 0, 40, 100, 160, 200 });
    const auto timesBefore = source->frameTimesBackup;
    const float delta = -0.02f;

    // Note 3 is selected but not adjacent, as 2 is missing, so the run that changes length is
    // notes 0 and 1, frames 0 to 99.
    source->stretchTiming ({ 0, 1, 3 }, 1, false, 0, delta, false, clipId);
    EXPECT_EQ (source->dirtyFirstFrame.load(), 0);
    // The dirty range reaches the end of the source because every frame behind the marker moves.
    EXPECT_EQ (source->dirtyLastFrame.load(), 200);

    source->stretchTiming ({ 0, 1, 3 }, 1, false, 0, delta, true, clipId);
    // 0.02 s are 882 samples, taken from the run alone. The frames behind it keep their hops and
    // only start earlier.
    EXPECT_EQ (hopSum (0, 100), 100 * 256 - 882);
    EXPECT_EQ (hopSum (100, 200), 100 * 256);
    for (const auto j : { 100, 160, 199 })
        EXPECT_EQ (source->frameTimesBackup[static_cast<size_t> (j)], timesBefore[static_cast<size_t> (j)] + delta) << "frame " << j;

    const auto record = model.currentEditRecord();
    EXPECT_EQ (record.index, 1);
    EXPECT_EQ (record.firstFrame, 0);
    EXPECT_EQ (record.endFrame, 100);
    EXPECT_EQ (record.oldValues.size(), 200u);

    // A clip start moves the whole source through the time shift.
    source->stretchTiming ({}, 0, true, 0, 0.3f, false, clipId);
    // No frame time changes in this case, so there is no dirty frame range to report.
    EXPECT_EQ (source->dirtyFirstFrame.load(), -1);
    EXPECT_EQ (source->timeShift.load(), 0.3f);
    source->stretchTiming ({}, 0, true, 0, 0.3f, true, clipId);
    EXPECT_EQ (source->timeShiftBackup, 0.3f);
    const auto shift = model.currentEditRecord();
    EXPECT_EQ (shift.index, -1);
    EXPECT_EQ (shift.endFrame, 0);
    EXPECT_EQ (shift.rangeStart, 0.0f);
    EXPECT_EQ (shift.rangeEnd, 0.3f);
    // The step still stores frame times, but they are equal on both sides; only the time shift
    // differs.
    EXPECT_EQ (shift.newValues, shift.oldValues);
}

TEST_F (TimingFixture, EveryTimingCommitUndoesBitForBit)
{
    build (makeRandomResult (7, 360));
    source->timeShiftBackup = 0.04f;
    source->timeShift = 0.04f;
    const NoteIndexSet selection { 1, 2, 3, 5 };

    const struct { const char* name; bool stretch; int32_t note; bool clipStart; } operations[] {
        { "move", false, 2, false },
        { "move clip start", false, 1, true },
        { "stretch", true, 3, false },
        { "stretch clip start", true, 1, true },
    };

    for (const auto& op : operations)
    {
        // The delta of 0 must still be recorded, and -0.04 takes the time shift of 0.04 down to 0
        // in the clip start operations.
        for (const auto delta : { 0.0f, 0.0123f, -0.0077f, -0.04f })
        {
            SCOPED_TRACE (juce::String (op.name) + ", delta " + juce::String (delta));
            const auto before = timingBytes();

            // A preview at half the delta comes first, so a commit that built on the preview would
            // end up with different values.
            for (const auto& [value, commit] : { std::pair { delta * 0.5f, false }, std::pair { delta, true } })
            {
                if (op.stretch)
                    source->stretchTiming (selection, op.note, op.clipStart, 3, value, commit, clipId);
                else
                    source->moveTiming (selection, op.note, op.clipStart, 3, value, commit, clipId);
            }
            // Earlier passes pushed steps too, so the undone step of the previous pass has to be
            // gone once a new one is pushed.
            ASSERT_EQ (model.getHistory().size(), 1u) << "every commit pushes a step, also of 0 s";
            ASSERT_EQ (model.getHistoryIndex(), 0);
            if (delta == 0.0f)
            {
                EXPECT_EQ (timingBytes(), before) << "a move of 0 changes no value";
            }
            const auto after = timingBytes();

            model.undoStep (true);
            EXPECT_EQ (timingBytes(), before);
            model.redoStep (true);
            EXPECT_EQ (timingBytes(), after);
            // Undoing once more checks the step after a redo, and also gives the next case the
            // same starting state.
            model.undoStep (false);
            EXPECT_EQ (timingBytes(), before);
        }
    }
}
