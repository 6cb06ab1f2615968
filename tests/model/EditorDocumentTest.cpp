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
            return editor.model.addSource (SourceData (nullptr, 0, makeConstantResult (200, 44100.0, 220.0f), 440.0f));
        }

        int32_t addClipWithRenderer (int32_t sourceId, double start, double end)
        {
            const MainComponent::ScopedRenderLocks locks (&editor);
            const auto id = editor.model.addClip (sourceId, start, end, 0.0, 0.0, 1.0, {});
            editor.trackRenderers[id] = std::make_unique<TrackRenderState>();
            editor.model.rebuildClipOverlaps();
            editor.model.rebuildHiddenRanges (true);
            return id;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
        RecordingTrackPanel panel { editor };
    };
}

TEST_F (EditorDocument, HeadlessEditorOwnsItsModel)
{
    EXPECT_EQ (editor.model.getOwner(), &editor);
    EXPECT_FALSE (editor.isAraMode());
    EXPECT_FALSE (editor.isStandalone());
    EXPECT_FALSE (editor.model.isAraMode());
    EXPECT_EQ (RenderResources::upperBandSize, 8192);
    EXPECT_EQ (RenderResources::upperBandLength, 512);
    EXPECT_FALSE (editor.isModified());
    editor.setModified (true);
    EXPECT_TRUE (editor.isModified());
}

TEST_F (EditorDocument, DeletingAClipTakesItsRenderStateAndRefreshesThePanel)
{
    const auto source = addSource();
    const auto a = addClipWithRenderer (source, 0.0, 0.5);
    const auto b = addClipWithRenderer (source, 0.3, 0.9);
    const auto c = addClipWithRenderer (source, 0.6, 0.9);
    ASSERT_FALSE (editor.model.getOverlapIntervals().empty());

    editor.deleteClip (a);
    EXPECT_EQ (editor.trackRenderers.count (a), 0u);
    EXPECT_EQ (editor.model.findClip (a), nullptr);
    EXPECT_TRUE (panel.buttonShown) << "b and c still overlap";
    EXPECT_EQ (panel.refreshes, 1);
    EXPECT_EQ (panel.validations, 1);

    editor.deleteClip (c);
    EXPECT_FALSE (panel.buttonShown);
    EXPECT_EQ (editor.trackRenderers.size(), 1u);
    EXPECT_NE (editor.model.findClip (b), nullptr);
}

TEST_F (EditorDocument, RemovingASourceGoesThroughTheEditor)
{
    const auto kept = addSource();
    const auto removed = addSource();
    addClipWithRenderer (removed, 0.0, 1.0);
    addClipWithRenderer (removed, 1.0, 2.0);
    const auto other = addClipWithRenderer (kept, 2.0, 3.0);

    editor.model.removeSource (removed);

    EXPECT_EQ (editor.model.findSource (removed), nullptr);
    EXPECT_EQ (editor.trackRenderers.size(), 1u) << "the removed source's render states are gone";
    EXPECT_EQ (editor.trackRenderers.count (other), 1u);
    EXPECT_EQ (panel.validations, 2) << "one editor-side deletion per clip";
}

TEST_F (EditorDocument, AraModeSkipsThePanelRefreshAndKeepsTheSources)
{
    editor.setRunMode (RunMode::ara);

    auto* source = new SourceData (&editor.model, 0, makeConstantResult (100, 44100.0, 220.0f), 440.0f);
    editor.model.insertSource (std::unique_ptr<SourceData> (source));   // the ARA side keeps ownership
    const auto clip = addClipWithRenderer (0, 0.0, 0.5);

    editor.deleteClip (clip);
    EXPECT_EQ (panel.refreshes, 0);
    EXPECT_EQ (panel.validations, 1);

    editor.model.removeSource (0);
    EXPECT_EQ (editor.model.findSource (0), nullptr);
    EXPECT_EQ (source->frameCount(), 100) << "not destroyed by the model";
    delete source;
}
