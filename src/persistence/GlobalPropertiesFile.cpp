#include "GlobalPropertiesFile.h"

GlobalPropertiesFile* GlobalPropertiesFile::instance = nullptr;

namespace
{
    // A file the framework could not read would be overwritten by the next save: move it aside.
    juce::File moveAsideWhenUnreadable (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        const juce::PropertiesFile probe (file, makeSettingsFileOptions());

        if (probe.isValidFile())
            return {};

        auto copy = file.getSiblingFile (file.getFileName() + ".damaged");

        if (copy.exists())
            copy = copy.getNonexistentSibling (true);

        if (! file.moveFileTo (copy))
            return {};

        DBG ("Unreadable settings file kept as " << copy.getFullPathName());
        return copy;
    }
}

GlobalPropertiesFile::GlobalPropertiesFile()
{
    const auto file = settingsFileLocation();
    damagedFileCopy = moveAsideWhenUnreadable (file);
    properties = std::make_unique<juce::PropertiesFile> (file, makeSettingsFileOptions());
}

GlobalPropertiesFile::~GlobalPropertiesFile() = default;

void GlobalPropertiesFile::saveAndDelete()
{
    if (instance == nullptr)
        return;

    // The last instance is going: nobody is left to tell but the log.
    if (! instance->properties->saveIfNeeded())
        juce::Logger::writeToLog ("Could not save " + instance->properties->getFile().getFullPathName());

    delete std::exchange (instance, nullptr);
}

juce::File GlobalPropertiesFile::settingsFileLocation()
{
    // The framework's own default on Linux is a folder in HOME; settings belong in the
    // application-data folder, as on the other systems.
    const auto options = makeSettingsFileOptions();
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile (options.folderName)
               .getChildFile (options.applicationName + "." + options.filenameSuffix);
}

juce::PropertiesFile& getGlobalPropertiesFile()
{
    if (GlobalPropertiesFile::instance == nullptr)
        GlobalPropertiesFile::instance = new GlobalPropertiesFile();

    return GlobalPropertiesFile::instance->getProperties();
}

juce::PropertiesFile::Options makeSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Pelinor";
    options.filenameSuffix = "settings";
    options.folderName = "Pelinor";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = GlobalPropertiesFile::millisecondsBeforeSaving;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
