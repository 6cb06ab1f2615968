/*
 * Keeps the lists of live editors and plug-in windows, drives their periodic work from one timer
 * and lends one pair of engines to one preview at a time. Each change to a list decides anew
 * whether the timer runs. Callbacks may change the lists while they are being walked, so those
 * loops run over a copy and check membership again before each call. A registration made before
 * create is dropped, not remembered for later.
 */
#include "MainComponentManager.h"

#include "model/HostTempoMap.h"
#include "resynthesis/ResynthesisEngine.h"
#include "platform/HostEnvironment.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginEditor.h"

#include <algorithm>

MainComponentManager* MainComponentManager::instance = nullptr;

namespace
{
    // The fundamental range the engines start with; every preview sets its source's own.
    constexpr float initialMinFundamental = 10.0f;
    constexpr float initialMaxFundamental = 60.0f;
}

MainComponentManager::MainComponentManager()
    : sharedEngineA (std::make_unique<ResynthesisEngine> (engineBlockSize, engineHopSize, engineMaxBands,
                                                          initialMinFundamental, initialMaxFundamental)),
      sharedEngineB (std::make_unique<ResynthesisEngine> (engineBlockSize, engineHopSize, engineMaxBands,
                                                          initialMinFundamental, initialMaxFundamental))
{
}

// A tick reads both lists, so the timer stops before they are destroyed.
MainComponentManager::~MainComponentManager()
{
    stopTimer();
}

void MainComponentManager::create()
{
    if (instance == nullptr)
        instance = new MainComponentManager();
}

// Clearing the pointer turns later static calls, such as a preview returning its engines, into
// no-ops.
void MainComponentManager::destroy()
{
    delete instance;
    instance = nullptr;
}

MainComponentManager* MainComponentManager::getInstance() noexcept
{
    return instance;
}

// The duplicate test keeps an editor from being updated twice per tick, and from staying listed
// after unregister, which erases one entry only.
void MainComponentManager::registerEditor (MainComponent* editor)
{
    if (instance == nullptr || isRegistered (editor))
        return;

    instance->editors.push_back (editor);
    updateSingleInstanceTimer();
}

// The editor must still be usable here: its key is read and windows are handed its pointer. It
// leaves the list before anything else is told, so neither the refresh nor the owner search can
// find it again.
void MainComponentManager::unregister (MainComponent* editor)
{
    if (instance == nullptr)
        return;

    const auto key = editor->ownerId();
    auto& list = instance->editors;

    if (const auto found = std::find (list.begin(), list.end(), editor); found != list.end())
        list.erase (found);

    // Windows showing it let go of it (and go back to their first editor where it is left).
    for (auto* window : std::vector<PluginEditor*> (instance->pluginEditors.begin(), instance->pluginEditors.end()))
        if (instance->pluginEditors.count (window) > 0)
            window->mainComponentRemoved (editor);

    refreshAllTrackPanels();
    // Needs the shortened list: with the editor still in it, its key would always count as in use.
    resetUnusedTempoMaps (key);
    updateSingleInstanceTimer();
}

// The null key is reset once no editor is left at all, the leaving key as soon as no remaining
// editor has it. With two editors of one key, closing the first changes nothing and closing the
// second resets the map. Callers make sure there is an instance.
void MainComponentManager::resetUnusedTempoMaps (const ProjectIdentifier* leavingKey)
{
    const auto hasMap = [] (const ProjectIdentifier* key)
    {
        // The read lock ends with the lambda, so it is not held when ensureEntry runs.
        const juce::ScopedReadLock sl (hostTempoMapLock);
        return HostTempoMap::exists (key);
    };

    // The next document of the null key, or of the leaving key, starts from an empty tempo map.
    if (instance->editors.empty() && hasMap (nullptr))
        HostTempoMap::ensureEntry (nullptr);

    if (! containsOwner (leavingKey) && hasMap (leavingKey))
        HostTempoMap::ensureEntry (leavingKey);
}

// Keys are compared by address, not by content. A null key matches editors without an owner,
// standalone ones among them.
bool MainComponentManager::containsOwner (const ProjectIdentifier* ownerKey)
{
    if (instance == nullptr)
        return false;

    const auto& list = instance->editors;
    return std::any_of (list.begin(), list.end(), [ownerKey] (const MainComponent* e) { return e->ownerId() == ownerKey; });
}

void MainComponentManager::registerPluginEditor (PluginEditor* window)
{
    if (instance == nullptr)
        return;

    instance->pluginEditors.insert (window);
    updateSingleInstanceTimer();
}

void MainComponentManager::unregisterPluginEditor (PluginEditor* window)
{
    if (instance == nullptr)
        return;

    instance->pluginEditors.erase (window);
    updateSingleInstanceTimer();
}

// Acts only on a change of state. Calling startTimer on a running timer would restart its interval
// and delay the next tick.
void MainComponentManager::updateSingleInstanceTimer()
{
    if (instance == nullptr)
        return;

    const bool anything = ! instance->editors.empty() || ! instance->pluginEditors.empty();

    if (instance->isTimerRunning() && ! anything)
        instance->stopTimer();
    else if (! instance->isTimerRunning() && anything)
        instance->startTimer (timerIntervalMs);
}

bool MainComponentManager::isTimerActive()
{
    return instance != nullptr && instance->isTimerRunning();
}

void MainComponentManager::refreshAllTrackPanels()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The posted lambda captures nothing and looks the instance up when it runs, so a destroy
        // in between is harmless.
        juce::MessageManager::callAsync ([] { refreshAllTrackPanels(); });
        return;
    }

    if (instance == nullptr)
        return;

    for (auto* editor : instance->editors)
        editor->repaintTrackPanelAsync();
}

void MainComponentManager::tick()
{
    // A blocking message box shown by an update runs a modal loop that delivers this timer again.
    if (ticking)
        return;

    // Puts the flag back on every way out of the function, so no exit can block later ticks.
    const juce::ScopedValueSetter<bool> guard (ticking, true);

    // An update may show a box during which editors come and go: work on a copy and skip the gone.
    const auto snapshot = editors;

    for (auto* editor : snapshot)
        if (isRegistered (editor))
            editor->periodicUpdate();

    // Tips of an AAX window show only while the mouse is over it.
    if (HostEnvironment::current().isAax())
        for (auto* window : std::vector<PluginEditor*> (pluginEditors.begin(), pluginEditors.end()))
            if (pluginEditors.count (window) > 0)
                window->followMouseForTooltips();
}

// Compares addresses and never follows the pointer, so tick may ask about an editor that has
// already been deleted.
bool MainComponentManager::isRegistered (const MainComponent* editor)
{
    if (instance == nullptr)
        return false;

    const auto& list = instance->editors;
    return std::find (list.begin(), list.end(), editor) != list.end();
}

bool MainComponentManager::runWithSharedEngines (PreviewRendering& preview, const PreviewRendering::Request& request)
{
    if (instance == nullptr || instance->sharedEnginesBusy)
        return false;

    // Set before prepare, so a request made while the preview is being set up is refused. It stays
    // set until the callback given to prepare is called.
    instance->sharedEnginesBusy = true;
    preview.prepare (*instance->sharedEngineA, *instance->sharedEngineB, request, [] { releaseSharedEngines(); });
    preview.start();
    return true;
}

void MainComponentManager::releaseSharedEngines()
{
    if (instance != nullptr)
        instance->sharedEnginesBusy = false;
}

// False without an instance too, so it does not promise that runWithSharedEngines will succeed.
bool MainComponentManager::areSharedEnginesBusy()
{
    return instance != nullptr && instance->sharedEnginesBusy;
}
