/*
 * Edits a source in place and adds and removes others while a RendererReadThread reads the same
 * session, then checks that no update was lost and that the reader saw only valid counters and
 * finite values. The reader must finish one pass before the edits begin, so that both really
 * overlap, and must be stopped before its results are read.
 */
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "session/EditingSession.h"

#include "support/RendererReadThread.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SourceDataThreads, RenderersReadWhileEditsAndSourceChangesRun)
{
    EditingSession session;
    auto& model = session.model;
    const auto makeSource = [&model] { return SourceData (&model, 0, makeConstantResult (300, 44100.0, 220.0f, { 0, 100, 200, 299 }), 440.0f); };

    const auto edited = model.addSource (makeSource());
    {
        const EditingSession::ScopedRenderLocks locks (&session);
        model.addClip (edited, 0.0, 1.5, 0.0, 0.0, 1.0, "Clip 1");
    }

    RendererReadThread renderer (session);
    ASSERT_TRUE (renderer.waitForPasses (1)) << "the renderer never read";

    // Looked up once and used for the whole run, so its address has to stay valid while other
    // sources come and go.
    auto* source = model.findSource (edited);

    for (int round = 0; round < 300; ++round)
    {
        // Edits in place: indivisible stores, no locks, no size changes.
        model.setReferenceFrequency (round % 2 == 0 ? 442.0f : 440.0f);
        for (size_t f = 0; f < 300; f += 3)
        {
            source->pitch.add (f, 0.01f);
            source->level.set (f, 0.25f);
            source->formantShift.set (f, static_cast<float> (round % 5));
            source->frameEditCounts.add (f, 1);
        }
        source->frameHops.set (static_cast<size_t> (round % 300), 256 + round % 2);
        source->dirtyFirstFrame = round % 100;
        source->dirtyLastFrame = round % 100 + 20;
        source->timeShift = 0.001f * static_cast<float> (round % 7);

        // Structural changes: sources and clips come and go under the render locks.
        if (round % 10 == 0)
        {
            const auto extra = model.addSource (makeSource());
            {
                const EditingSession::ScopedRenderLocks locks (&session);
                model.addClip (extra, 1.0, 2.0, 0.0, 0.0, 1.0, {});
                model.rebuildClipOverlaps();
                model.rebuildHiddenRanges (true);
            }
            model.removeSource (extra);
        }
    }

    renderer.stop();

    EXPECT_GT (renderer.passes(), 0);
    EXPECT_TRUE (renderer.countersStayedValid());
    EXPECT_TRUE (std::isfinite (renderer.sink()));
    EXPECT_EQ (model.getSources().size(), 1u);
    // The test never removes a clip itself: removeSource has to take the clips of its source
    // along, or the 30 extra ones would remain.
    EXPECT_EQ (model.getClips().size(), 1u);
    // Frame 0 is in the stride of every round, so 300 rounds of adding 1 give 300 unless an update
    // is lost.
    EXPECT_EQ (source->frameEditCounts[0], 300);
}
