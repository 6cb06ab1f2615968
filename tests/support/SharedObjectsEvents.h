#pragma once

#include <juce_core/juce_core.h>

/** The event log lines of one whole life of the process-wide objects: what the first reference
    creates, in order, and what the last release deletes and saves, in order. Shared by the
    linked tests and the host test that reads the log of the loaded bundle. */
inline juce::StringArray sharedObjectsCreationEvents()
{
    return { "create GlobalPropertiesFile", "create GlobalThreadPool", "create PitchTrackTask",
             "create MainComponentManager", "create BrightnessManager", "create RestoredStateRegistry",
             "create UpdateChecker" };
}

inline juce::StringArray sharedObjectsDeletionEvents()
{
    return { "delete UpdateChecker", "delete GlobalThreadPool", "delete PitchTrackTask", "delete MainComponentManager",
             "delete BrightnessManager", "delete RestoredStateRegistry", "delete TrackChoosers",
             "delete ProjectProperties", "save GlobalPropertiesFile", "delete GlobalPropertiesFile" };
}
