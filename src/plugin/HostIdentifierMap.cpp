/*
 * Hands out one heap-allocated token per host track identifier; nothing here erases one, so its
 * address stays valid as the map grows.
 */
#include "HostIdentifierMap.h"

#include <map>
#include <memory>

namespace
{
    std::map<juce::String, std::unique_ptr<ProjectIdentifier>> hostIdentifierMap;
}

const ProjectIdentifier* HostIdentifierMap::ownerKeyFor (const juce::String& hostTrackIdentifier)
{
    if (hostTrackIdentifier.isEmpty())
        return nullptr;

    // A new identifier gets a null entry, filled below through this reference.
    auto& token = hostIdentifierMap[hostTrackIdentifier];

    if (token == nullptr)
        token = std::make_unique<ProjectIdentifier>();

    return token.get();
}

size_t HostIdentifierMap::size() noexcept
{
    return hostIdentifierMap.size();
}
