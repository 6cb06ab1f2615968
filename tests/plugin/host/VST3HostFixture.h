#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

/** Loads the built bundle through the framework's VST3 hosting. The program's main sets HOME to a
    temporary folder (the plug-in's settings go there) and names the shared-objects event log file
    before the first load. */
class VST3HostFixture : public ::testing::Test
{
protected:
    static juce::File bundle();

    /** The descriptions the VST3 format finds in the bundle. */
    static juce::OwnedArray<juce::PluginDescription> findTypes();

    /** A new instance, prepared by the format at the given rate and block size; fails the test
        (null) when the host cannot create one. */
    static std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 44100.0, int blockSize = 512);

    /** The plug-in's shared-objects events since the last clear, one per line. */
    static juce::StringArray readEventLog();
    static void clearEventLog();

    static juce::File eventLogFile();
};
