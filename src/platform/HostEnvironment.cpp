/*
 * Answers questions about the host from an installed override if there is one, else from a new
 * detection on each call to current. The result is a copy, so it stays as it was when an override
 * comes or goes.
 */
#include "HostEnvironment.h"

const HostEnvironment* HostEnvironment::override = nullptr;

HostEnvironment HostEnvironment::current()
{
    if (override != nullptr)
        return *override;

    HostEnvironment detected { juce::PluginHostType().type, juce::PluginHostType::getPluginLoadedAs() };
    // The match ignores case and covers the whole host path, folders included.
    detected.luna = juce::PluginHostType::getHostPath().containsIgnoreCase ("LUNA");
    return detected;
}

bool HostEnvironment::isLogicOrGarageBand() const noexcept
{
    switch (hostType)
    {
        case HostType::AppleLogic:
        case HostType::AppleGarageBand:
            return true;
        default:
            return false;
    }
}

bool HostEnvironment::isSteinbergHost() const noexcept
{
    switch (hostType)
    {
        case HostType::SteinbergCubase4:
        case HostType::SteinbergCubase5:
        case HostType::SteinbergCubase5Bridged:
        case HostType::SteinbergCubase6:
        case HostType::SteinbergCubase7:
        case HostType::SteinbergCubase8:
        case HostType::SteinbergCubase8_5:
        case HostType::SteinbergCubase9:
        case HostType::SteinbergCubase9_5:
        case HostType::SteinbergCubase10:
        case HostType::SteinbergCubase10_5:
        case HostType::SteinbergCubaseGeneric:
        case HostType::SteinbergNuendo3:
        case HostType::SteinbergNuendo4:
        case HostType::SteinbergNuendo5:
        case HostType::SteinbergNuendoGeneric:
            return true;
        default:
            return false;
    }
}

// Remembers the override in force before the body replaces it, so the destructor can restore it.
// Nested scopes must therefore end in reverse order.
HostEnvironment::ScopedOverride::ScopedOverride (HostEnvironment environment)
    : installed (environment), previous (override)
{
    // Points into this object, which is why it cannot be copied.
    override = &installed;
}

HostEnvironment::ScopedOverride::~ScopedOverride()
{
    override = previous;
}
