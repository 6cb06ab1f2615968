#pragma once

#include "model/EngineGeometry.h"
#include "resynthesis/PreviewRendering.h"
#include "resynthesis/ResynthesisEngine.h"

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

class MainComponent;
class PluginEditor;
class ProjectIdentifier;
class ResynthesisEngine;

/** The process-wide registry of editors. It owns the two resynthesis engines that every editor's
    preview borrows in turn; sharedEnginesBusy marks them lent to a preview.

    Its 20 ms timer runs exactly while an editor or a plug-in window is registered and runs every
    editor's periodic update.

    One instance per process, made by create and deleted by destroy (the shared-objects holder
    calls both). Everything runs on the message thread; the static entry points do nothing, or
    return false, while there is no instance. */
class MainComponentManager : private juce::Timer
{
public:
    /** Creates the instance when there is none. */
    static void create();

    /** Deletes the instance; nothing when there is none. */
    static void destroy();

    static MainComponentManager* getInstance() noexcept;

    /** Appends the editor unless it is listed already (its constructor). */
    static void registerEditor (MainComponent* editor);

    /** Takes the editor off the list (its destructor). */
    static void unregister (MainComponent* editor);

    static bool isRegistered (const MainComponent* editor);

    /** Whether a registered editor belongs to the document of the key. */
    static bool containsOwner (const ProjectIdentifier* ownerKey);

    /** Plug-in windows register while they exist; they keep the timer running on their own. */
    static void registerPluginEditor (PluginEditor* window);
    static void unregisterPluginEditor (PluginEditor* window);

    /** Starts the timer when something is registered, stops it when nothing is. */
    static void updateSingleInstanceTimer();

    static bool isTimerActive();

    /** Every registered editor refreshes its track switcher; from another thread the whole
        refresh is posted, since the list may only be read on the message thread. */
    static void refreshAllTrackPanels();

    /** One tick: the periodic update of every editor still registered when its turn comes. A tick
        that a modal loop inside an update starts again is skipped. */
    void tick();

    static constexpr int timerIntervalMs = 20;

    /** Lends the shared engines to the preview and starts it with the request. Nothing happens,
        and false comes back, when there is no instance or the engines are lent already. */
    static bool runWithSharedEngines (PreviewRendering& preview, const PreviewRendering::Request& request);

    /** The preview that borrowed the engines has stopped with them. */
    static void releaseSharedEngines();

    static bool areSharedEnginesBusy();

    /** Block size, hop and band count of the shared engines. */
    static constexpr int32_t engineBlockSize = EngineGeometry::blockSize;
    static constexpr int32_t engineHopSize = EngineGeometry::hopSize;
    static constexpr int32_t engineMaxBands = ResynthesisEngine::standardMaxBands;

    std::vector<MainComponent*> editors;   // in registration order, not owned
    std::set<PluginEditor*> pluginEditors; // not owned
    std::unique_ptr<ResynthesisEngine> sharedEngineA;
    std::unique_ptr<ResynthesisEngine> sharedEngineB;
    bool sharedEnginesBusy = false;

    /** Editor states by ARA track key: those an archive restore left for tracks not made yet, and
        those of tracks the host removed for its undo history, kept for its redo. */
    std::map<int32_t, juce::MemoryBlock> parkedStates;
    std::map<int32_t, juce::MemoryBlock> removedTrackStates;

    /** Reads the removed-track states of an archive into removedTrackStates (skipped without a
        manager). */
    static void readDataBlocks (juce::InputStream& stream);

private:
    MainComponentManager();
    ~MainComponentManager() override;

    void timerCallback() override   { tick(); }
    static void resetUnusedTempoMaps (const ProjectIdentifier* leavingKey);

    bool ticking = false;

    static MainComponentManager* instance;

    JUCE_DECLARE_NON_COPYABLE (MainComponentManager)
};
