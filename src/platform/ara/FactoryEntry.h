#pragma once

#include <cstdint>

/** What a plug-in binary exports for ARA hosts: one C function, looked up by name, that returns
    the factory's values as plain C data, so that a host built with another copy of the framework
    can read them. The host agrees on an API generation through the entry's function; 0 means the
    two sides have none in common. */
extern "C"
{
    struct AraFactoryEntry
    {
        int32_t structSize;
        int32_t lowestApiGeneration;
        int32_t highestApiGeneration;
        const char* factoryId;
        const char* plugInName;
        const char* manufacturerName;
        const char* informationUrl;
        const char* version;
        const char* documentArchiveId;
        int32_t compatibleDocumentArchiveIdsCount;
        const char* const* compatibleDocumentArchiveIds;
        int32_t analyzeableContentTypesCount;
        const int32_t* analyzeableContentTypes;
        int32_t supportedPlaybackTransformationFlags;
        int32_t supportsStoringAudioFileChunks;
        int32_t (*negotiateApiGeneration) (int32_t hostLowest, int32_t hostHighest);
    };

    using GetAraFactoryEntryFunction = const AraFactoryEntry* (*)();
}

namespace ara
{
    /** The exported function's name. */
    inline constexpr const char* factoryEntryName = "PelinorGetAraFactoryEntry";
}
