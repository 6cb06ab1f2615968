#pragma once

#include "plugin/ARAModelCallLock.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The ARA library's document controller with every host entry point run under ARAModelCallLock,
    so that the whole call, the library's own bookkeeping and our hooks alike, takes turns with the
    message thread. The entry points are the library's, unchanged; only the lock is added. */
class ARAModelThreadController : public ARA::PlugIn::DocumentController
{
public:
    using ARA::PlugIn::DocumentController::DocumentController;

    // Destruction
    void destroyDocumentController () noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::destroyDocumentController ();
    }

    // Update Management
    void beginEditing () noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::beginEditing ();
    }
    void endEditing () noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::endEditing ();
    }
    void notifyModelUpdates () noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::notifyModelUpdates ();
    }

    // Archiving
    bool restoreObjectsFromArchive (ARA::ARAArchiveReaderHostRef archiveReaderHostRef, const ARA::ARARestoreObjectsFilter* filter) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::restoreObjectsFromArchive (archiveReaderHostRef, filter);
    }
    bool storeObjectsToArchive (ARA::ARAArchiveWriterHostRef archiveWriterHostRef, const ARA::ARAStoreObjectsFilter* filter) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::storeObjectsToArchive (archiveWriterHostRef, filter);
    }
    bool storeAudioSourceToAudioFileChunk (ARA::ARAArchiveWriterHostRef archiveWriterHostRef, ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAPersistentID* documentArchiveID, bool* openAutomatically) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::storeAudioSourceToAudioFileChunk (archiveWriterHostRef, audioSourceRef, documentArchiveID, openAutomatically);
    }

    // Document Management
    void updateDocumentProperties (ARA::PlugIn::PropertiesPtr<ARA::ARADocumentProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::updateDocumentProperties (properties);
    }

    // Musical Context Management
    ARA::ARAMusicalContextRef createMusicalContext (ARA::ARAMusicalContextHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAMusicalContextProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::createMusicalContext (hostRef, properties);
    }
    void updateMusicalContextProperties (ARA::ARAMusicalContextRef musicalContextRef, ARA::PlugIn::PropertiesPtr<ARA::ARAMusicalContextProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::updateMusicalContextProperties (musicalContextRef, properties);
    }
    void updateMusicalContextContent (ARA::ARAMusicalContextRef musicalContextRef, const ARA::ARAContentTimeRange* range, ARA::ContentUpdateScopes flags) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::updateMusicalContextContent (musicalContextRef, range, flags);
    }
    void destroyMusicalContext (ARA::ARAMusicalContextRef musicalContextRef) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::destroyMusicalContext (musicalContextRef);
    }

    // Region Sequence Management
    ARA::ARARegionSequenceRef createRegionSequence (ARA::ARARegionSequenceHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARARegionSequenceProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::createRegionSequence (hostRef, properties);
    }
    void updateRegionSequenceProperties (ARA::ARARegionSequenceRef regionSequence, ARA::PlugIn::PropertiesPtr<ARA::ARARegionSequenceProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::updateRegionSequenceProperties (regionSequence, properties);
    }
    void destroyRegionSequence (ARA::ARARegionSequenceRef regionSequence) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::destroyRegionSequence (regionSequence);
    }

    // Audio Source Management
    ARA::ARAAudioSourceRef createAudioSource (ARA::ARAAudioSourceHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioSourceProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::createAudioSource (hostRef, properties);
    }
    void updateAudioSourceProperties (ARA::ARAAudioSourceRef audioSourceRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioSourceProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::updateAudioSourceProperties (audioSourceRef, properties);
    }
    void updateAudioSourceContent (ARA::ARAAudioSourceRef audioSourceRef, const ARA::ARAContentTimeRange* range, ARA::ContentUpdateScopes flags) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::updateAudioSourceContent (audioSourceRef, range, flags);
    }
    void enableAudioSourceSamplesAccess (ARA::ARAAudioSourceRef audioSourceRef, bool enable) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::enableAudioSourceSamplesAccess (audioSourceRef, enable);
    }
    void deactivateAudioSourceForUndoHistory (ARA::ARAAudioSourceRef audioSourceRef, bool deactivate) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::deactivateAudioSourceForUndoHistory (audioSourceRef, deactivate);
    }
    void destroyAudioSource (ARA::ARAAudioSourceRef audioSourceRef) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::destroyAudioSource (audioSourceRef);
    }

    // Audio Modification Management
    ARA::ARAAudioModificationRef createAudioModification (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAAudioModificationHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioModificationProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::createAudioModification (audioSourceRef, hostRef, properties);
    }
    ARA::ARAAudioModificationRef cloneAudioModification (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAAudioModificationHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioModificationProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::cloneAudioModification (audioModificationRef, hostRef, properties);
    }
    void updateAudioModificationProperties (ARA::ARAAudioModificationRef audioModificationRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioModificationProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::updateAudioModificationProperties (audioModificationRef, properties);
    }
    bool isAudioModificationPreservingAudioSourceSignal (ARA::ARAAudioModificationRef audioModificationRef) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::isAudioModificationPreservingAudioSourceSignal (audioModificationRef);
    }
    void deactivateAudioModificationForUndoHistory (ARA::ARAAudioModificationRef audioModificationRef, bool deactivate) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::deactivateAudioModificationForUndoHistory (audioModificationRef, deactivate);
    }
    void destroyAudioModification (ARA::ARAAudioModificationRef audioModificationRef) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::destroyAudioModification (audioModificationRef);
    }

    // Playback Region Management
    ARA::ARAPlaybackRegionRef createPlaybackRegion (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAPlaybackRegionHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAPlaybackRegionProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::createPlaybackRegion (audioModificationRef, hostRef, properties);
    }
    void updatePlaybackRegionProperties (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::PlugIn::PropertiesPtr<ARA::ARAPlaybackRegionProperties> properties) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::updatePlaybackRegionProperties (playbackRegionRef, properties);
    }
    void getPlaybackRegionHeadAndTailTime (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::ARATimeDuration* headTime, ARA::ARATimeDuration* tailTime) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::getPlaybackRegionHeadAndTailTime (playbackRegionRef, headTime, tailTime);
    }
    void destroyPlaybackRegion (ARA::ARAPlaybackRegionRef playbackRegionRef) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::destroyPlaybackRegion (playbackRegionRef);
    }

    // Content Reader Management
    bool isAudioSourceContentAvailable (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAContentType type) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::isAudioSourceContentAvailable (audioSourceRef, type);
    }
    ARA::ARAContentGrade getAudioSourceContentGrade (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAContentType type) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::getAudioSourceContentGrade (audioSourceRef, type);
    }
    ARA::ARAContentReaderRef createAudioSourceContentReader (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAContentType type, const ARA::ARAContentTimeRange* range) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::createAudioSourceContentReader (audioSourceRef, type, range);
    }

    bool isAudioModificationContentAvailable (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAContentType type) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::isAudioModificationContentAvailable (audioModificationRef, type);
    }
    ARA::ARAContentGrade getAudioModificationContentGrade (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAContentType type) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::getAudioModificationContentGrade (audioModificationRef, type);
    }
    ARA::ARAContentReaderRef createAudioModificationContentReader (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAContentType type, const ARA::ARAContentTimeRange* range) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::createAudioModificationContentReader (audioModificationRef, type, range);
    }

    bool isPlaybackRegionContentAvailable (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::ARAContentType type) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::isPlaybackRegionContentAvailable (playbackRegionRef, type);
    }
    ARA::ARAContentGrade getPlaybackRegionContentGrade (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::ARAContentType type) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::getPlaybackRegionContentGrade (playbackRegionRef, type);
    }
    ARA::ARAContentReaderRef createPlaybackRegionContentReader (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::ARAContentType type, const ARA::ARAContentTimeRange* range) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::createPlaybackRegionContentReader (playbackRegionRef, type, range);
    }

    ARA::ARAInt32 getContentReaderEventCount (ARA::ARAContentReaderRef contentReaderRef) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::getContentReaderEventCount (contentReaderRef);
    }
    const void* getContentReaderDataForEvent (ARA::ARAContentReaderRef contentReaderRef, ARA::ARAInt32 eventIndex) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::getContentReaderDataForEvent (contentReaderRef, eventIndex);
    }
    void destroyContentReader (ARA::ARAContentReaderRef contentReaderRef) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::destroyContentReader (contentReaderRef);
    }

    // Controlling Analysis
    bool isAudioSourceContentAnalysisIncomplete (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAContentType contentType) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::isAudioSourceContentAnalysisIncomplete (audioSourceRef, contentType);
    }
    void requestAudioSourceContentAnalysis (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARASize contentTypesCount, const ARA::ARAContentType contentTypes[]) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::requestAudioSourceContentAnalysis (audioSourceRef, contentTypesCount, contentTypes);
    }

    ARA::ARAInt32 getProcessingAlgorithmsCount () noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::getProcessingAlgorithmsCount ();
    }
    const ARA::ARAProcessingAlgorithmProperties* getProcessingAlgorithmProperties (ARA::ARAInt32 algorithmIndex) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::getProcessingAlgorithmProperties (algorithmIndex);
    }
    ARA::ARAInt32 getProcessingAlgorithmForAudioSource (ARA::ARAAudioSourceRef audioSourceRef) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::getProcessingAlgorithmForAudioSource (audioSourceRef);
    }
    void requestProcessingAlgorithmForAudioSource (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAInt32 algorithmIndex) noexcept override
    {
        const ARAModelCallLock lock;
        DocumentController::requestProcessingAlgorithmForAudioSource (audioSourceRef, algorithmIndex);
    }

    // License Management
    bool isLicensedForCapabilities (bool runModalActivationDialogIfNeeded, ARA::ARASize contentTypesCount, const ARA::ARAContentType contentTypes[], ARA::ARAPlaybackTransformationFlags transformationFlags) noexcept override
    {
        const ARAModelCallLock lock;
        return DocumentController::isLicensedForCapabilities (runModalActivationDialogIfNeeded, contentTypesCount, contentTypes, transformationFlags);
    }
};
