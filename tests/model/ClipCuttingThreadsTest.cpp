#include "EditFixtures.h"
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/DocumentModel.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"
#include "session/EditingSession.h"

#include "support/RendererReadThread.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr int32_t frames = 360;
    constexpr int rounds = 40;

    /** What the render-ahead pass looks up besides the curves: every render state's clip and source. */
    float readRenderStates (EditingSession& session)
    {
        const juce::ScopedLock pass (session.renderLockA);
        float sink = 0.0f;

        for (const auto& [clipId, state] : session.trackRenderers)
        {
            if (const auto* clip = session.model.findClip (clipId))
                sink += static_cast<float> (clip->stretch + clip->start) + static_cast<float> (clip->lastFrame);

            if (const auto* source = session.model.findSource (state->sourceId))
                sink += static_cast<float> (source->frameCount());
        }

        return sink;
    }

    /** What the editor's undo and redo of clip steps add to the model's step: the render states follow. */
    void undoLikeTheEditor (EditingSession& session)
    {
        session.model.undoStep (false);
        session.syncTrackRenderers();
    }

    void redoLikeTheEditor (EditingSession& session)
    {
        session.model.redoStep (true);
        session.syncTrackRenderers();
    }
}

TEST (ClipCuttingThreads, DeletionsAndTransfersWhileARendererReadsClipsAndSources)
{
    EditingSession session;
    auto& model = session.model;
    std::vector<int32_t> sources, clips;

    for (uint32_t k = 0; k < 2; ++k)
    {
        sources.push_back (model.addSource (SourceData (&model, 0, makeRandomResult (31 + k, frames), 440.0f)));
        const EditingSession::ScopedRenderLocks locks (&session);
        clips.push_back (model.addClip (sources.back(), 2.5 * k, 2.5 * k + 2.0, 0.0, 2.0, 1.0, "Clip " + juce::String (k + 1)));
        session.trackRenderers[clips.back()] = std::make_unique<TrackRenderState>();
        session.trackRenderers[clips.back()]->sourceId = sources.back();
    }

    session.setProcessingRegions ({ 0.0f, 5.0f });
    const DocumentSnapshot original (session);

    RendererReadThread renderer (session, readRenderStates);
    ASSERT_TRUE (renderer.waitForPasses (1)) << "the renderer never read";

    for (int round = 0; round < rounds; ++round)
    {
        // Two runs out of the first clip: three pieces on two new source copies.
        model.deleteNotes ({ { clips[0], { 1, 3 } } });
        undoLikeTheEditor (session);
        redoLikeTheEditor (session);
        undoLikeTheEditor (session);

        // A recording inside the second clip cuts it in two, as the pending clips apply it.
        {
            const EditingSession::ScopedRenderLocks locks (&session);
            juce::String name;
            model.addTransferredClip (sources[0], 3.0, 3.5, 0.0, 0.5, 1.0, name, true);
            session.syncTrackRenderers();
        }
        undoLikeTheEditor (session);
        redoLikeTheEditor (session);
        undoLikeTheEditor (session);
    }

    renderer.stop();

    EXPECT_GT (renderer.passes(), 0);
    EXPECT_TRUE (renderer.countersStayedValid());
    EXPECT_TRUE (std::isfinite (renderer.sink()));
    EXPECT_EQ (DocumentSnapshot (session).differenceTo (original), juce::String()) << "every step taken back";
    EXPECT_EQ (session.trackRenderers.size(), 2u);
}
