#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The objects that every plug-in instance, ARA document and editor of the process shares: the
    settings file, the job pool with its processing threads, the analysis task, the editor
    manager, the brightness manager, the registry of restored editor state and the update checker.

    They exist from the first reference to the last. The first acquire creates them in that order;
    the last release deletes them (update checker, pool, task, manager, brightness, restored state), then the
    project properties, and saves the settings file before deleting it last. Message thread only:
    constructors and destructors of processors, document controllers and the application object.

    Every creation, deletion and final save is recorded in an event log ("create GlobalThreadPool",
    "save GlobalPropertiesFile", ...). When the environment variable named by logVariable names a
    file, each event is also appended to it as a line: a host that loads the built plug-in checks
    the order and that nothing is left behind. */
class SharedObjects
{
public:
    /** Adds a reference; the first creates the shared objects. */
    static void acquire();

    /** Drops a reference; the last deletes them. A release without a reference does nothing. */
    static void release();

    static int32_t referenceCount() noexcept { return references; }

    /** The events since the module loaded (or since clearEventLog). */
    static const juce::StringArray& eventLog() noexcept { return events; }
    static void clearEventLog() { events.clear(); }

    static constexpr const char* logVariable = "PELINOR_SHARED_OBJECTS_LOG";

    /** Holds one reference for its lifetime. */
    class Holder
    {
    public:
        Holder()  { acquire(); }
        ~Holder() { release(); }

    private:
        JUCE_DECLARE_NON_COPYABLE (Holder)
    };

private:
    static void createObjects();
    static void deleteObjects();
    static void record (const juce::String& event);

    static int32_t references;
    static juce::StringArray events;
};

/** The names the rest of the system calls. */
inline void acquireSharedGlobals()  { SharedObjects::acquire(); }
inline void releaseSharedGlobals()  { SharedObjects::release(); }
