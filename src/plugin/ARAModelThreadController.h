/*
 * Puts a lock in front of the ARA library's document controller. Each override wraps its base call
 * in a lambda and hands it to withModelCallLock, which takes the lock, runs the lambda at once on
 * the calling thread and lets go when the result is made. The lambda names DocumentController
 * explicitly, because a plain call would dispatch to the override again and recurse without end.
 * The lock belongs to the helper's stack frame and not to the controller, so it can still be
 * released if destroyDocumentController() deletes the object.
 */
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
        { return withModelCallLock ([&] { return DocumentController::destroyDocumentController (); }); }

    // Update Management
    void beginEditing () noexcept override
        { return withModelCallLock ([&] { return DocumentController::beginEditing (); }); }
    // The lock is taken per call and not kept from beginEditing() to endEditing(), so message
    // thread work can run between the two and meet a model whose edits are not finished.
    void endEditing () noexcept override
        { return withModelCallLock ([&] { return DocumentController::endEditing (); }); }
    // Pending changes are reported to the host from inside this call, so the host's callbacks run
    // with the lock held. If one of them enters the controller again on the same thread,
    // ARAModelCallLock finds the lock already there and takes no second one.
    void notifyModelUpdates () noexcept override
        { return withModelCallLock ([&] { return DocumentController::notifyModelUpdates (); }); }

    // Archiving
    bool restoreObjectsFromArchive (ARA::ARAArchiveReaderHostRef archiveReaderHostRef, const ARA::ARARestoreObjectsFilter* filter) noexcept override
        { return withModelCallLock ([&] { return DocumentController::restoreObjectsFromArchive (archiveReaderHostRef, filter); }); }
    // Held for the whole store, so no message thread work can change the model between the first
    // object written and the last. In return the message thread waits for as long as the host's
    // writer takes.
    bool storeObjectsToArchive (ARA::ARAArchiveWriterHostRef archiveWriterHostRef, const ARA::ARAStoreObjectsFilter* filter) noexcept override
        { return withModelCallLock ([&] { return DocumentController::storeObjectsToArchive (archiveWriterHostRef, filter); }); }
    // ARAFactoryConfig reports supportsStoringAudioFileChunks() as false, so hosts are told that
    // this kind of storing is not offered. The override keeps to the rule that a host call takes
    // the lock, whatever its answer.
    bool storeAudioSourceToAudioFileChunk (ARA::ARAArchiveWriterHostRef archiveWriterHostRef, ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAPersistentID* documentArchiveID, bool* openAutomatically) noexcept override
        { return withModelCallLock ([&] { return DocumentController::storeAudioSourceToAudioFileChunk (archiveWriterHostRef, audioSourceRef, documentArchiveID, openAutomatically); }); }

    // Document Management
    void updateDocumentProperties (ARA::PlugIn::PropertiesPtr<ARA::ARADocumentProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::updateDocumentProperties (properties); }); }

    // Musical Context Management
    ARA::ARAMusicalContextRef createMusicalContext (ARA::ARAMusicalContextHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAMusicalContextProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::createMusicalContext (hostRef, properties); }); }
    // The lambda captures properties, a parameter of this function, by reference. That works
    // because the lambda has finished before the function returns; one kept for later would refer
    // to a dead parameter.
    void updateMusicalContextProperties (ARA::ARAMusicalContextRef musicalContextRef, ARA::PlugIn::PropertiesPtr<ARA::ARAMusicalContextProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::updateMusicalContextProperties (musicalContextRef, properties); }); }
    // A null range stands for the whole content in ARA and is passed on as it is, so code that
    // handles the update has to test the pointer before reading it.
    void updateMusicalContextContent (ARA::ARAMusicalContextRef musicalContextRef, const ARA::ARAContentTimeRange* range, ARA::ContentUpdateScopes flags) noexcept override
        { return withModelCallLock ([&] { return DocumentController::updateMusicalContextContent (musicalContextRef, range, flags); }); }
    // After this the reference is dead. The lock keeps the object from going while a message
    // thread callback is halfway through using it, but a pointer kept from one callback to the
    // next has to be dropped by whoever keeps it.
    void destroyMusicalContext (ARA::ARAMusicalContextRef musicalContextRef) noexcept override
        { return withModelCallLock ([&] { return DocumentController::destroyMusicalContext (musicalContextRef); }); }

    // Region Sequence Management
    ARA::ARARegionSequenceRef createRegionSequence (ARA::ARARegionSequenceHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARARegionSequenceProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::createRegionSequence (hostRef, properties); }); }
    void updateRegionSequenceProperties (ARA::ARARegionSequenceRef regionSequence, ARA::PlugIn::PropertiesPtr<ARA::ARARegionSequenceProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::updateRegionSequenceProperties (regionSequence, properties); }); }
    void destroyRegionSequence (ARA::ARARegionSequenceRef regionSequence) noexcept override
        { return withModelCallLock ([&] { return DocumentController::destroyRegionSequence (regionSequence); }); }

    // Audio Source Management
    ARA::ARAAudioSourceRef createAudioSource (ARA::ARAAudioSourceHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioSourceProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::createAudioSource (hostRef, properties); }); }
    void updateAudioSourceProperties (ARA::ARAAudioSourceRef audioSourceRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioSourceProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::updateAudioSourceProperties (audioSourceRef, properties); }); }
    void updateAudioSourceContent (ARA::ARAAudioSourceRef audioSourceRef, const ARA::ARAContentTimeRange* range, ARA::ContentUpdateScopes flags) noexcept override
        { return withModelCallLock ([&] { return DocumentController::updateAudioSourceContent (audioSourceRef, range, flags); }); }
    // The message thread waits while this runs. A hook reached from here must not wait for a
    // worker that itself needs the message thread or the lock, for neither could go on.
    void enableAudioSourceSamplesAccess (ARA::ARAAudioSourceRef audioSourceRef, bool enable) noexcept override
        { return withModelCallLock ([&] { return DocumentController::enableAudioSourceSamplesAccess (audioSourceRef, enable); }); }
    // Deactivation is not destruction: the object and its reference stay valid, and the host can
    // pass false later to bring the source back when the user undoes a deletion.
    void deactivateAudioSourceForUndoHistory (ARA::ARAAudioSourceRef audioSourceRef, bool deactivate) noexcept override
        { return withModelCallLock ([&] { return DocumentController::deactivateAudioSourceForUndoHistory (audioSourceRef, deactivate); }); }
    // ARA hosts destroy from the leaves up: playback regions, then modifications, then the audio
    // source. These are separate calls with separate turns at the lock, so the message thread can
    // see a source that has already lost its modifications.
    void destroyAudioSource (ARA::ARAAudioSourceRef audioSourceRef) noexcept override
        { return withModelCallLock ([&] { return DocumentController::destroyAudioSource (audioSourceRef); }); }

    // Audio Modification Management
    ARA::ARAAudioModificationRef createAudioModification (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAAudioModificationHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioModificationProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::createAudioModification (audioSourceRef, hostRef, properties); }); }
    // Reading the original and making the copy fall under one lock, so a message thread edit of
    // the original comes wholly before or wholly after the clone.
    ARA::ARAAudioModificationRef cloneAudioModification (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAAudioModificationHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioModificationProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::cloneAudioModification (audioModificationRef, hostRef, properties); }); }
    void updateAudioModificationProperties (ARA::ARAAudioModificationRef audioModificationRef, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioModificationProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::updateAudioModificationProperties (audioModificationRef, properties); }); }
    // Queries take the lock as well: the message thread may be changing the modification, and an
    // unlocked read could see half of an edit.
    bool isAudioModificationPreservingAudioSourceSignal (ARA::ARAAudioModificationRef audioModificationRef) noexcept override
        { return withModelCallLock ([&] { return DocumentController::isAudioModificationPreservingAudioSourceSignal (audioModificationRef); }); }
    void deactivateAudioModificationForUndoHistory (ARA::ARAAudioModificationRef audioModificationRef, bool deactivate) noexcept override
        { return withModelCallLock ([&] { return DocumentController::deactivateAudioModificationForUndoHistory (audioModificationRef, deactivate); }); }
    void destroyAudioModification (ARA::ARAAudioModificationRef audioModificationRef) noexcept override
        { return withModelCallLock ([&] { return DocumentController::destroyAudioModification (audioModificationRef); }); }

    // Playback Region Management
    ARA::ARAPlaybackRegionRef createPlaybackRegion (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAPlaybackRegionHostRef hostRef, ARA::PlugIn::PropertiesPtr<ARA::ARAPlaybackRegionProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::createPlaybackRegion (audioModificationRef, hostRef, properties); }); }
    void updatePlaybackRegionProperties (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::PlugIn::PropertiesPtr<ARA::ARAPlaybackRegionProperties> properties) noexcept override
        { return withModelCallLock ([&] { return DocumentController::updatePlaybackRegionProperties (playbackRegionRef, properties); }); }
    // Head and tail come back through two pointers. One lock covers both, so they describe the
    // same state of the region; two separate calls could straddle an edit.
    void getPlaybackRegionHeadAndTailTime (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::ARATimeDuration* headTime, ARA::ARATimeDuration* tailTime) noexcept override
        { return withModelCallLock ([&] { return DocumentController::getPlaybackRegionHeadAndTailTime (playbackRegionRef, headTime, tailTime); }); }
    void destroyPlaybackRegion (ARA::ARAPlaybackRegionRef playbackRegionRef) noexcept override
        { return withModelCallLock ([&] { return DocumentController::destroyPlaybackRegion (playbackRegionRef); }); }

    // Content Reader Management
    bool isAudioSourceContentAvailable (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAContentType type) noexcept override
        { return withModelCallLock ([&] { return DocumentController::isAudioSourceContentAvailable (audioSourceRef, type); }); }
    // Availability, grade and reader creation are three calls with three turns at the lock. What
    // the first one answered can have changed by the time the third runs, so creating a reader
    // cannot rely on an earlier yes.
    ARA::ARAContentGrade getAudioSourceContentGrade (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAContentType type) noexcept override
        { return withModelCallLock ([&] { return DocumentController::getAudioSourceContentGrade (audioSourceRef, type); }); }
    // The lock ends when the reader is returned, not when the host is done with it. The reader
    // lives on across unlocked gaps until destroyContentReader(), and the model can change in
    // those gaps.
    ARA::ARAContentReaderRef createAudioSourceContentReader (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAContentType type, const ARA::ARAContentTimeRange* range) noexcept override
        { return withModelCallLock ([&] { return DocumentController::createAudioSourceContentReader (audioSourceRef, type, range); }); }

    bool isAudioModificationContentAvailable (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAContentType type) noexcept override
        { return withModelCallLock ([&] { return DocumentController::isAudioModificationContentAvailable (audioModificationRef, type); }); }
    ARA::ARAContentGrade getAudioModificationContentGrade (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAContentType type) noexcept override
        { return withModelCallLock ([&] { return DocumentController::getAudioModificationContentGrade (audioModificationRef, type); }); }
    ARA::ARAContentReaderRef createAudioModificationContentReader (ARA::ARAAudioModificationRef audioModificationRef, ARA::ARAContentType type, const ARA::ARAContentTimeRange* range) noexcept override
        { return withModelCallLock ([&] { return DocumentController::createAudioModificationContentReader (audioModificationRef, type, range); }); }

    bool isPlaybackRegionContentAvailable (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::ARAContentType type) noexcept override
        { return withModelCallLock ([&] { return DocumentController::isPlaybackRegionContentAvailable (playbackRegionRef, type); }); }
    ARA::ARAContentGrade getPlaybackRegionContentGrade (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::ARAContentType type) noexcept override
        { return withModelCallLock ([&] { return DocumentController::getPlaybackRegionContentGrade (playbackRegionRef, type); }); }
    ARA::ARAContentReaderRef createPlaybackRegionContentReader (ARA::ARAPlaybackRegionRef playbackRegionRef, ARA::ARAContentType type, const ARA::ARAContentTimeRange* range) noexcept override
        { return withModelCallLock ([&] { return DocumentController::createPlaybackRegionContentReader (playbackRegionRef, type, range); }); }

    // Reading takes one turn per call: for 3 events a host makes one count call, three data calls
    // and one destroy call, so 5 turns after the reader was made.
    ARA::ARAInt32 getContentReaderEventCount (ARA::ARAContentReaderRef contentReaderRef) noexcept override
        { return withModelCallLock ([&] { return DocumentController::getContentReaderEventCount (contentReaderRef); }); }
    // The host reads through the returned pointer after the lock is released. The lock covers
    // finding the event, not the host's use of it, so the memory has to stay valid until the host
    // asks this reader for another event or destroys it.
    const void* getContentReaderDataForEvent (ARA::ARAContentReaderRef contentReaderRef, ARA::ARAInt32 eventIndex) noexcept override
        { return withModelCallLock ([&] { return DocumentController::getContentReaderDataForEvent (contentReaderRef, eventIndex); }); }
    void destroyContentReader (ARA::ARAContentReaderRef contentReaderRef) noexcept override
        { return withModelCallLock ([&] { return DocumentController::destroyContentReader (contentReaderRef); }); }

    // Controlling Analysis
    bool isAudioSourceContentAnalysisIncomplete (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAContentType contentType) noexcept override
        { return withModelCallLock ([&] { return DocumentController::isAudioSourceContentAnalysisIncomplete (audioSourceRef, contentType); }); }
    // contentTypes is the host's own array of contentTypesCount elements, handed on as a pointer.
    // Work that goes on after the return needs its own copy, and runs outside this lock.
    void requestAudioSourceContentAnalysis (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARASize contentTypesCount, const ARA::ARAContentType contentTypes[]) noexcept override
        { return withModelCallLock ([&] { return DocumentController::requestAudioSourceContentAnalysis (audioSourceRef, contentTypesCount, contentTypes); }); }

    ARA::ARAInt32 getProcessingAlgorithmsCount () noexcept override
        { return withModelCallLock ([&] { return DocumentController::getProcessingAlgorithmsCount (); }); }
    // Valid indices run from 0 to getProcessingAlgorithmsCount() - 1, so a count of 0 leaves none.
    // The returned properties are read by the host after the lock is gone and have to outlive the
    // call.
    const ARA::ARAProcessingAlgorithmProperties* getProcessingAlgorithmProperties (ARA::ARAInt32 algorithmIndex) noexcept override
        { return withModelCallLock ([&] { return DocumentController::getProcessingAlgorithmProperties (algorithmIndex); }); }
    ARA::ARAInt32 getProcessingAlgorithmForAudioSource (ARA::ARAAudioSourceRef audioSourceRef) noexcept override
        { return withModelCallLock ([&] { return DocumentController::getProcessingAlgorithmForAudioSource (audioSourceRef); }); }
    void requestProcessingAlgorithmForAudioSource (ARA::ARAAudioSourceRef audioSourceRef, ARA::ARAInt32 algorithmIndex) noexcept override
        { return withModelCallLock ([&] { return DocumentController::requestProcessingAlgorithmForAudioSource (audioSourceRef, algorithmIndex); }); }

    // License Management
    bool isLicensedForCapabilities (bool runModalActivationDialogIfNeeded, ARA::ARASize contentTypesCount, const ARA::ARAContentType contentTypes[], ARA::ARAPlaybackTransformationFlags transformationFlags) noexcept override
        { return withModelCallLock ([&] { return DocumentController::isLicensedForCapabilities (runModalActivationDialogIfNeeded, contentTypesCount, contentTypes, transformationFlags); }); }
};
