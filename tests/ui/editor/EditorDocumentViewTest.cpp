// What the editor's view shows of the session's clip deletions; the session's side is in
// tests/model/EditorDocumentTest.cpp.

#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"
#include "support/AnalysisResultFixtures.h"
#include "ui/support/EditorServiceFakes.h"
#include "support/SessionClips.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

namespace
{
    // Checks what the editor passes on to its track panel when clips leave the session. The
    // recording panel is built with the editor, and the tests then delete through the session or
    // its model without calling the panel, so its counters show only what came by way of the
    // editor. A deletion leads to a validation in both run modes used here, but to a refresh only
    // outside ARA mode.
    struct RecordingTrackPanel : FakeTrackPanel
    {
        using FakeTrackPanel::FakeTrackPanel;

        void setViewOrderButtonVisible (bool shown) override { buttonShown = shown; ++calls; }
        void refreshAfterModelChange (bool keepZoom, bool autoZoom, bool keepSelection) override
        {
            ++refreshes;
            // Checked inside the override, so a refresh with other flags fails the test whichever
            // deletion caused it.
            EXPECT_TRUE (keepZoom);
            EXPECT_FALSE (autoZoom || keepSelection);
        }
        void validateCurrentClip() override { ++validations; }

        bool buttonShown = false;
        int calls = 0, refreshes = 0, validations = 0;
    };

    class EditorDocumentView : public ::testing::Test
    {
    protected:

        int32_t addSource()                                                    { return addConstantSource (session); }
        int32_t addClipWithRenderer (int32_t source, double start, double end) { return addClipWithRenderState (session, source, start, end); }

        // Members are built in this order and destroyed in reverse: JUCE is up before the editor
        // exists, and the panel goes before the editor it was given.
        juce::ScopedJuceInitialiser_GUI juce;
        MainComponent editor;
        EditingSession& session = editor.getSession();
        RecordingTrackPanel panel { editor };
    };
}

TEST_F (EditorDocumentView, DeletingAClipRefreshesThePanel)
{
    // Clip b (0.3 to 0.9) overlaps both a and c, which do not touch each other. Without a, b and c
    // still share 0.6 to 0.9; without c too, b is alone and the button is hidden.
    const auto source = addSource();
    const auto a = addClipWithRenderer (source, 0.0, 0.5);
    addClipWithRenderer (source, 0.3, 0.9);
    const auto c = addClipWithRenderer (source, 0.6, 0.9);

    session.deleteClip (a);
    EXPECT_TRUE (panel.buttonShown) << "b and c still overlap";
    EXPECT_EQ (panel.refreshes, 1);
    EXPECT_EQ (panel.validations, 1);

    session.deleteClip (c);
    EXPECT_FALSE (panel.buttonShown);
}

TEST_F (EditorDocumentView, RemovingASourceValidatesOncePerClip)
{
    const auto kept = addSource();
    const auto removed = addSource();
    addClipWithRenderer (removed, 0.0, 1.0);
    addClipWithRenderer (removed, 1.0, 2.0);
    // The other source's clip stays, so a third validation would mean the removal had reached it
    // as well.
    addClipWithRenderer (kept, 2.0, 3.0);

    session.model.removeSource (removed);
    EXPECT_EQ (panel.validations, 2) << "one editor-side deletion per clip";
}

TEST_F (EditorDocumentView, AraModeSkipsThePanelRefresh)
{
    editor.setRunMode (RunMode::ara);

    auto source = std::make_unique<SourceData> (&session.model, 0, makeConstantResult (100, 44100.0, 220.0f), 440.0f);
    session.model.insertSource (std::unique_ptr<SourceData> (source.get()));   // the ARA side keeps ownership
    const auto clip = addClipWithRenderer (0, 0.0, 0.5);

    session.deleteClip (clip);
    // Only the refresh depends on the run mode; the current clip is validated here too.
    EXPECT_EQ (panel.refreshes, 0);
    EXPECT_EQ (panel.validations, 1);

    session.model.removeSource (0);
}
