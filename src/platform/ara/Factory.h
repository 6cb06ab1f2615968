#pragma once

#include "platform/ara/DocumentControllerBase.h"

#include <optional>
#include <vector>

namespace ara
{
    /** What a plug-in tells the host through its factory; one constant object per plug-in. */
    class FactoryConfig
    {
    public:
        virtual ~FactoryConfig() = default;

        virtual ApiGeneration getLowestSupportedApiGeneration() const = 0;
        virtual ApiGeneration getHighestSupportedApiGeneration() const = 0;
        virtual std::unique_ptr<DocumentControllerBase> createDocumentController (const HostInstance& host) const = 0;
        virtual void destroyDocumentController (std::unique_ptr<DocumentControllerBase>) const {}
        virtual juce::String getFactoryId() const = 0;
        virtual juce::String getPlugInName() const = 0;
        virtual juce::String getManufacturerName() const = 0;
        virtual juce::String getInformationUrl() const = 0;
        virtual juce::String getVersion() const = 0;
        virtual juce::String getDocumentArchiveId() const = 0;
        virtual int32_t getCompatibleDocumentArchiveIdsCount() const = 0;
        virtual juce::String getCompatibleDocumentArchiveId (int32_t index) const = 0;
        virtual int32_t getAnalyzeableContentTypesCount() const = 0;
        virtual ContentType getAnalyzeableContentType (int32_t index) const = 0;
        virtual PlaybackTransformationFlags getSupportedPlaybackTransformationFlags() const = 0;
        virtual bool supportsStoringAudioFileChunks() const = 0;
    };

    /** The plug-in's entry for ARA hosts: the host first agrees on an API generation, then creates
        and destroys document controllers. Message thread. */
    class Factory
    {
    public:
        explicit Factory (const FactoryConfig& c) : config (c) {}
        ~Factory();

        const FactoryConfig& getConfig() const noexcept { return config; }

        /** The highest generation both sides speak, or none when the ranges do not meet. */
        static std::optional<ApiGeneration> negotiateApiGeneration (ApiGeneration hostLowest, ApiGeneration hostHighest,
                                                                    ApiGeneration plugInLowest, ApiGeneration plugInHighest);

        /** Agrees on a generation with the host; false (and nothing chosen) when there is none. */
        bool initialise (ApiGeneration hostLowest, ApiGeneration hostHighest);
        void uninitialise();
        std::optional<ApiGeneration> getApiGeneration() const noexcept { return generation; }

        /** Null until a generation was agreed. The factory keeps the controller until destroyed. */
        DocumentControllerBase* createDocumentController (const HostInstance& host);

        /** Tears the controller down through its hooks and deletes it; false for one that is not ours. */
        bool destroyDocumentController (DocumentControllerBase* controller);

        size_t liveControllerCount() const noexcept { return controllers.size(); }

        /** Whether an archive written under the id can be restored. */
        bool isCompatibleDocumentArchiveId (const juce::String& archiveId) const;

        std::vector<ContentType> analyzeableContentTypes() const;

    private:
        const FactoryConfig& config;
        std::optional<ApiGeneration> generation;
        std::vector<std::unique_ptr<DocumentControllerBase>> controllers;

        JUCE_DECLARE_NON_COPYABLE (Factory)
    };
}
