#include "MainComponent.h"

#include "analysis/PitchTrackTask.h"
#include "model/Clip.h"
#include "model/RestoredStateRegistry.h"
#include "model/EditRecord.h"
#include "session/ExportTask.h"
#include "persistence/MidiReference.h"
#include "persistence/TransferRecorder.h"
#include "session/HostContentServices.h"
#include "platform/HostEnvironment.h"
#include "ui/editor/ControlBar.h"
#include "ui/editor/EditorTeardownObserver.h"
#include "ui/editor/ExportDialog.h"
#include "ui/sidepanels/OvertonePanel.h"
#include "ui/sidepanels/OverviewPanel.h"
#include "ui/trackpanel/FrequencyBar.h"
#include "ui/trackpanel/NoteBar.h"
#include "ui/trackpanel/TrackPanel.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/ProgressPanel.h"
#include "ui/sidepanels/HarmonizerPanel.h"
#include "ui/sidepanels/SideBar.h"
#include "resynthesis/EngineLane.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"
#include "resynthesis/UpperBandExtractor.h"
#include "resynthesis/VoiceEnginePair.h"

MainComponent::MainComponent() : MainComponent (Links {})
{
}

MainComponent::MainComponent (const Links& links)
    : hostEnvironment (std::make_unique<const HostEnvironment> (HostEnvironment::current()))
{
    session.view = this;

    // The views are built for the run mode, so it comes first.
    session.setRunMode (links.runMode);
    pluginBase = links.pluginBase;
    fileManagementPanel = links.fileManagementPanel;
    session.outputSampleRate = links.sampleRate;
    if (auto* file = dynamic_cast<juce::PropertiesFile*> (links.settings))
        dialogSettings = file;

    harmonizerPanel = std::make_unique<HarmonizerPanel> (session.renderParameters, this);
    createViews();
    connectPreviewSound();

    if (links.runMode != RunMode::unattached)
        setRunMode (links.runMode);
    if (links.commandManager != nullptr)
        bindCommands (links.commandManager);
    if (pluginBase != nullptr)
        onPluginBaseAttached();
    if (links.settings != nullptr)
        applyStoredViewToggles (*links.settings);

    // A stored "on" shows the quick help from the start; the shortcuts panel publishes its rows.
    if (links.settings != nullptr && links.settings->getBoolValue ("ShortcutsQuickHelp"))
        getShortcutsPanel();

    juce::Desktop::getInstance().addFocusChangeListener (this);
    addMouseListener (this, true);

    // Registered last: from here on the analysis task, the manager's timer and the processing
    // threads may reach the editor.
    if (auto* task = PitchTrackTask::getInstance())
        task->addEditor (session);

    MainComponentManager::registerEditor (this);
    session.registerForProcessing();
}

MainComponent::~MainComponent()
{
    using Step = EditorTeardownObserver::Step;
    const auto stepDone = [this] (Step step)
    {
        if (teardownObserver != nullptr)
            teardownObserver->teardownStepDone (*this, step);
    };

    juce::Desktop::getInstance().removeFocusChangeListener (this);
    unbindCommands();

    // What other threads can reach goes first. Analysis jobs are removed waiting for the running
    // one to stop, so none reports to the editor afterwards.
    if (auto* task = PitchTrackTask::getInstance())
        task->cancelJobsOfOwner (&session);
    stepDone (Step::analysisJobsRemoved);

    session.renderActive = false;

    if (auto* task = PitchTrackTask::getInstance())
        task->removeEditor (session);
    stepDone (Step::progressOverlayRemoved);

    MainComponentManager::unregister (this);
    stepDone (Step::leftManager);

    // No processing thread may be inside renderAhead once anything it renders goes.
    session.unregisterFromProcessing();
    stepDone (Step::leftProcessingGroup);

    if (session.isPluginMode())
    {
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
        stepDone (Step::detachedFromParent);
    }

    RestoredStateRegistry::forgetEditor (&session);

    // Readers of clips that never got a render state belong to nobody else.
    session.pendingClips.clear();

    // The preview plays render states and model data: it ends before they go.
    session.previewRendering.reset();

    // So does an export: a stopped one leaves its target as it was.
    session.exportTask.reset();
    exportProgressPanel.reset();

    {
        // Render states go before the clips and sources they play.
        const ScopedRenderLocks locks (&session);
        session.trackRenderers.clear();
        session.parkedTrackRenderers.clear();
    }
    stepDone (Step::renderObjectsFreed);

    closeMessageBoxes();
    stepDone (Step::messageBoxesClosed);

    // The session outlives the view's members: it tells the view nothing from here on.
    session.view = nullptr;
}
