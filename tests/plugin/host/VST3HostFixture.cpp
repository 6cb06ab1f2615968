/*
 * Finds the plug-in in the built bundle, creates instances of it and reads or empties the event
 * log whose path comes from the environment. Creating an instance scans the bundle first, so one
 * call involves both a scan and an instantiation.
 */
#include "VST3HostFixture.h"

juce::File VST3HostFixture::bundle()
{
    return juce::File (PELINOR_VST3_BUNDLE);
}

juce::OwnedArray<juce::PluginDescription> VST3HostFixture::findTypes()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle().getFullPathName());
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> VST3HostFixture::createInstance (double sampleRate, int blockSize)
{
    auto types = findTypes();

    if (types.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << bundle().getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::String error;
    // Takes the first description found; on failure the format fills in the error text and returns
    // null.
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "could not instantiate: " << error;

    // ADD_FAILURE does not stop the test, so callers must check for null before using the result.
    return instance;
}

juce::File VST3HostFixture::eventLogFile()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("PELINOR_SHARED_OBJECTS_LOG", {}));
}

juce::StringArray VST3HostFixture::readEventLog()
{
    juce::StringArray lines;
    lines.addLines (eventLogFile().loadFileAsString());
    // Blank lines would otherwise count as events when tests compare line counts.
    lines.removeEmptyStrings();
    return lines;
}

void VST3HostFixture::clearEventLog()
{
    eventLogFile().replaceWithText ({});
}
