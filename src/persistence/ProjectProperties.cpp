/*
 * Shares one property set among the listeners attached to the same key. One map holds each key's
 * set with its count, the other remembers which key a listener joined, so release and lookup need
 * only the listener. Attaching and releasing update both maps together, and the count decides when
 * a set is replaced.
 */
#include "ProjectProperties.h"

#include <algorithm>

namespace
{
    // Process-wide, constructed at load.
    std::map<ProjectProperties::OwnerKey, ProjectProperties::Entry> projectPropertiesByProject;
    std::map<juce::ChangeListener*, ProjectProperties::OwnerKey> projectOfEditor;
}

void ProjectProperties::propertyChanged()
{
    // Side panels apply the change later, never inside the setter of another editor.
    if (numListeners > 0)
        sendChangeMessage();
}

void ProjectProperties::addListener (juce::ChangeListener* listener)
{
    addChangeListener (listener);
    ++numListeners;
}

void ProjectProperties::removeListener (juce::ChangeListener* listener)
{
    removeChangeListener (listener);
    numListeners = std::max (0, numListeners - 1);
}

ProjectProperties::Entry& acquireProjectProperties (ProjectProperties::OwnerKey key)
{
    // Indexing inserts a missing key with a null set, which the test below takes as new; an
    // existing entry keeps its count and settings.
    auto& entry = projectPropertiesByProject[key];

    if (entry.properties == nullptr)
        entry = { 0, std::make_unique<ProjectProperties>() };

    return entry;
}

void attachToProjectProperties (ProjectProperties::OwnerKey key, juce::ChangeListener* listener)
{
    // Leaving first keeps a repeated attach from counting twice. If the listener was alone on this
    // key, the count falls to 0 and it rejoins a fresh, empty set.
    releaseProjectProperties (listener);

    auto& entry = acquireProjectProperties (key);
    entry.properties->addListener (listener);
    ++entry.editorCount;
    projectOfEditor[listener] = key;
}

void releaseProjectProperties (juce::ChangeListener* listener)
{
    const auto editor = projectOfEditor.find (listener);

    if (editor == projectOfEditor.end())
        return;

    const auto key = editor->second;

    // The set can be gone already after the registry was cleared; the listener's mapping is still
    // removed below.
    if (const auto found = projectPropertiesByProject.find (key); found != projectPropertiesByProject.end())
    {
        auto& entry = found->second;
        entry.properties->removeListener (listener);

        if (--entry.editorCount <= 0)
        {
            // This destroys the set and ends the entry reference, so pointers obtained earlier
            // dangle. The new entry starts at count 0.
            projectPropertiesByProject.erase (found);
            acquireProjectProperties (key);
        }
    }

    projectOfEditor.erase (editor);
}

ProjectProperties* getProjectProperties (juce::ChangeListener* listener)
{
    const auto editor = projectOfEditor.find (listener);
    return editor != projectOfEditor.end() ? projectPropertiesFor (editor->second) : nullptr;
}

ProjectProperties* projectPropertiesFor (ProjectProperties::OwnerKey key)
{
    const auto found = projectPropertiesByProject.find (key);
    return found != projectPropertiesByProject.end() ? found->second.properties.get() : nullptr;
}

void clearProjectPropertiesRegistry()
{
    projectPropertiesByProject.clear();
}
