// The ARA factory as the plug-in binary exports it: the configuration's values copied once into
// plain C data that lives as long as the binary.

#include "platform/ara/FactoryEntry.h"
#include "plugin/ARAFactoryConfig.h"

#include <string>
#include <vector>

namespace
{
    // Owns the strings and arrays that entry points into. Those pointers refer to this object's
    // own members, so copying or moving an EntryData would leave the new entry pointing at the old
    // one's memory.
    struct EntryData
    {
        explicit EntryData (const ara::FactoryConfig& config)
            : factoryId (config.getFactoryId().toStdString()),
              plugInName (config.getPlugInName().toStdString()),
              manufacturerName (config.getManufacturerName().toStdString()),
              informationUrl (config.getInformationUrl().toStdString()),
              version (config.getVersion().toStdString()),
              documentArchiveId (config.getDocumentArchiveId().toStdString())
        {
            for (int32_t i = 0; i < config.getCompatibleDocumentArchiveIdsCount(); ++i)
                compatibleIds.push_back (config.getCompatibleDocumentArchiveId (i).toStdString());

            // A second loop, because push_back in the first can reallocate compatibleIds and move
            // its strings, which would invalidate c_str() pointers taken along the way.
            for (const auto& id : compatibleIds)
                compatibleIdPointers.push_back (id.c_str());

            for (int32_t i = 0; i < config.getAnalyzeableContentTypesCount(); ++i)
                contentTypes.push_back (static_cast<int32_t> (config.getAnalyzeableContentType (i)));

            // Filled last, once neither vector grows any more, since a reallocation would
            // invalidate data(). The values go in by position and have to follow the member order
            // of AraFactoryEntry.
            entry = { static_cast<int32_t> (sizeof (AraFactoryEntry)),
                      config.getLowestSupportedApiGeneration(), config.getHighestSupportedApiGeneration(),
                      factoryId.c_str(), plugInName.c_str(), manufacturerName.c_str(), informationUrl.c_str(),
                      version.c_str(), documentArchiveId.c_str(),
                      static_cast<int32_t> (compatibleIdPointers.size()), compatibleIdPointers.data(),
                      static_cast<int32_t> (contentTypes.size()), contentTypes.data(),
                      config.getSupportedPlaybackTransformationFlags(),
                      config.supportsStoringAudioFileChunks() ? 1 : 0,
                      &negotiate };
        }

        // Static, so that its address fits a plain function pointer with no object behind it. The
        // result 0 tells the caller that the negotiation gave no generation.
        static int32_t negotiate (int32_t hostLowest, int32_t hostHighest)
        {
            const auto& config = ARAFactoryConfig::factory().getConfig();
            return ara::Factory::negotiateApiGeneration (hostLowest, hostHighest, config.getLowestSupportedApiGeneration(),
                                                         config.getHighestSupportedApiGeneration())
                .value_or (0);
        }

        std::string factoryId, plugInName, manufacturerName, informationUrl, version, documentArchiveId;
        std::vector<std::string> compatibleIds;
        std::vector<const char*> compatibleIdPointers;
        std::vector<int32_t> contentTypes;
        AraFactoryEntry entry {};
    };
}

extern "C" __attribute__ ((visibility ("default"))) const AraFactoryEntry* PelinorGetAraFactoryEntry()
{
    // Built on the first call, with the language keeping two threads from doing so at once; later
    // calls return the same address.
    static const EntryData data (ARAFactoryConfig::factory().getConfig());
    return &data.entry;
}
