#pragma once

#include "plugin/ProductAddresses.h"

#include "platform/ara/Factory.h"

/** What the plug-in's ARA factory tells hosts: API generations 3 to 5, its identifiers, the one
    document archive format it writes and reads, notes as its only analysable content, and time
    stretching as its only playback transformation. One constant object per process. */
class ARAFactoryConfig : public ara::FactoryConfig
{
public:
    static const ARAFactoryConfig& instance();

    /** The factory hosts reach (the VST3 class "ARA Main Factory Class" offers it). */
    static ara::Factory& factory();

    ara::ApiGeneration getLowestSupportedApiGeneration() const override  { return lowestApiGeneration; }
    ara::ApiGeneration getHighestSupportedApiGeneration() const override { return highestApiGeneration; }
    std::unique_ptr<ara::DocumentControllerBase> createDocumentController (const ara::HostInstance& host) const override;
    juce::String getFactoryId() const override            { return factoryId; }
    juce::String getPlugInName() const override           { return plugInName; }
    juce::String getManufacturerName() const override     { return plugInName; }
    juce::String getInformationUrl() const override       { return informationUrl; }
    juce::String getVersion() const override              { return version; }
    juce::String getDocumentArchiveId() const override    { return documentArchiveId; }
    int32_t getCompatibleDocumentArchiveIdsCount() const override { return 1; }
    juce::String getCompatibleDocumentArchiveId (int32_t index) const override
    {
        return index == 0 ? juce::String (documentArchiveId) : juce::String();
    }
    int32_t getAnalyzeableContentTypesCount() const override { return 1; }
    ara::ContentType getAnalyzeableContentType (int32_t) const override { return ara::ContentType::notes; }
    ara::PlaybackTransformationFlags getSupportedPlaybackTransformationFlags() const override
    {
        return ara::PlaybackTransformation::timestretch;
    }
    bool supportsStoringAudioFileChunks() const override  { return false; }

    static constexpr ara::ApiGeneration lowestApiGeneration = 3;    // the first ARA 2.0 generation
    static constexpr ara::ApiGeneration highestApiGeneration = 5;
    static constexpr const char* factoryId = "com.pelinor.pelinor.arafactory";
    static constexpr const char* plugInName = "Pelinor";
    static constexpr const char* version = "1.0.16";
    static constexpr const char* documentArchiveId = "com.pelinor.pelinor.aradocumentarchive.version1";
    static constexpr const char* informationUrl = PELINOR_WEB_SITE_ADDRESS;
};
