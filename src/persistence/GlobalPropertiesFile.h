#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

/** The per-user settings file that every editor of every deliverable shares: one XML properties
    file, "Pelinor.settings" in the "Pelinor" folder of the user's application-data folder, saved
    3000 ms after a change and at once when the process-wide objects go.

    A file that exists but cannot be read is renamed aside (its name gets ".damaged", or a numbered
    variant) before the defaults take over, so that a later save never overwrites what the user
    had. A file beyond the limits of what this program writes (size, nesting, number of values,
    entity references) counts as unreadable before the XML parser sees it; its automatic update
    check setting is carried over. One instance per process; message thread. */
class GlobalPropertiesFile : public juce::ChangeBroadcaster
{
public:
    ~GlobalPropertiesFile() override;

    juce::PropertiesFile& getProperties() noexcept { return *properties; }

    /** The process-wide instance, or null. */
    static GlobalPropertiesFile* getInstance() noexcept { return instance; }

    /** Saves what is unsaved now, then deletes the instance; nothing without one. */
    static void saveAndDelete();

    /** Where the file lives for the current user (follows HOME). */
    static juce::File settingsFileLocation();

    /** The copy a damaged file was renamed to when this instance loaded, or no file. */
    const juce::File& getDamagedFileCopy() const noexcept { return damagedFileCopy; }

    static constexpr int millisecondsBeforeSaving = 3000;

private:
    friend juce::PropertiesFile& getGlobalPropertiesFile();

    GlobalPropertiesFile();

    juce::File damagedFileCopy;
    std::unique_ptr<juce::PropertiesFile> properties;

    static GlobalPropertiesFile* instance;

    JUCE_DECLARE_NON_COPYABLE (GlobalPropertiesFile)
};

/** The process's settings, creating the GlobalPropertiesFile when there is none. */
juce::PropertiesFile& getGlobalPropertiesFile();

/** The options every deliverable opens the settings file with. */
juce::PropertiesFile::Options makeSettingsFileOptions();
