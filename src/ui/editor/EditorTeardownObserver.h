#pragma once

class MainComponent;

/** Told after each step of an editor's teardown, while the editor is still whole enough to be
    inspected: what the worker threads reach is taken away first, its own objects last. */
class EditorTeardownObserver
{
public:
    enum class Step
    {
        analysisJobsRemoved,    // no analysis job of the editor is queued or running
        progressOverlayRemoved, // the analysis task holds no overlay for it
        leftManager,            // off the editor list; windows let go of it
        leftProcessingGroup,    // no processing thread can enter its render routine
        detachedFromParent,     // plug-in editors only
        renderObjectsFreed,     // preview stopped, pending clips and render states freed
        messageBoxesClosed      // boxes out of their modal state, removed and deleted
    };

    virtual ~EditorTeardownObserver() = default;
    virtual void teardownStepDone (MainComponent& editor, Step step) = 0;
};
