/*
 * Tells which host the plug-in runs in, asking JUCE on each call unless a ScopedOverride supplies
 * the answer.
 */
#include "HostEnvironment.h"

const HostEnvironment* HostEnvironment::override = nullptr;

HostEnvironment HostEnvironment::current()
{
    if (override != nullptr)
        return *override;

    HostEnvironment detected { juce::PluginHostType().type, juce::PluginHostType::getPluginLoadedAs() };
    detected.luna = juce::PluginHostType::getHostPath().containsIgnoreCase ("LUNA");
    return detected;
}

bool HostEnvironment::isLogicOrGarageBand() const noexcept
{
    return hostType == HostType::AppleLogic || hostType == HostType::AppleGarageBand;
}

HostEnvironment::ScopedOverride::ScopedOverride (HostEnvironment environment)
    : installed (environment), previous (HostEnvironment::override)
{
    // Points into this object, so nested overrides must end in reverse order: each destructor puts
    // back the pointer it found.
    HostEnvironment::override = &installed;
}

HostEnvironment::ScopedOverride::~ScopedOverride()
{
    HostEnvironment::override = previous;
}
