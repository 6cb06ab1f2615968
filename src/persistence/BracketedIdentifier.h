#pragma once

#include <juce_core/juce_core.h>

/** Cleans a host's track name in place: drops a bracketed 36-character identifier (a textual
    UUID some hosts put in front of the name) and a leading tag in angle brackets. */
void extractBracketedIdentifier (juce::String& name);
