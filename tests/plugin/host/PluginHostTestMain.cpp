#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

// The plug-in runs inside this process: its settings go to a temporary HOME, and its
// shared-objects events to a log file there, before the bundle is loaded for the first time.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    setenv ("PELINOR_SHARED_OBJECTS_LOG", home.getFile().getChildFile ("shared-objects.log").getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();
    home.getFile().deleteRecursively();
    return result;
}
