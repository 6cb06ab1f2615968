/*
 * Tests how a SourceData is built from an analysis result, which frames it wants rendered, how it
 * undoes a preview and how it checks itself. Construction turns raw pitch into hertz and note
 * numbers, smooths the level and derives notes, segments, curves and weights, with backups beside
 * the live values. Edits change the live values only, and restoring goes back to the backups.
 * Expected values are recomputed in the tests from the raw result, so the formulas here and in the
 * constructor have to change together.
 */
#include "ModelFixtures.h"

#include "model/SourceData.h"

#include "dsp/SignalProcessing.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    // The id 3 is checked again in the copy test.
    SourceData sourceFrom (const PitchTrackResult& result, float reference = 440.0f)
    {
        return SourceData (nullptr, 3, result, reference);
    }

    // Uses a generated voice singing notes 48, 52 and 55, so that notes come from realistic frames
    // and not from a flat curve.
    PitchTrackResult melodyResult (double sampleRate = 44100.0)
    {
        return makeResultFromVoice (generateSungVoice (SungVoiceSettings::melody ({ 48.0f, 52.0f, 55.0f }, 0.6, 0.0, sampleRate)));
    }
}

TEST (SourceDataFromResult, RawPitchBecomesHertzAndNoteNumbers)
{
    auto result = makeConstantResult (8, 44100.0, 0.0f);
    // 40.8 * 44100 / 4096 = 439.28 Hz, which lies 0.03 semitones below 440 and so gives 68.97.
    // With 439.28 as the reference the same raw value becomes 69.
    result.pitchCurve.assign (8, 40.8f);
    const auto source = sourceFrom (result);

    EXPECT_NEAR (source.frequency[0], 439.28f, 0.01f) << "40.8 cycles per 4096 samples at 44.1 kHz";
    EXPECT_NEAR (source.pitch[0], 68.97f, 0.005f);
    // The live, original and backup pitch start out equal.
    EXPECT_EQ (source.pitch[0], source.originalPitch[0]);
    EXPECT_EQ (source.pitch[0], source.pitchBackup[0]);

    const auto shifted = sourceFrom (result, 439.28f);
    EXPECT_NEAR (shifted.pitch[0], 69.0f, 0.001f) << "69 is the reference frequency";
}

TEST (SourceDataFromResult, GeneratedMelody)
{
    const auto result = melodyResult();
    const auto source = sourceFrom (result);
    const auto n = static_cast<size_t> (source.frameCount());

    ASSERT_EQ (n, result.frameCount());
    EXPECT_EQ (source.analysisBlockSize, 4096);
    EXPECT_EQ (source.hopSize, 256);
    EXPECT_FALSE (source.highRate);
    EXPECT_FLOAT_EQ (source.rateFactor(), 1.0f);
    EXPECT_FLOAT_EQ (source.hopSeconds, 256.0f / 44100.0f);
    EXPECT_FALSE (source.highVoice) << "C3 to G3 lie below the high-voice mean of about 269 Hz";

    // Each frame starts unedited: gain 1, no formant shift, edit count 0 and the standard hop.
    // Loudness is level to the power 0.75, which needs a level that is not negative.
    for (size_t i = 0; i < n; ++i)
    {
        const float hz = result.pitchCurve[i] * 44100.0f / 4096.0f;
        EXPECT_NEAR (source.frequency[i], hz, 1e-3f);
        EXPECT_NEAR (source.pitch[i], hzToMidiNote (hz), 1e-3f);
        EXPECT_FLOAT_EQ (source.frameTimes[i], static_cast<float> (i * 256) / 44100.0f);
        EXPECT_EQ (source.frameHops[i], 256);
        EXPECT_EQ (source.gain[i], 1.0f);
        EXPECT_EQ (source.formantShift[i], 0.0f);
        EXPECT_EQ (source.frameEditCounts[i], 0);
        EXPECT_GE (source.level[i], 0.0f);
        EXPECT_FLOAT_EQ (source.loudness[i], std::pow (source.level[i], 0.75f));
    }

    // The notes tile the frames from 0: the first one covers the silence before the melody.
    ASSERT_EQ (source.notes.size(), 4u);
    const float expected[] { 48.0f, 52.0f, 55.0f };
    // Offset by one, because note 0 is the silence in front and has no sung pitch to compare with.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR (source.notes[k + 1].pitch, expected[k], 0.05f) << "note " << k + 1;

    EXPECT_EQ (source.originalNotes, source.notes) << "the original notes carry the estimated pitches";
    EXPECT_EQ (source.segments, source.segmentsBackup);
    // The outer segments must not reach beyond the first and last note, since no neighbour is
    // there to fade into.
    EXPECT_EQ (source.segments.front().start, source.notes.front().firstFrame);
    EXPECT_EQ (source.segments.back().end, source.notes.back().endFrame);

    // The curves depend on the segments alone, so recomputing them must give identical values; any
    // change to a segment needs its curves rebuilt.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (source.noteCurves[k], makeNoteCurves (source.segments[k]));

    // -1 means that no range is marked.
    EXPECT_EQ (source.dirtyFirstFrame, -1);
    EXPECT_EQ (source.drawnEndFrame, -1);
    EXPECT_TRUE (source.isConsistent()) << source.describeInconsistency();
}

