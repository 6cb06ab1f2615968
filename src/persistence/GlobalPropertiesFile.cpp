#include "GlobalPropertiesFile.h"

#include <cstring>

GlobalPropertiesFile* GlobalPropertiesFile::instance = nullptr;

namespace
{
    // What a settings file of this program can hold: a few dozen values, some of them small XML
    // blocks. Beyond these limits the framework's parser would run out of stack (deep nesting)
    // or take minutes (a million values, each looked up among all before it).
    constexpr juce::int64 largestFileBytes = juce::int64 (1) << 20;
    constexpr int deepestNesting = 32;
    constexpr int mostElements = 4096;
    constexpr int mostEntityReferences = 65536;

    /** Whether the text keeps the limits: one pass that counts elements, nesting depth and
        entity references, skipping quoted attribute values; declarations of entities or
        document types (never written here) fail. */
    bool keepsParserLimits (const juce::MemoryBlock& text)
    {
        const auto* c = static_cast<const char*> (text.getData());
        const auto n = text.getSize();
        int depth = 0, elements = 0, entities = 0;
        bool inTag = false, closing = false;
        char quote = 0;

        for (size_t i = 0; i < n; ++i)
        {
            const char ch = c[i];

            if (quote != 0)
            {
                if (ch == quote)
                    quote = 0;
                else if (ch == '&' && ++entities > mostEntityReferences)
                    return false;
                continue;
            }

            if (inTag)
            {
                if (ch == '"' || ch == '\'')
                    quote = ch;
                else if (ch == '>')
                {
                    const bool empty = i > 0 && c[i - 1] == '/';
                    if (closing || empty)
                        --depth;
                    inTag = false;
                }
                continue;
            }

            if (ch == '&' && ++entities > mostEntityReferences)
                return false;

            if (ch != '<' || i + 1 >= n)
                continue;

            const char next = c[i + 1];

            if (next == '!')
            {
                if (i + 8 < n && (std::memcmp (c + i, "<!ENTITY", 8) == 0 || std::memcmp (c + i, "<!DOCTYP", 8) == 0))
                    return false;
                continue;
            }

            if (next == '?')
                continue;

            inTag = true;
            closing = next == '/';

            if (! closing && (++depth > deepestNesting || ++elements > mostElements))
                return false;
        }

        return true;
    }

    /** The whole file when it is small enough and keeps the parser's limits. */
    bool isSafeToParse (const juce::File& file)
    {
        if (file.getSize() > largestFileBytes)
            return false;

        juce::MemoryBlock text;
        return file.loadFileAsData (text) && keepsParserLimits (text);
    }

    /** The automatic update check as the user set it, found in a file that may be damaged. */
    juce::String updateCheckIntervalIn (const juce::File& file)
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return {};

        juce::MemoryBlock head;
        in.readIntoMemoryBlock (head, static_cast<ssize_t> (largestFileBytes));
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (head.getData()), static_cast<int> (head.getSize()));
        const juce::String key ("name=\"UpdateCheckInterval\" val=\"");
        const auto at = text.indexOf (key);

        if (at < 0)
            return {};

        const auto value = text.substring (at + key.length()).upToFirstOccurrenceOf ("\"", false, false);
        return value.containsOnly ("-0123456789") && value.length() <= 10 ? value : juce::String();
    }

    // A file the framework could not read would be overwritten by the next save: move it aside.
    juce::File moveAsideWhenUnreadable (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        if (isSafeToParse (file))
        {
            const juce::PropertiesFile probe (file, makeSettingsFileOptions());

            if (probe.isValidFile())
                return {};
        }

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

    // Defaults take over from a damaged file, except that an automatic check the user turned
    // off stays off.
    if (damagedFileCopy != juce::File())
        if (const auto interval = updateCheckIntervalIn (damagedFileCopy); interval.isNotEmpty())
            properties->setValue ("UpdateCheckInterval", interval);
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
