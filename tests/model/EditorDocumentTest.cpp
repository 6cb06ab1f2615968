/*
 * Runs an EditingSession without a host and checks how clip deletion, source removal and the run
 * mode act together. Edits go in through the session or straight through its model; the results
 * are read back from the session's renderer map, the model's lookups and the calls a recording
 * view has noted. The last test also settles who frees a source in ARA mode.
 */
#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"
#include "session/EditingSession.h"
#include "support/RecordingSessionView.h"
#include "support/SessionClips.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
    class EditorDocument : public ::testing::Test
    {
    protected:

        int32_t addSource()                                                    { return addConstantSource (session); }
        int32_t addClipWithRenderer (int32_t source, double start, double end) { return addClipWithRenderState (session, source, start, end); }

        EditingSession session;
        // Built from the session, so it has to be declared after it: members are constructed in
        // this order and destroyed in reverse.
        RecordingSessionView view { session };
    };
}

TEST_F (EditorDocument, HeadlessEditorOwnsItsModel)
{
    EXPECT_EQ (session.model.getOwner(), &session);
    EXPECT_FALSE (session.isAraMode());
    EXPECT_FALSE (session.isStandalone());
    EXPECT_FALSE (session.model.isAraMode());
    EXPECT_EQ (RenderResources::upperBandSize, 8192);
    EXPECT_EQ (RenderResources::upperBandLength, 512);
    EXPECT_FALSE (session.isModified());
    session.setModified (true);
    EXPECT_TRUE (session.isModified());
}

TEST_F (EditorDocument, DeletingAClipTakesItsRenderStateAndTellsTheView)
{
    const auto source = addSource();
    const auto a = addClipWithRenderer (source, 0.0, 0.5);
    const auto b = addClipWithRenderer (source, 0.3, 0.9);
    const auto c = addClipWithRenderer (source, 0.6, 0.9);
    ASSERT_FALSE (session.model.getOverlapIntervals().empty());

    session.deleteClip (a);
    EXPECT_EQ (session.trackRenderers.count (a), 0u);
    EXPECT_EQ (session.model.findClip (a), nullptr);
    // Comparing the whole list pins the order as well: one call before the clip goes, one after.
    EXPECT_EQ (view.calls, (std::vector<std::string> { "clipWillBeDeleted", "clipDeleted" }));

    session.deleteClip (c);
    EXPECT_EQ (session.trackRenderers.size(), 1u);
    EXPECT_NE (session.model.findClip (b), nullptr);
    EXPECT_EQ (view.count ("clipDeleted"), 2);
}

TEST_F (EditorDocument, RemovingASourceGoesThroughTheEditor)
{
    const auto kept = addSource();
    const auto removed = addSource();
    addClipWithRenderer (removed, 0.0, 1.0);
    addClipWithRenderer (removed, 1.0, 2.0);
    const auto other = addClipWithRenderer (kept, 2.0, 3.0);

    session.model.removeSource (removed);

    EXPECT_EQ (session.model.findSource (removed), nullptr);
    // The call went to the model alone, yet the renderer map, which belongs to the session, shrank
    // from three entries to one.
    EXPECT_EQ (session.trackRenderers.size(), 1u) << "the removed source's render states are gone";
    EXPECT_EQ (session.trackRenderers.count (other), 1u);
    EXPECT_EQ (view.count ("clipDeleted"), 2) << "one session-side deletion per clip";
}

TEST_F (EditorDocument, AraModeKeepsTheSources)
{
    session.setRunMode (RunMode::ara);

    auto* source = new SourceData (&session.model, 0, makeConstantResult (100, 44100.0, 220.0f), 440.0f);
    session.model.insertSource (std::unique_ptr<SourceData> (source));   // the ARA side keeps ownership
    const auto clip = addClipWithRenderer (0, 0.0, 0.5);

    session.deleteClip (clip);
    EXPECT_EQ (view.count ("clipDeleted"), 1);

    session.model.removeSource (0);
    EXPECT_EQ (session.model.findSource (0), nullptr);
    // Reading through the raw pointer is valid only because the model let go of the source without
    // deleting it, which is also why the test frees it itself.
    EXPECT_EQ (source->frameCount(), 100) << "not destroyed by the model";
    delete source;
}