TEST (SourceDataFromResult, HighRateUsesTheLargeBlock)
{
    // At 96 kHz block and hop are twice those at 44.1 kHz. The rate factor is then taken relative
    // to 88.2 kHz, 96000 / 88200, or about 1.09, and frame 10 starts at sample 10 * 512 = 5120.
    const auto result = melodyResult (96000.0);
    const auto source = sourceFrom (result);

    EXPECT_TRUE (source.highRate);
    EXPECT_EQ (source.analysisBlockSize, 8192);
    EXPECT_EQ (source.hopSize, 512);
    EXPECT_FLOAT_EQ (source.rateFactor(), 96000.0f / 88200.0f);
    EXPECT_FLOAT_EQ (source.frameTimes[10], 5120.0f / 96000.0f);
    EXPECT_FLOAT_EQ (source.hopSeconds, 512.0f / 96000.0f);
    EXPECT_NEAR (source.notes[2].pitch, 52.0f, 0.05f);
    EXPECT_TRUE (source.isConsistent()) << source.describeInconsistency();
}

TEST (SourceDataFromResult, HighVoiceMeansAbout269HertzAtEveryRate)
{
    // The limit has to be applied in hertz. In raw cycles per 4096 samples, 280 Hz at 48 kHz is
    // 23.9, which is less than the 24.1 of 260 Hz at 44.1 kHz, so no single raw limit could
    // separate the two.
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
    {
        EXPECT_TRUE (sourceFrom (makeConstantResult (40, rate, 280.0f)).highVoice) << rate;
        EXPECT_FALSE (sourceFrom (makeConstantResult (40, rate, 260.0f)).highVoice) << rate;
    }
}

TEST (SourceDataFromResult, EmptyResult)
{
    // A result without frames is accepted. Every list stays empty, the voice counts as high, and
    // the sample rate of 0 must not be used as a divisor.
    const auto source = sourceFrom (PitchTrackResult {});

    EXPECT_EQ (source.frameCount(), 0);
    EXPECT_TRUE (source.level.empty() && source.frameTimes.empty() && source.loudness.empty());
    EXPECT_TRUE (source.notes.empty() && source.segments.empty() && source.noteCurves.empty());
    EXPECT_TRUE (source.highVoice);
    EXPECT_EQ (source.dirtyFirstFrame, -1);
    EXPECT_EQ (source.dirtyLastFrame, -1);
    EXPECT_EQ (source.hopSeconds, 0.0f) << "no rate, no division by zero";
}

TEST (SourceDataFromResult, LevelNeverNegative)
{
    // One loud frame between silent ones: the smoothing kernel rings below zero next to it.
    auto result = makeConstantResult (200, 44100.0, 220.0f);
    result.framePeakAbs.assign (200, 0.0f);
    result.framePeakAbs[100] = 1.0f;

    const auto kernel = makeLowPassKernel (30, 0.25f);
    // Repeats the smoothing of the level, two passes of the same kernel, but leaves out the clamp
    // at zero.
    const auto unclamped = convolveCurve (convolveCurve (result.framePeakAbs, kernel, true), kernel, true);
    // Makes sure the input really produces negative values; otherwise the test would pass without
    // the clamp.
    ASSERT_LT (*std::min_element (unclamped.begin(), unclamped.end()), 0.0f) << "the case must ring";

    const auto source = sourceFrom (result);
    for (size_t i = 0; i < 200; ++i)
    {
        // Compared exactly, which holds only while the constructor uses the same kernel and passes
        // in the same order.
        EXPECT_EQ (source.level[i], std::max (unclamped[i], 0.0f));
        EXPECT_EQ (source.originalLevel[i], source.level[i]);
        EXPECT_EQ (source.levelBackup[i], source.level[i]);
    }
}

