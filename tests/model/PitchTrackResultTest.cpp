/*
 * Pins down the value behaviour of the analysis record: a new one is empty, a copy shares nothing
 * with its origin, and a move empties the lists and strings of its source but leaves the numbers.
 * One helper builds a filled record and another checks emptiness, so the tests for new and moved
 * records apply the same measure.
 */
#include "ModelFixtures.h"

#include "model/PitchTrackResult.h"

#include <gtest/gtest.h>

namespace
{
    // Twelve frames with boundaries 0, 5 and 11 give two notes, the first ending at frame 5; the
    // tests below rely on these numbers.
    PitchTrackResult filledResult()
    {
        auto result = makeConstantResult (12, 48000.0, 330.0f, { 0, 5, 11 });
        result.sourceId = "/audio/take 3.wav";
        result.transferPath = "/transfer/take.wav";
        result.owner = reinterpret_cast<DocumentOwner*> (&result);   // any address: pointers are copied as they are
        result.unvoicedSegments = { { 2, 3 } };
        return result;
    }

    // Looks at lists and strings only, because a record that was moved from keeps its numbers.
    void expectEmpty (const PitchTrackResult& r)
    {
        EXPECT_TRUE (r.pitchCurve.empty() && r.voiced.empty() && r.silent.empty() && r.unvoicedSegments.empty()
                     && r.zeroCrossingRate.empty() && r.framePeak.empty() && r.framePeakAbs.empty()
                     && r.notes.empty() && r.onsetStrength.empty());
        EXPECT_TRUE (r.sourceId.isEmpty());
        EXPECT_TRUE (r.transferPath.isEmpty());
    }
}

TEST (PitchTrackResult, NewRecordIsEmpty)
{
    const PitchTrackResult r;
    expectEmpty (r);
    EXPECT_EQ (r.reader, nullptr);
    EXPECT_EQ (r.owner, nullptr);
    EXPECT_FALSE (r.isTransfer || r.channelsDiffer);
    EXPECT_EQ (r.sampleRate, 0.0);
    EXPECT_EQ (r.blockSize, 0);
    EXPECT_EQ (r.frameCount(), 0u);
}

TEST (PitchTrackResult, CopiesAreIndependent)
{
    const auto original = filledResult();
    auto copy = original;

    copy.pitchCurve[3] = 99.0f;
    copy.notes[0].endFrame = 4;
    copy.voiced[0] = false;

    EXPECT_NE (original.pitchCurve[3], 99.0f);
    EXPECT_EQ (original.notes[0].endFrame, 5);
    EXPECT_TRUE (original.voiced[0]);
    EXPECT_EQ (copy.sourceId, original.sourceId);
    EXPECT_EQ (copy.owner, original.owner);
    EXPECT_TRUE (copy.hasConsistentLengths());
}

TEST (PitchTrackResult, MovingLeavesTheSourceEmpty)
{
    auto source = filledResult();
    const PitchTrackResult moved (std::move (source));
    expectEmpty (source);
    EXPECT_EQ (moved.frameCount(), 12u);
    EXPECT_EQ (moved.sourceId, "/audio/take 3.wav");
    EXPECT_EQ (source.sampleRate, 48000.0) << "numbers are copied";

    auto again = filledResult();
    // The target starts filled, so the assignment has to replace old contents and not merely fill
    // an empty record.
    PitchTrackResult target = filledResult();
    target.sourceId = "other";
    target = std::move (again);
    expectEmpty (again);
    EXPECT_EQ (target.sourceId, "/audio/take 3.wav");
    EXPECT_EQ (target.notes.size(), 2u);
}

TEST (PitchTrackResult, ConsistentLengths)
{
    auto result = filledResult();
    EXPECT_TRUE (result.hasConsistentLengths());
    // Leaves 11 silent flags against 12 frames; one list out of step is enough to fail.
    result.silent.pop_back();
    EXPECT_FALSE (result.hasConsistentLengths());
}
