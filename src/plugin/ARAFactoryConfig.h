#pragma once

#include "platform/ProductAddresses.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** What the plug-in's ARA factory tells hosts: API generations 2.0 draft to 2.x, its identifiers,
    the one document archive format it writes and reads, notes as its only analysable content, and
    time stretching as its only playback transformation. The factory itself is the ARA library's
    plug-in entry over this configuration and ARADocumentController; the VST3 wrapper offers it as
    "ARA Main Factory Class" and the AAX description as a pointer property. */
class ARAFactoryConfig : public ARA::PlugIn::FactoryConfig
{
public:
    /** The process's ARA factory (the one createARAFactory() returns). */
    static const ARA::ARAFactory* factory();

    ARA::ARAAPIGeneration getLowestSupportedApiGeneration() const noexcept override  { return lowestApiGeneration; }
    ARA::ARAAPIGeneration getHighestSupportedApiGeneration() const noexcept override { return highestApiGeneration; }
    ARA::PlugIn::DocumentController* createDocumentController (const ARA::PlugIn::PlugInEntry* entry,
                                                               const ARA::ARADocumentControllerHostInstance* instance) const noexcept override;
    const char* getFactoryID() const noexcept override           { return factoryId; }
    const char* getPlugInName() const noexcept override          { return plugInName; }
    const char* getManufacturerName() const noexcept override    { return plugInName; }
    const char* getInformationURL() const noexcept override      { return informationUrl; }
    const char* getVersion() const noexcept override             { return version; }
    const char* getDocumentArchiveID() const noexcept override   { return documentArchiveId; }
    ARA::ARASize getCompatibleDocumentArchiveIDsCount() const noexcept override { return 1; }
    const ARA::ARAPersistentID* getCompatibleDocumentArchiveIDs() const noexcept override;
    ARA::ARASize getAnalyzeableContentTypesCount() const noexcept override      { return 1; }
    const ARA::ARAContentType* getAnalyzeableContentTypes() const noexcept override;
    ARA::ARAPlaybackTransformationFlags getSupportedPlaybackTransformationFlags() const noexcept override
    {
        return ARA::kARAPlaybackTransformationTimestretch;
    }
    bool supportsStoringAudioFileChunks() const noexcept override { return false; }

    static constexpr ARA::ARAAPIGeneration lowestApiGeneration = ARA::kARAAPIGeneration_2_0_Draft;
    static constexpr ARA::ARAAPIGeneration highestApiGeneration = ARA::kARAAPIGeneration_2_X_Draft;
    static constexpr const char* factoryId = "com.pelinor.pelinor.arafactory";
    static constexpr const char* plugInName = "Pelinor";
    static constexpr const char* version = "1.0.16";
    static constexpr const char* documentArchiveId = "com.pelinor.pelinor.aradocumentarchive.version1";
    static constexpr const char* informationUrl = PELINOR_WEB_SITE_ADDRESS;
};
