/*
 * Checks the arithmetic between a clip's timeline and its source's frames. A frame lies at start +
 * (source time + time shift - source start) * stretch, and frameAtTime() inverts this to the
 * nearest frame. The same mapping yields the last frame and the fitted end, which are stored in
 * the clip and change when the update methods run. The last test covers ARA mode, where the host's
 * end counts and the model does not own its sources.
 */
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
    /** A model whose source 0 has frames exactly 0.5 s apart: 0, 0.5, 1.0 ... 4.5. */
    class ClipConversions : public ::testing::Test
    {
    protected:
        // Source 0 must exist before makeClip() is used, since the first and last frames are
        // worked out while the clip is added.
        void SetUp() override { source = addHalfSecondSource (model); }

        static SourceData* addHalfSecondSource (DocumentModel& target)
        {
            auto* added = target.findSource (target.addSource (SourceData (&target, 0, makeConstantResult (10, 44100.0, 220.0f), 440.0f)));
            std::vector<float> times;
            for (int j = 0; j < 10; ++j)
                times.push_back (0.5f * static_cast<float> (j));
            added->frameTimes.assign (times);
            return added;
        }

        // The reference stays good while more clips are added, since the model holds clips by
        // pointer.
        Clip& makeClip (double start, double end, double sourceStart, double stretch = 1.0)
        {
            return *model.findClip (model.addClip (0, start, end, sourceStart, 0.0, stretch, "Clip"));
        }

        DocumentModel model { nullptr };
        SourceData* source = nullptr;
    };
}

TEST_F (ClipConversions, FramesAndTimesBothWays)
{
    // Source time 1.0 plays at 10.0, so frame 5 at 2.5 s plays at 10 + 2.5 - 1.0 = 11.5.
    auto& clip = makeClip (10.0, 13.0, 1.0);

    EXPECT_EQ (clip.firstFrame, 2) << "the frame nearest to the source start";
    EXPECT_FLOAT_EQ (clip.timeAtFrame (2), 10.0f);
    EXPECT_FLOAT_EQ (clip.timeAtFrame (5), 11.5f);
    EXPECT_FLOAT_EQ (clip.timeAtFrame (-5), clip.timeAtFrame (0)) << "indices below 0 read frame 0";
    EXPECT_FLOAT_EQ (clip.timeAtFrame (0), 9.0f);
    EXPECT_FLOAT_EQ (clip.timeAtFrame (100), 13.5f) << "indices past the end read the last frame";

    // 10.25 on the timeline is 1.25 s in the source, 2.5 frame steps; 10.2 is 2.4 steps and goes
    // down to frame 2.
    EXPECT_EQ (clip.frameAtTime (10.25f), 3) << "half-way between two frames maps to the later one";
    EXPECT_EQ (clip.frameAtTime (10.2f), 2);
    EXPECT_EQ (clip.frameAtTime (0.0f), 0) << "before the first frame";
    EXPECT_EQ (clip.frameAtTime (1000.0f), 9) << "after the last frame";
}

TEST_F (ClipConversions, StretchSpreadsFramesOnTheTimeline)
{
    auto& clip = makeClip (2.0, 8.0, 0.0, 2.0);

    EXPECT_FLOAT_EQ (clip.timeAtFrame (3) - clip.timeAtFrame (2), 1.0f) << "0.5 s in the source become 1 s";
    EXPECT_FLOAT_EQ (clip.timeAtFrame (3), 5.0f);

    // Each frame's own time has to lead back to that frame, or edits placed by time would land
    // beside it.
    for (int32_t frame = 0; frame < 10; ++frame)
        EXPECT_EQ (clip.frameAtTime (clip.timeAtFrame (frame)), frame);

    // (8 - 2) / 2 = 3 s of source, which is exactly frame 6.
    EXPECT_EQ (clip.lastFrame, 6) << "8 s on the timeline is 3 s in the source";
    EXPECT_FLOAT_EQ (clip.endTime(), 8.0f);
}

TEST_F (ClipConversions, EndFrameNeverStartsAfterTheEnd)
{
    // 2.4 s lies nearer to frame 5 (2.5 s), which starts after it: the clip ends with frame 4.
    auto& between = makeClip (0.0, 2.4, 0.0);
    EXPECT_EQ (between.lastFrame, 4);
    // The requested end is kept beside the fitted one, so the last frame can be worked out again
    // without adding up rounding.
    EXPECT_DOUBLE_EQ (between.hostEnd, 2.4);
    EXPECT_FLOAT_EQ (static_cast<float> (between.end), 2.0f) << "the end is fitted to the frame grid";
    EXPECT_FLOAT_EQ (static_cast<float> (between.sourceEnd), 2.0f);

    auto& onFrame = makeClip (0.0, 2.5, 0.0);
    EXPECT_EQ (onFrame.lastFrame, 5) << "an end exactly on a frame keeps that frame";
    EXPECT_FLOAT_EQ (static_cast<float> (onFrame.end), 2.5f);

    auto& early = makeClip (0.0, 2.2, 0.0);
    EXPECT_EQ (early.lastFrame, 4) << "nearest frame before the end";
}

