#pragma once

#include "model/ProjectIdentifier.h"

#include <juce_core/juce_core.h>

/** The owner tokens of host track identifiers: all plug-in instances that report the same
    identifier share one token's address as their owner key. A token is made on first use and
    kept until the module unloads, so an identifier keeps its key for the whole run. An empty
    identifier has no token: those instances share the null key. Message thread. */
class HostIdentifierMap
{
public:
    static const ProjectIdentifier* ownerKeyFor (const juce::String& hostTrackIdentifier);

    static size_t size() noexcept;
};
