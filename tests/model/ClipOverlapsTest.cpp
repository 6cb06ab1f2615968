/*
 * Checks how clips that overlap on the timeline are turned into source frames to hide.
 * rebuildClipOverlaps() sorts the clips' start and end events into intervals, clip sets and a
 * front-to-back order, and clears the old hidden ranges. rebuildHiddenRanges() then maps those
 * intervals to frames of the clips lying behind, so it has to run second. The fixture uses one
 * source with a coarse frame grid, which lets expected ranges be worked out by hand.
 */
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"

#include <gtest/gtest.h>

namespace
{
    /** Sources whose frames lie exactly 0.5 s apart, so that hidden frames are easy to name. */
    class ClipOverlaps : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The first source of a fresh model gets id 0, the id addClip() below relies on.
            auto* source = model.findSource (model.addSource (SourceData (&model, 0, makeConstantResult (40, 44100.0, 220.0f), 440.0f)));
            std::vector<float> times;
            for (int j = 0; j < 40; ++j)
                times.push_back (0.5f * static_cast<float> (j));
            source->frameTimes.assign (times);
        }

        int32_t addClip (double start, double end, double sourceStart = 0.0)
        {
            // Adding a clip fits its end to the last frame: 0.5 .. 1.2 covers 0.7 s of source,
            // whose nearest frame is at 0.5 s, so the end would become 1.0. A clip starting at 1.0
            // would then no longer overlap it.
            const auto id = model.addClip (0, start, end, sourceStart, 0.0, 1.0, {});
            // Ends exactly as given, whatever the frame grid makes of them.
            model.findClip (id)->end = end;
            return id;
        }

        // The order matters: the first call clears the hidden ranges that the second one fills.
        void rebuild()
        {
            model.rebuildClipOverlaps();
            model.rebuildHiddenRanges (true);
        }

        // Refers to the live clip's own list, so it follows later rebuilds. The id must belong to
        // a live clip.
        const std::vector<Clip::FrameRange>& hidden (int32_t id) { return model.findClip (id)->hiddenRanges; }

        DocumentModel model { nullptr };
    };

    using Ranges = std::vector<Clip::FrameRange>;
}

TEST_F (ClipOverlaps, AbuttingClipsDoNotOverlap)
{
    addClip (0.0, 1.0);
    addClip (1.0, 2.0);
    rebuild();

    EXPECT_TRUE (model.getOverlapIntervals().empty());
    EXPECT_TRUE (model.overlappingClipIds().empty());
    EXPECT_EQ (model.getClipOverlaps().size(), 2u) << "every clip has an entry, empty here";
    EXPECT_TRUE (model.getClipOverlaps().at (0).empty());
}

TEST_F (ClipOverlaps, OverlapIntervalAndHiddenFrames)
{
    const auto front = addClip (0.0, 2.0);
    const auto back = addClip (1.0, 3.0);
    model.rebuildClipOverlaps();

    ASSERT_EQ (model.getOverlapIntervals().size(), 1u);
    EXPECT_FLOAT_EQ (model.getOverlapIntervals()[0].start, 1.0f);
    EXPECT_FLOAT_EQ (model.getOverlapIntervals()[0].end, 1.999f) << "the end event lies 1 ms early";
    EXPECT_EQ (model.getOverlapClipSets()[0], (std::set<int32_t> { front, back }));
    EXPECT_EQ (model.getClipOverlaps().at (back), (std::set<int32_t> { 0 }));
    EXPECT_EQ (model.getClipOrder(), (std::deque<int32_t> { front, back })) << "content-start order";
    EXPECT_TRUE (hidden (back).empty()) << "the overlaps alone hide nothing yet";

    // Ranges include both ends. Source time 0 is frame 0, and 0.999 s lies nearest to frame 2 at
    // 1.0 s, which gives { 0, 2 }.
    model.rebuildHiddenRanges (false);
    EXPECT_EQ (hidden (back), (Ranges { { 0, 2 } })) << "timeline 1 .. 1.999 is source 0 .. 0.999";
    EXPECT_TRUE (hidden (front).empty());
    EXPECT_TRUE (model.findClip (back)->savedHiddenRanges.empty()) << "not published";

    model.snapshotHiddenRanges();
    EXPECT_EQ (model.findClip (back)->savedHiddenRanges, hidden (back));

    // A new overlap pass drops both the working and the saved ranges, so hidden frames have to be
    // rebuilt after it.
    model.rebuildClipOverlaps();
    EXPECT_TRUE (hidden (back).empty());
    EXPECT_TRUE (model.findClip (back)->savedHiddenRanges.empty());
}

