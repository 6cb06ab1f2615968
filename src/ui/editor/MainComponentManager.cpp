#include "MainComponentManager.h"

#include "resynthesis/ResynthesisEngine.h"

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

MainComponentManager::~MainComponentManager() = default;

void MainComponentManager::create()
{
    if (instance == nullptr)
        instance = new MainComponentManager();
}

void MainComponentManager::destroy()
{
    delete instance;
    instance = nullptr;
}

MainComponentManager* MainComponentManager::getInstance() noexcept
{
    return instance;
}

void MainComponentManager::registerEditor (MainComponent* editor)
{
    if (instance == nullptr || isRegistered (editor))
        return;

    instance->editors.push_back (editor);
}

void MainComponentManager::unregister (MainComponent* editor)
{
    if (instance == nullptr)
        return;

    auto& list = instance->editors;

    if (const auto found = std::find (list.begin(), list.end(), editor); found != list.end())
        list.erase (found);
}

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

bool MainComponentManager::areSharedEnginesBusy()
{
    return instance != nullptr && instance->sharedEnginesBusy;
}
