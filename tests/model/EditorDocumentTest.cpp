#include "ModelFixtures.h"

#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/MainComponent.h"
#include "support/EditorServiceFakes.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
    struct RecordingTrackPanel : FakeTrackPanel
    {
        using FakeTrackPanel::FakeTrackPanel;

        void setViewOrderButtonVisible (bool shown) override { buttonShown = shown; ++calls; }
        void refreshAfterModelChange (bool keepZoom, bool autoZoom, bool keepSelection) override
        {
            ++refreshes;
            EXPECT_TRUE (keepZoom);
            EXPECT_FALSE (autoZoom || keepSelection);
        }
        void validateCurrentClip() override { ++validations; }

        bool buttonShown = false;
        int calls = 0, refreshes = 0, validations = 0;
    };

    class EditorDocument : public ::testing::Test
    {
    protected:

        int32_t addSource()
        {
            return editor.getSession().model.addSource (SourceData (nullptr, 0, makeConstantResult (200, 44100.0, 220.0f), 440.0f));
        }

        int32_t addClipWithRenderer (int32_t sourceId, double start, double end)
        {
            const MainComponent::ScopedRenderLocks locks (&editor.getSession());
            const auto id = editor.getSession().model.addClip (sourceId, start, end, 0.0, 0.0, 1.0, {});
            editor.getSession().trackRenderers[id] = std::make_unique<TrackRenderState>();
            editor.getSession().model.rebuildClipOverlaps();
            editor.getSession().model.rebuildHiddenRanges (true);
            return id;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
        RecordingTrackPanel& panel { FakeTrackPanel::installIn<RecordingTrackPanel> (editor) };
    };
}

TEST_F (EditorDocument, HeadlessEditorOwnsItsModel)
{
    EXPECT_EQ (editor.getSession().model.getOwner(), &editor.getSession());
    EXPECT_FALSE (editor.getSession().isAraMode());
    EXPECT_FALSE (editor.getSession().isStandalone());
    EXPECT_FALSE (editor.getSession().model.isAraMode());
    EXPECT_EQ (RenderResources::upperBandSize, 8192);
    EXPECT_EQ (RenderResources::upperBandLength, 512);
    EXPECT_FALSE (editor.getSession().isModified());
    editor.getSession().setModified (true);
    EXPECT_TRUE (editor.getSession().isModified());
}

TEST_F (EditorDocument, DeletingAClipTakesItsRenderStateAndRefreshesThePanel)
{
    const auto source = addSource();
    const auto a = addClipWithRenderer (source, 0.0, 0.5);
    const auto b = addClipWithRenderer (source, 0.3, 0.9);
    const auto c = addClipWithRenderer (source, 0.6, 0.9);
    ASSERT_FALSE (editor.getSession().model.getOverlapIntervals().empty());

    editor.getSession().deleteClip (a);
    EXPECT_EQ (editor.getSession().trackRenderers.count (a), 0u);
    EXPECT_EQ (editor.getSession().model.findClip (a), nullptr);
    EXPECT_TRUE (panel.buttonShown) << "b and c still overlap";
    EXPECT_EQ (panel.refreshes, 1);
    EXPECT_EQ (panel.validations, 1);

    editor.getSession().deleteClip (c);
    EXPECT_FALSE (panel.buttonShown);
    EXPECT_EQ (editor.getSession().trackRenderers.size(), 1u);
    EXPECT_NE (editor.getSession().model.findClip (b), nullptr);
}

TEST_F (EditorDocument, RemovingASourceGoesThroughTheEditor)
{
    const auto kept = addSource();
    const auto removed = addSource();
    addClipWithRenderer (removed, 0.0, 1.0);
    addClipWithRenderer (removed, 1.0, 2.0);
    const auto other = addClipWithRenderer (kept, 2.0, 3.0);

    editor.getSession().model.removeSource (removed);

    EXPECT_EQ (editor.getSession().model.findSource (removed), nullptr);
    EXPECT_EQ (editor.getSession().trackRenderers.size(), 1u) << "the removed source's render states are gone";
    EXPECT_EQ (editor.getSession().trackRenderers.count (other), 1u);
    EXPECT_EQ (panel.validations, 2) << "one editor-side deletion per clip";
}

TEST_F (EditorDocument, AraModeSkipsThePanelRefreshAndKeepsTheSources)
{
    editor.setRunMode (RunMode::ara);

    auto* source = new SourceData (&editor.getSession().model, 0, makeConstantResult (100, 44100.0, 220.0f), 440.0f);
    editor.getSession().model.insertSource (std::unique_ptr<SourceData> (source));   // the ARA side keeps ownership
    const auto clip = addClipWithRenderer (0, 0.0, 0.5);

    editor.getSession().deleteClip (clip);
    EXPECT_EQ (panel.refreshes, 0);
    EXPECT_EQ (panel.validations, 1);

    editor.getSession().model.removeSource (0);
    EXPECT_EQ (editor.getSession().model.findSource (0), nullptr);
    EXPECT_EQ (source->frameCount(), 100) << "not destroyed by the model";
    delete source;
}