TEST_F (ClipOverlaps, ClipShorterThanAMillisecondKeepsItsEnd)
{
    addClip (0.0, 3.0);
    addClip (1.0, 1.0004);   // rounds to 1.000 .. 1.000: in and out at one time
    addClip (2.0, 2.0006);   // rounds to 2.000 .. 2.001: an end 1 ms early would fall on its start
    model.rebuildClipOverlaps();

    ASSERT_EQ (model.getOverlapIntervals().size(), 1u) << "the clip of no length overlaps nothing";
    EXPECT_FLOAT_EQ (model.getOverlapIntervals()[0].start, 2.0f);
    EXPECT_FLOAT_EQ (model.getOverlapIntervals()[0].end, 2.001f);
    EXPECT_EQ (model.getOverlapClipSets()[0], (std::set<int32_t> { 0, 2 }));
}

// The clip that starts first lies in front, however long it is. The two short clips never meet,
// yet all three ids count as overlapping because both meet the long one.
TEST_F (ClipOverlaps, FrontClipHidesBothOthers)
{
    const auto a = addClip (0.0, 10.0);
    const auto b = addClip (1.0, 2.0);
    const auto c = addClip (5.0, 6.0);
    rebuild();

    EXPECT_EQ (model.getOverlapIntervals().size(), 2u);
    EXPECT_EQ (model.getClipOrder().front(), a);
    EXPECT_TRUE (hidden (a).empty());
    EXPECT_EQ (hidden (b).size(), 1u);
    EXPECT_EQ (hidden (c).size(), 1u);
    EXPECT_EQ (model.overlappingClipIds(), (std::set<int32_t> { a, b, c }));
}

// A range has at least two frames. When an interval maps to a single frame, the one before it is
// added, or the one after it when that frame is 0.
TEST_F (ClipOverlaps, IntervalInsideOneFrameHidesTwoFrames)
{
    addClip (0.5, 1.2);                     // in front: it starts earlier
    const auto atStart = addClip (1.0, 5.0);         // 1.0 .. 1.199 is source frame 0 only
    rebuild();
    EXPECT_EQ (hidden (atStart), (Ranges { { 0, 1 } })) << "frames 0 and 1 at the source start";

    model.deleteAllClips();
    addClip (0.5, 1.2);
    // Source start 2.0 moves timeline 1.0 .. 1.199 to source 2.0 .. 2.199, and both ends lie
    // nearest to frame 4.
    const auto later = addClip (1.0, 5.0, 2.0);      // the same interval is source frame 4
    rebuild();
    EXPECT_EQ (hidden (later), (Ranges { { 3, 4 } })) << "the frame before and that frame";
}

// With the 1 ms taken off the ends, the intervals are 0.8 .. 1.0 (a, c), 1.0 .. 2.0 (all three)
// and 2.0 .. 3.0 (c, b).
TEST_F (ClipOverlaps, TouchingRangesJoinOverlappingOnesStay)
{
    const auto a = addClip (0.5, 2.001);
    const auto c = addClip (0.8, 3.001);
    const auto b = addClip (1.0, 10.0);
    rebuild();

    EXPECT_EQ (model.getClipOrder(), (std::deque<int32_t> { a, c, b }));
    EXPECT_EQ (hidden (b), (Ranges { { 0, 4 } })) << "(0, 2) from the front clip and (2, 4) from the next join";
    // In c's source the first two intervals are 0 .. 0.2 and 0.2 .. 1.2. The first is frame 0
    // alone, widened to { 0, 1 }; the second runs from frame 0 to frame 2. Ranges join when one
    // starts on the frame where the previous one ends, which is not so here.
    EXPECT_EQ (hidden (c), (Ranges { { 0, 1 }, { 0, 2 } })) << "ranges that overlap without touching stay apart";
    EXPECT_TRUE (hidden (a).empty());
}

// Clips with the same start are ordered by id, so which of them lies in front does not depend on
// the sort.
TEST_F (ClipOverlaps, EqualTimesKeepClipIdOrder)
{
    // More events than a small sort keeps in order by accident.
    for (int i = 0; i < 40; ++i)
        addClip (1.0, 2.0 + 0.01 * i);
    model.rebuildClipOverlaps();

    std::deque<int32_t> ascending;
    for (int i = 0; i < 40; ++i)
        ascending.push_back (i);
    EXPECT_EQ (model.getClipOrder(), ascending);

    model.deleteAllClips();
    addClip (0.0, 3.0);
    addClip (1.0, 1.0);   // start and end at one time: in and out again
    model.rebuildClipOverlaps();
    EXPECT_TRUE (model.getOverlapIntervals().empty());
}

TEST_F (ClipOverlaps, DeletingAClipRebuilds)
{
    const auto a = addClip (0.0, 2.0);
    const auto b = addClip (1.0, 3.0);
    rebuild();
    ASSERT_FALSE (hidden (b).empty());

    // No rebuild() follows: deleting a clip refreshes intervals, order and hidden ranges by
    // itself.
    model.deleteClip (a);
    EXPECT_TRUE (model.getOverlapIntervals().empty());
    EXPECT_TRUE (hidden (b).empty());
    EXPECT_EQ (model.getClipOrder(), (std::deque<int32_t> { b }));
}
