#pragma once

#include <juce_core/juce_core.h>

/** The standalone program's command line: one file path, perhaps in quotes. */
class CommandLine
{
public:
    /** The path the parameters name, or empty when they name nothing. A relative path is taken
        from the given folder (the start's working folder), so that it still names the same file
        when another instance opens it. */
    static juce::String documentPath (const juce::String& parameters,
                                      const juce::File& workingFolder = juce::File::getCurrentWorkingDirectory());

    static constexpr const char* ignoredParameters = "-NSDocumentRevisionsDebugMode YES";
};
