/*
 * Runs the GoogleTest suite against one plug-in binary, whose path is kept in a function-local
 * static that starts as the built bundle's library and can be replaced from the command line
 * before the tests run.
 */
#include "TestedPlugIn.h"

#include <gtest/gtest.h>

namespace
{
juce::String& pluginPath()
{
    static juce::String path = juce::File (PELINOR_VST3_BUNDLE).getChildFile ("Contents")
                                   .getChildFile (juce::String (PELINOR_VST3_ARCHITECTURE) + "-linux")
                                   .getChildFile ("Pelinor.so").getFullPathName();
    return path;
}
} // namespace

juce::String testedPlugIn()                       { return pluginPath(); }
void setTestedPlugIn (const juce::String& path)   { pluginPath() = path; }

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const juce::String option ("--plugin=");
    // A relative path is resolved against the current folder, and the last --plugin option wins.
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]).startsWith (option))
            setTestedPlugIn (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[i]).substring (option.length())).getFullPathName());

    return RUN_ALL_TESTS();
}
