#pragma once

#include <juce_core/juce_core.h>

/** The plug-in binary the outside clients load: the built bundle's library, unless the program was
    started with --plugin=PATH (to check the harness against another ARA plug-in, such as the SDK's
    own test plug-in). */
juce::String testedPlugIn();
void setTestedPlugIn (const juce::String& path);
