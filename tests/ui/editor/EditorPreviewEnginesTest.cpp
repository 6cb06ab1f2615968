// The editors' lending of the shared preview engines; the preview's own rendering is in
// tests/resynthesis/PreviewRenderingTest.cpp.

#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"

#include "resynthesis/PreviewRequest.h"
#include "support/SceneVoices.h"
#include "support/SungVoice.h"
#include "support/TrackRenderFixture.h"

#include <gtest/gtest.h>

namespace
{
    GeneratedVoice makeVoice (int channels)
    {
        return generateSungVoice (SceneVoices::twoNoteTake (0.3, channels, 44100.0));
    }
}

TEST (EditorPreviewEngines, SharedEnginesGoToOnePreviewAtATime)
{
    MainComponentManager::create();
    const auto voice = makeVoice (1);
    {
        MainComponent firstEditor, secondEditor;
        TrackRenderFixture first (firstEditor.getSession(), voice), second (secondEditor.getSession(), voice);
        EXPECT_TRUE (MainComponentManager::isRegistered (&firstEditor));

        PreviewHarness firstRequest (first), secondRequest (second);
        EXPECT_TRUE (MainComponentManager::runWithSharedEngines (*first.session.previewRendering, firstRequest.request (20, 30)));
        EXPECT_TRUE (MainComponentManager::areSharedEnginesBusy());

        // A second preview while the engines are lent stays stopped.
        EXPECT_FALSE (MainComponentManager::runWithSharedEngines (*second.session.previewRendering, secondRequest.request (20, 30)));
        EXPECT_FALSE (second.session.previewRendering->hasEngines());
        EXPECT_FALSE (second.session.previewRendering->isThreadRunning());

        // Resetting an editor whose preview holds nothing leaves the engines with the other one.
        secondEditor.resetTransientState();
        EXPECT_TRUE (MainComponentManager::areSharedEnginesBusy());

        firstEditor.resetTransientState();
        EXPECT_FALSE (MainComponentManager::areSharedEnginesBusy());
        EXPECT_FALSE (first.session.previewRendering->isThreadRunning());
        EXPECT_FALSE (first.session.previewRendering->hasEngines());

        EXPECT_TRUE (MainComponentManager::runWithSharedEngines (*second.session.previewRendering, secondRequest.request (20, 30)));
    }

    // The editor's destruction stopped its preview and gave the engines back.
    EXPECT_FALSE (MainComponentManager::areSharedEnginesBusy());
    EXPECT_TRUE (MainComponentManager::getInstance()->editors.empty());
    MainComponentManager::destroy();
}
