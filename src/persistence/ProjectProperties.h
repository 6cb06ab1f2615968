#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <map>
#include <memory>

class ProjectIdentifier;

/** The musical settings that the editors of one group share while they live (tempo, beat,
    reference frequency, key, scale). Never written to disk. A change sends an asynchronous change
    message to the registered side panels, so each applies what another editor set. */
class ProjectProperties : public juce::PropertySet,
                          public juce::ChangeBroadcaster
{
public:
    ProjectProperties() = default;

    using OwnerKey = const ProjectIdentifier*;

    /** The registry entry of an owner key. */
    struct Entry
    {
        int32_t editorCount = 0;
        std::unique_ptr<ProjectProperties> properties;
    };

    /** Change listeners are joined and left through these, so the set knows whether anyone listens. */
    void addListener (juce::ChangeListener* listener);
    void removeListener (juce::ChangeListener* listener);

protected:
    void propertyChanged() override;

private:
    int numListeners = 0;

    JUCE_DECLARE_NON_COPYABLE (ProjectProperties)
};

/** The key's entry, created (count 0, empty set) when missing. Message thread, as all below. */
ProjectProperties::Entry& acquireProjectProperties (ProjectProperties::OwnerKey key);

/** Joins the listener to the key's set, leaving any set it was in first. */
void attachToProjectProperties (ProjectProperties::OwnerKey key, juce::ChangeListener* listener);

/** The listener leaves its set; the last one to leave resets the key to a fresh, empty set. */
void releaseProjectProperties (juce::ChangeListener* listener);

/** The set of the listener's key, or null when the listener is not attached. */
ProjectProperties* getProjectProperties (juce::ChangeListener* listener);

/** The key's set, or null when the key has none. */
ProjectProperties* projectPropertiesFor (ProjectProperties::OwnerKey key);

/** Deletes every set and empties the registry (the last release of the process-wide objects). */
void clearProjectPropertiesRegistry();
