#include "CommandLine.h"

juce::String CommandLine::documentPath (const juce::String& parameters, const juce::File& workingFolder)
{
    if (parameters.replace (ignoredParameters, {}).trim().isEmpty())
        return {};

    // The parameters as received, not the copy: a leading quote goes, with a trailing one.
    auto path = parameters;

    if (path.startsWithChar ('"') || path.startsWithChar ('\''))
    {
        path = path.substring (1);

        if (path.endsWithChar ('"') || path.endsWithChar ('\''))
            path = path.dropLastCharacters (1);
    }

    if (path.isEmpty())
        return {};

    return juce::File::isAbsolutePath (path) ? path : workingFolder.getChildFile (path).getFullPathName();
}