TEST (SourceDataFromResult, DeviationWeightsFollowTheNotes)
{
    // Two boundaries make one note, 10..30, with frames on both sides that belong to no note.
    auto result = makeConstantResult (60, 44100.0, 220.0f, { 10, 30 });
    for (size_t i = 10; i < 30; ++i)
        result.pitchCurve[i] *= std::pow (2.0f, (static_cast<float> (i % 3) - 1.0f) * 0.5f / 12.0f);   // +-0.5 semitone

    const auto source = sourceFrom (result);
    const auto& note = source.notes.at (0);

    for (int32_t f = 0; f < 60; ++f)
    {
        const auto i = static_cast<size_t> (f);
        // Inside a note the weight is 0.8 times the distance from the note pitch in semitones, at
        // most 1: half a semitone gives 0.4, and from 1.25 semitones on it is 1. Frames outside
        // any note get 1.
        const float expected = f >= 10 && f < 30 ? std::min (1.0f, std::abs (note.pitch - source.pitch[i]) * 0.8f) : 1.0f;
        EXPECT_FLOAT_EQ (source.deviationWeights[i], expected) << f;
    }
}

TEST (SourceDataRendering, FramesThatNeedRendering)
{
    auto source = sourceFrom (makeConstantResult (20, 44100.0, 220.0f));
    // Both frames are silent, but for different cases: frame 4 gets an edit, which silence
    // cancels, and frame 5 gets another hop, which counts regardless of silence.
    source.silent[4] = source.silent[5] = true;

    source.frameEditCounts.set (3, 1);
    source.frameEditCounts.set (4, 2);
    source.frameHops.set (5, 300);
    // Both ends of the dirty range are inclusive, so the table probes 9 and 13 just outside as
    // well as 10 and 12.
    source.dirtyFirstFrame = 10;
    source.dirtyLastFrame = 12;

    struct Case { int32_t frame; bool needs; const char* why; };
    const Case cases[] {
        { 2, false, "untouched" },
        { 3, true, "edited" },
        { 4, false, "edited but silent" },
        { 5, true, "its hop differs, silent or not" },
        { 9, false, "before the dirty range" },
        { 10, true, "the dirty range includes its first frame" },
        { 11, true, "inside the dirty range" },
        { 12, true, "the dirty range includes its last frame" },
        { 13, false, "after the dirty range" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (source.frameNeedsRender (c.frame), c.needs) << c.frame << ": " << c.why;
}

TEST (SourceDataEditing, RestoreBackupUndoesAPitchPreview)
{
    auto source = sourceFrom (melodyResult());
    // Copies from before the preview. Notes, weights and curves follow from pitch and segments, so
    // restoring only those two would leave the rest showing the preview.
    const auto committedNotes = source.notes;
    const auto committedWeights = source.deviationWeights;
    const auto committedCurves = source.noteCurves;

    // A preview: live pitch and segments move away from the backups.
    for (size_t i = 0; i < source.pitch.size(); ++i)
        source.pitch.add (i, 2.0f);
    source.segments[1].attackEnd += 3;
    // Carries the shifted pitch into the notes, and the next call does so for the weights, so that
    // there is derived data to undo.
    source.updateNotePitches (0, source.frameCount());
    source.updateDeviationWeights (-1, -1);
    source.dirtyFirstFrame = 5;
    source.dirtyLastFrame = 50;
    source.drawnFirstFrame = 7;
    source.drawnEndFrame = 9;
    // Proves that the preview had an effect; without it the comparisons below would hold even if
    // restoring did nothing.
    ASSERT_NE (source.notes[1].pitch, committedNotes[1].pitch);

    source.restoreBackup();

    EXPECT_EQ (source.pitch.values(), source.pitchBackup);
    EXPECT_EQ (source.segments, source.segmentsBackup);
    EXPECT_EQ (source.notes, committedNotes);
    EXPECT_EQ (source.deviationWeights, committedWeights);
    EXPECT_EQ (source.noteCurves, committedCurves);
    // The dirty and drawn ranges describe the preview, so they are cleared along with it.
    EXPECT_EQ (source.dirtyFirstFrame, -1);
    EXPECT_EQ (source.dirtyLastFrame, -1);
    EXPECT_EQ (source.drawnFirstFrame, -1);
    EXPECT_EQ (source.drawnEndFrame, -1);
}

TEST (SourceDataEditing, CopyIsComplete)
{
    auto source = sourceFrom (melodyResult());
    // The pitch of 0 is a placeholder: the update fills it in and derives the temporary segment,
    // which gives the copy something to carry over.
    source.temporaryNote = { 5, 40, 0.0f, false, false };
    source.updateTemporaryNote();
    source.dirtyFirstFrame = 4;
    source.timeShift = 0.125f;

    auto copy = source;
    EXPECT_EQ (copy.id, 3);
    EXPECT_EQ (copy.temporarySegment, source.temporarySegment);
    EXPECT_EQ (copy.dirtyFirstFrame, 4);
    EXPECT_EQ (copy.timeShift, 0.125f);

    // Changing the copy must not reach the original, so the curves cannot share storage.
    copy.pitch.set (0, 1.0f);
    EXPECT_NE (source.pitch[0], 1.0f) << "deep copy";
}

TEST (SourceDataValidation, CatchesBrokenInvariants)
{
    // The undamaged source must pass first, or the failures below would prove nothing. At 48 kHz
    // the block of 8192, the hop of 512 and the high flag are all wrong, so each can serve as
    // damage.
    const auto good = sourceFrom (melodyResult (48000.0));
    ASSERT_TRUE (good.isConsistent()) << good.describeInconsistency();

    // A plain function pointer is enough because the lambdas capture nothing.
    struct Case { const char* what; void (*damage) (SourceData&); };
    // Each entry breaks one rule by a small step, such as an attack end one frame after the
    // release start. An unvoiced range ending at frameCount() is already outside.
    const Case cases[] {
        { "unsupported rate", [] (SourceData& s) { s.sampleRate = 22050.0; } },
        { "block of the other rate", [] (SourceData& s) { s.analysisBlockSize = 8192; } },
        { "hop of the other rate", [] (SourceData& s) { s.hopSize = 512; } },
        { "high flag at 48 kHz", [] (SourceData& s) { s.highRate = true; } },
        { "short curve", [] (SourceData& s) { auto v = s.gain.values(); v.pop_back(); s.gain.assign (v); } },
        { "short flags", [] (SourceData& s) { s.silent.pop_back(); } },
        { "short backup", [] (SourceData& s) { s.frameHopsBackup.pop_back(); } },
        { "zero hop", [] (SourceData& s) { s.frameHops.set (3, 0); } },
        { "times going back", [] (SourceData& s) { s.frameTimes.set (3, -1.0f); } },
        { "note past the end", [] (SourceData& s) { s.notes.back().endFrame = s.frameCount() + 1; } },
        { "missing segment", [] (SourceData& s) { s.segments.pop_back(); } },
        { "crossed segment", [] (SourceData& s) { s.segments[0].attackEnd = s.segments[0].releaseStart + 1; } },
        { "curve of another length", [] (SourceData& s) { s.noteCurves[1].rise.push_back (0.0f); } },
        { "unvoiced range outside", [] (SourceData& s) { s.unvoicedSegments.push_back ({ 2, s.frameCount() }); } },
        { "overtone without every frame", [] (SourceData& s) {
              // All three overtone lists get a curve of the same length, so they agree with each
              // other and only the length of 3, instead of one value per frame, is wrong.
              s.overtoneMagnitudes.emplace_back (3, 0.0f);
              s.originalOvertoneMagnitudes.emplace_back (3, 0.0f);
              s.overtoneMagnitudesBackup.emplace_back (3, 0.0f); } },
    };

    for (const auto& c : cases)
    {
        // A fresh copy each time, so that one damage cannot hide whether the next is detected.
        auto damaged = good;
        c.damage (damaged);
        EXPECT_FALSE (damaged.isConsistent()) << c.what;
    }
}
