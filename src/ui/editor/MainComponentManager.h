#pragma once

#include "model/EngineGeometry.h"
#include "resynthesis/PreviewRendering.h"

#include <memory>
#include <vector>

class MainComponent;
class ResynthesisEngine;

/** The process-wide registry of editors. It owns the two resynthesis engines that every editor's
    preview borrows in turn; sharedEnginesBusy marks them lent to a preview.

    One instance per process, made by create and deleted by destroy (the shared-objects holder
    calls both). Everything runs on the message thread; the static entry points do nothing, or
    return false, while there is no instance. */
class MainComponentManager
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

    /** Lends the shared engines to the preview and starts it with the request. Nothing happens,
        and false comes back, when there is no instance or the engines are lent already. */
    static bool runWithSharedEngines (PreviewRendering& preview, const PreviewRendering::Request& request);

    /** The preview that borrowed the engines has stopped with them. */
    static void releaseSharedEngines();

    static bool areSharedEnginesBusy();

    /** Block size, hop and band count of the shared engines. */
    static constexpr int32_t engineBlockSize = EngineGeometry::blockSize;
    static constexpr int32_t engineHopSize = EngineGeometry::hopSize;
    static constexpr int32_t engineMaxBands = 200;

    std::vector<MainComponent*> editors;   // in registration order, not owned
    std::unique_ptr<ResynthesisEngine> sharedEngineA;
    std::unique_ptr<ResynthesisEngine> sharedEngineB;
    bool sharedEnginesBusy = false;

private:
    MainComponentManager();
    ~MainComponentManager();

    static MainComponentManager* instance;

    JUCE_DECLARE_NON_COPYABLE (MainComponentManager)
};
