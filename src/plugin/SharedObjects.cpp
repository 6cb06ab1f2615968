/*
 * Ties the lifetime of a process-wide set of helper objects to a reference count. The step from 0
 * to 1 runs createObjects, the step back to 0 runs deleteObjects, and calls in between change only
 * the number. Both of them report through record, which fills events and can also write to a file.
 * The count and the log are plain statics without a lock, so calls must not run at the same time.
 */
#include "SharedObjects.h"

#include "analysis/GlobalThreadPool.h"
#include "analysis/PitchTrackTask.h"
#include "model/RestoredStateRegistry.h"
#include "persistence/GlobalPropertiesFile.h"
#include "persistence/ProjectProperties.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/UpdateChecker.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"

namespace
{
    std::unique_ptr<UpdateChecker> updateChecker;
}

int32_t SharedObjects::references = 0;
juce::StringArray SharedObjects::events;

void SharedObjects::acquire()
{
    if (++references > 1)
        return;

    createObjects();
}

void SharedObjects::release()
{
    // Checked before the decrement so that the count stays at 0. At -1 the next acquire would end
    // at 0 and create the objects with no reference counted.
    if (references <= 0)
    {
        jassertfalse;   // unbalanced release
        return;
    }

    if (--references > 0)
        return;

    deleteObjects();
}

void SharedObjects::createObjects()
{
    // Each object is tested first, so one that already exists is kept and gets no create event.
    if (GlobalPropertiesFile::getInstance() == nullptr)
    {
        getGlobalPropertiesFile();
        record ("create GlobalPropertiesFile");
    }

    if (GlobalThreadPool::getInstance() == nullptr)
    {
        GlobalThreadPool::createInstance();
        record ("create GlobalThreadPool");
    }

    if (PitchTrackTask::getInstance() == nullptr)
    {
        PitchTrackTask::createInstance();
        record ("create PitchTrackTask");
    }

    if (MainComponentManager::getInstance() == nullptr)
    {
        MainComponentManager::create();
        record ("create MainComponentManager");
    }

    if (BrightnessManager::getInstance() == nullptr)
    {
        BrightnessManager::createInstance();
        record ("create BrightnessManager");
    }

    if (RestoredStateRegistry::getInstance() == nullptr)
    {
        RestoredStateRegistry::createInstance();
        record ("create RestoredStateRegistry");
    }

    if (updateChecker == nullptr)
    {
        // The checker is handed the settings, so it is created after them and deleted before them.
        updateChecker = std::make_unique<UpdateChecker> (getGlobalPropertiesFile());
        record ("create UpdateChecker");
    }
}

void SharedObjects::deleteObjects()
{
    // First the update check, whose thread may still wait for the server.
    updateChecker.reset();
    // Recorded even when there was no object to delete, unlike the settings file below.
    record ("delete UpdateChecker");

    // The pool stops its workers and processing threads before anything they serve goes.
    GlobalThreadPool::deleteInstance();
    record ("delete GlobalThreadPool");
    PitchTrackTask::deleteInstance();
    record ("delete PitchTrackTask");
    MainComponentManager::destroy();
    record ("delete MainComponentManager");
    BrightnessManager::deleteInstance();
    record ("delete BrightnessManager");
    RestoredStateRegistry::deleteInstance();   // with every source and block it holds
    record ("delete RestoredStateRegistry");

    deleteAllTrackChoosers();
    record ("delete TrackChoosers");

    clearProjectPropertiesRegistry();
    record ("delete ProjectProperties");

    // Last, so that nothing deleted before can change a setting that would then be lost.
    if (GlobalPropertiesFile::getInstance() != nullptr)
    {
        GlobalPropertiesFile::saveAndDelete();
        record ("save GlobalPropertiesFile");
        record ("delete GlobalPropertiesFile");
    }
}

void SharedObjects::record (const juce::String& event)
{
    events.add (event);

    const auto path = juce::SystemStats::getEnvironmentVariable (logVariable, {});

    // A relative path is ignored, since juce::File expects an absolute one; events keeps the entry
    // either way.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        juce::File (path).appendText (event + "\n", false, false, "\n");
}