TEST_F (ClipConversions, TimeShiftMovesTheContent)
{
    auto& clip = makeClip (1.0, 5.0, 0.0, 2.0);
    // Set after the clip was made, so the stored end still belongs to a shift of 0 until
    // updateEnd() runs.
    source->timeShift = 0.25f;

    EXPECT_DOUBLE_EQ (clip.contentStart(), 1.5);
    EXPECT_FLOAT_EQ (clip.timeOffset(), 0.5f);
    EXPECT_FLOAT_EQ (clip.timeAtFrame (0), 1.5f);
    EXPECT_EQ (clip.frameAtTime (2.5f), 1) << "(2.5 - 1) / 2 - 0.25 = 0.5 s in the source";

    // The stored last frame stays 4 here: 1 + (2.0 + 0.25) * 2 = 5.5. The end moves with the
    // content, past the 5.0 the clip was made with.
    clip.updateEnd();
    EXPECT_FLOAT_EQ (static_cast<float> (clip.end), 5.5f) << "last frame 2 s, plus the shift, stretched";
    EXPECT_DOUBLE_EQ (clip.sourceEnd, 5.5 + 0.0 - 1.0 - 0.25) << "the source end is not divided by the stretch";
}

// A clip may name a source the model does not have. It is still added, and its conversions fall
// back to zeros.
TEST_F (ClipConversions, MissingSourceOrFramesGiveZeros)
{
    auto& orphan = *model.findClip (model.addClip (42, 1.0, 3.0, 0.5, 0.0, 1.0, "Orphan"));
    EXPECT_EQ (orphan.firstFrame, 0);
    EXPECT_EQ (orphan.timeAtFrame (3), 0.0f);
    EXPECT_EQ (orphan.frameAtTime (2.0f), 0);
    EXPECT_EQ (orphan.endTime(), 0.0f);
    EXPECT_EQ (orphan.timeOffset(), 0.0f);
    EXPECT_DOUBLE_EQ (orphan.contentStart(), 1.0);
    EXPECT_DOUBLE_EQ (orphan.sourceEnd, orphan.end + 0.5 - 1.0) << "the source end counts without a time shift";

    // Now the source exists but has no frames. frameAtTime() answers -1 here and 0 for a missing
    // source, so its result must be checked before it is used as an index.
    source->frameTimes.clear();
    auto& empty = makeClip (1.0, 3.0, 0.0);
    EXPECT_EQ (empty.frameAtTime (2.0f), -1) << "no frames to find";
    EXPECT_EQ (empty.timeAtFrame (0), 0.0f);
    EXPECT_EQ (empty.endTime(), 0.0f);
}

TEST (ClipAraMode, HostEndDecidesTheLastFrameAtOnce)
{
    EditingSession session;
    // The mode is set before the source and clip are added, since it decides who owns the source
    // and which end the clip follows.
    session.setRunMode (RunMode::ara);

    auto& model = session.model;
    auto source = std::make_unique<SourceData> (&model, 0, makeConstantResult (20, 44100.0, 220.0f), 440.0f);
    std::vector<float> times;
    for (int j = 0; j < 20; ++j)
        times.push_back (0.5f * static_cast<float> (j));
    source->frameTimes.assign (times);
    // Kept because the unique_ptr is handed over below, and the test needs the object again at the
    // end.
    auto* owned = source.get();
    model.insertSource (std::move (source));

    auto& clip = *model.findClip (model.addClip (0, 0.0, 4.0, 0.0, 0.0, 1.0, "Clip 1"));
    EXPECT_EQ (clip.lastFrame, 8);
    EXPECT_EQ (clip.effectiveLastFrame(), 8);

    // Writing the field alone leaves the stored last frame behind. updateEndFrame() has to come
    // first and updateEnd() after it, as the end builds on the last frame.
    clip.hostEnd = 6.0;
    EXPECT_EQ (clip.effectiveLastFrame(), 12) << "computed afresh from the host's end";
    EXPECT_EQ (clip.lastFrame, 8) << "stored until the next refresh";

    clip.updateEndFrame();
    EXPECT_EQ (clip.lastFrame, 12);
    clip.updateEnd();
    EXPECT_DOUBLE_EQ (clip.sourceEnd, 6.0) << "the source end follows the host's end in ARA mode";

    // The ARA side owns sources in ARA mode: the model leaves this one to us.
    model.deleteAllClips();
    model.removeSource (0);
    EXPECT_EQ (model.findSource (0), nullptr);
    EXPECT_EQ (owned->frameCount(), 20);
    // Removal took the source out of the model without destroying it, so the test frees it.
    delete owned;
}
