#pragma once

#include "model/HostObject.h"

#include <juce_core/juce_core.h>

/** A source that an editor has opened or the host has announced, waiting for its analysis result
    or restored data. */
struct PendingAnalysis
{
    HostObject modification = nullptr;   // the host's audio modification, null for a file
    juce::String modificationId;         // its persistent identifier, empty for a file
    juce::String sourceKey;              // the key of the analysis result: identifier or file path
};
