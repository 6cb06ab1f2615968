#pragma once

#include "support/AnalysisResultFixtures.h"
#include "ui/support/EditorServiceFakes.h"

#include "analysis/PitchTrackTask.h"
#include "model/Clip.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

/** A headless editor with recording panels: sources from generated results, clips with render
    states as the pending-clip path makes them. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture()
    {
        editor.setSidePanelServices (&sidePanels);
    }

    ~EditorFixture() override
    {
        editor.setSidePanelServices (nullptr);
    }

    int32_t addSource (int32_t frames = 400)
    {
        return editor.getSession().addSourceFromResult (makeConstantResult (frames, 44100.0, 220.0f, { 0, 100, 200, 300, frames - 1 }),
                                           nullptr, {}, {}, false);
    }

    /** A clip of the source through the pending-clip path, so that it gets its render state. */
    int32_t addClip (int32_t sourceId, double start, double end, double sourceStart = 0.0)
    {
        editor.getSession().addPendingClip (nullptr, nullptr, start, end, sourceStart, sourceStart + (end - start), 1.0, false, false,
                               {}, false, "track", sourceId, {});
        std::set<HostObject> applied;
        editor.getSession().applyPendingClips (applied, true);
        return editor.getSession().model.getClips().rbegin()->first;
    }

    /** The process-wide analysis task, alive for as long as the editor. */
    struct SharedTask
    {
        SharedTask()  { PitchTrackTask::createInstance(); }
        ~SharedTask() { PitchTrackTask::deleteInstance(); }
        PitchTrackTask& operator*() const { return *PitchTrackTask::getInstance(); }
    };

    juce::ScopedJuceInitialiser_GUI juce;
    SharedTask task;
    FakeSidePanels sidePanels;
    MainComponent editor;
    FakeTrackPanel panel { editor };
};
