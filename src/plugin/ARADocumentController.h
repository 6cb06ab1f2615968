#pragma once

#include "analysis/AnalysisStatusReporter.h"
#include "model/ProjectIdentifier.h"
#include "plugin/ARAModelThreadController.h"
#include "plugin/AraTempoGrid.h"
#include "plugin/SharedObjects.h"

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

class ARAEditorRenderer;
class ARATrack;
class AraSourceReader;
class MainComponent;

/** The plug-in side of one ARA document. It keeps one ARATrack per region sequence, plus tracks
    for editor renderers that serve no sequence yet and one for an editor view without a sequence;
    it requests the analysis of the document's audio sources, answers the host's content questions,
    keeps the tempo grids of the musical contexts and the undo state of the host's edit cycle.
    Its address is the owner key of all its tracks.

    Hooks run with the model call lock held (the host's thread or the message thread). The audio
    callback reads sequenceTracks under the read side of trackListLock and the tempo grids under
    the read side of tempoLock.

    Destruction: the analysis jobs and requests of the controller are cancelled (and a running one
    waited for) when the host destroys the document, before its objects go; then the tracks and
    the readers left in the reader set are deleted with the controller. */
class ARADocumentController : public ARAModelThreadController,
                              public ProjectIdentifier,
                              private AnalysisStatusReporter
{
public:
    ARADocumentController (const ARA::PlugIn::PlugInEntry* entry, const ARA::ARADocumentControllerHostInstance* instance);
    ~ARADocumentController() override;

    /** The controller behind a host's document controller reference (in the ARA library a
        reference is the controller's interface); null for one that is not ours. */
    static ARADocumentController* fromRef (ARA::ARADocumentControllerRef ref) noexcept;

    /** The renderer's track, made (with a refresh and tempo update) when it has none. */
    ARATrack* getOrCreateTrackFor (const ARA::PlugIn::EditorRenderer* renderer);
    /** The track of an editor view without a region sequence, made on first use. */
    ARATrack* standaloneEditorTrack();
    /** The sequence's track or null. The audio callback calls it holding the read side of
        getTrackListLock(); the message thread, which alone changes the map, needs no lock. */
    ARATrack* trackForRegionSequence (const ARA::PlugIn::RegionSequence* sequence) const;
    const juce::ReadWriteLock& getTrackListLock() const noexcept { return trackListLock; }
    ARATrack* getEditorTrack() const noexcept { return editorTrack.get(); }
    ARATrack* trackOfRenderer (const ARA::PlugIn::EditorRenderer* renderer) const;
    /** Deletes the track made for the renderer (its window shows a sequence's track now). */
    void deleteRendererTrack (const ARA::PlugIn::EditorRenderer* renderer);

    /** The sequence tracks in map order, copied under the read lock. */
    std::vector<ARATrack*> collectTracks() const;
    /** The sequence tracks; empty for the editor track or a renderer's track. */
    std::vector<ARATrack*> sequenceTracksFor (const ARATrack* track) const;
    bool ownsEditor (const MainComponent* editor) const;

    void refreshAllTracks();
    void refreshOtherTracks (const ARATrack* track);

    /** The grid of the editor's sequence's context, else of the document's first context, else empty. */
    AraTempoGrid tempoGridFor (const MainComponent* editor) const;
    /** Seconds of a quarter position on the track's context; 0 without sequence or grid. */
    double timeForQuarter (const ARATrack& track, double quarterPosition) const;
    /** Rebuilds the grid of the changed context and every grid shorter than the document needs. */
    void updateTempoFromMusicalContext (const ARA::PlugIn::MusicalContext* changedContext);

    struct FoundReader
    {
        AraSourceReader* reader = nullptr;
        bool kept = false;   // the controller keeps it; the caller must not delete it
    };
    FoundReader findSourceReader (ARA::PlugIn::AudioSource& source);
    void startPendingAnalyses();
    /** Withdraws the source's analysis (running job or queued request); whether one was withdrawn. */
    bool cancelPendingAnalysis (const ARA::PlugIn::AudioSource& source);

    /** Whether the object is one of this document's (searched, never dereferenced). */
    bool owns (const ARA::PlugIn::AudioModification* modification) const;
    bool owns (const ARA::PlugIn::PlaybackRegion* region) const;

    /** The document's own data changed (the AAX and LUNA way of telling the host). ARA 2.2 has no
        host notice for it and the controller keeps nothing: the host learns of it when it next
        stores the document. */
    void notifyDocumentDataChanged() noexcept {}

    /** The archive payload version this build writes; archives of a later one are not read. */
    static constexpr int32_t archiveVersion = 1;

    int32_t getUndoState() const noexcept { return undoState; }
    bool runsInSteinbergHost() const noexcept { return isSteinbergHost; }

    std::set<ARA::PlugIn::AudioSource*> pendingSources;
    std::set<AraSourceReader*> sourceReaders;   // every reader of this controller, kept or not

    /** The minimum length of the tempo grids, and how much is added beyond the document's end. */
    static constexpr double minimumGridLength = 60.0;
    static constexpr double gridMarginSeconds = 5.0;
    static constexpr double gridMarginFraction = 0.1;

    /** The one processing algorithm's persistent ID and name. */
    static constexpr const char* algorithmName = "Vocals";

protected:
    void willDestroyDocument (ARA::PlugIn::Document*) noexcept override;
    bool doStoreObjectsToArchive (ARA::PlugIn::HostArchiveWriter* writer, const ARA::PlugIn::StoreObjectsFilter* filter) noexcept override;
    bool doRestoreObjectsFromArchive (ARA::PlugIn::HostArchiveReader* reader, const ARA::PlugIn::RestoreObjectsFilter* filter) noexcept override;
    void willBeginEditing() noexcept override;
    void didEndEditing() noexcept override;
    void didAddMusicalContextToDocument (ARA::PlugIn::Document*, ARA::PlugIn::MusicalContext*) noexcept override;
    void willRemoveMusicalContextFromDocument (ARA::PlugIn::Document*, ARA::PlugIn::MusicalContext*) noexcept override;
    void doUpdateMusicalContextContent (ARA::PlugIn::MusicalContext*, const ARA::ARAContentTimeRange*, ARA::ContentUpdateScopes) noexcept override;
    void didAddRegionSequenceToDocument (ARA::PlugIn::Document*, ARA::PlugIn::RegionSequence*) noexcept override;
    void willRemoveRegionSequenceFromDocument (ARA::PlugIn::Document*, ARA::PlugIn::RegionSequence*) noexcept override;
    void willUpdateRegionSequenceProperties (ARA::PlugIn::RegionSequence*, ARA::PlugIn::PropertiesPtr<ARA::ARARegionSequenceProperties>) noexcept override;
    void didAddPlaybackRegionToRegionSequence (ARA::PlugIn::RegionSequence*, ARA::PlugIn::PlaybackRegion*) noexcept override;
    void willRemovePlaybackRegionFromRegionSequence (ARA::PlugIn::RegionSequence*, ARA::PlugIn::PlaybackRegion*) noexcept override;
    void didAddAudioSourceToDocument (ARA::PlugIn::Document*, ARA::PlugIn::AudioSource*) noexcept override;
    void willRemoveAudioSourceFromDocument (ARA::PlugIn::Document*, ARA::PlugIn::AudioSource*) noexcept override;
    void willUpdateAudioSourceProperties (ARA::PlugIn::AudioSource*, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioSourceProperties>) noexcept override;
    void doUpdateAudioSourceContent (ARA::PlugIn::AudioSource*, const ARA::ARAContentTimeRange*, ARA::ContentUpdateScopes) noexcept override {}
    void willEnableAudioSourceSamplesAccess (ARA::PlugIn::AudioSource*, bool) noexcept override {}
    void didEnableAudioSourceSamplesAccess (ARA::PlugIn::AudioSource*, bool enable) noexcept override;
    void willDeactivateAudioSourceForUndoHistory (ARA::PlugIn::AudioSource*, bool deactivate) noexcept override;
    ARA::PlugIn::AudioModification* doCreateAudioModification (ARA::PlugIn::AudioSource*, ARA::ARAAudioModificationHostRef,
                                                               const ARA::PlugIn::AudioModification* clonedFrom) noexcept override;
    void willDeactivateAudioModificationForUndoHistory (ARA::PlugIn::AudioModification*, bool deactivate) noexcept override;
    bool doIsAudioModificationPreservingAudioSourceSignal (ARA::PlugIn::AudioModification*) noexcept override { return false; }
    void willDestroyAudioModification (ARA::PlugIn::AudioModification*) noexcept override;
    void willUpdatePlaybackRegionProperties (ARA::PlugIn::PlaybackRegion*, ARA::PlugIn::PropertiesPtr<ARA::ARAPlaybackRegionProperties>) noexcept override;
    void didUpdatePlaybackRegionProperties (ARA::PlugIn::PlaybackRegion*) noexcept override;
    void doGetPlaybackRegionHeadAndTailTime (const ARA::PlugIn::PlaybackRegion*, ARA::ARATimeDuration* head,
                                             ARA::ARATimeDuration* tail) noexcept override { *head = *tail = 0.0; }
    void willDestroyPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept override;

    bool doIsAudioSourceContentAvailable (const ARA::PlugIn::AudioSource*, ARA::ARAContentType) noexcept override;
    bool doIsAudioSourceContentAnalysisIncomplete (const ARA::PlugIn::AudioSource*, ARA::ARAContentType) noexcept override;
    void doRequestAudioSourceContentAnalysis (ARA::PlugIn::AudioSource*, const std::vector<ARA::ARAContentType>&) noexcept override;
    ARA::ARAContentGrade doGetAudioSourceContentGrade (const ARA::PlugIn::AudioSource*, ARA::ARAContentType) noexcept override;
    bool doIsAudioModificationContentAvailable (const ARA::PlugIn::AudioModification*, ARA::ARAContentType) noexcept override;
    ARA::ARAContentGrade doGetAudioModificationContentGrade (const ARA::PlugIn::AudioModification*, ARA::ARAContentType) noexcept override;
    bool doIsPlaybackRegionContentAvailable (const ARA::PlugIn::PlaybackRegion*, ARA::ARAContentType) noexcept override;
    ARA::ARAContentGrade doGetPlaybackRegionContentGrade (const ARA::PlugIn::PlaybackRegion*, ARA::ARAContentType) noexcept override;
    ARA::PlugIn::ContentReader* doCreateAudioSourceContentReader (ARA::PlugIn::AudioSource*, ARA::ARAContentType,
                                                                 const ARA::ARAContentTimeRange*) noexcept override;
    ARA::PlugIn::ContentReader* doCreateAudioModificationContentReader (ARA::PlugIn::AudioModification*, ARA::ARAContentType,
                                                                       const ARA::ARAContentTimeRange*) noexcept override;
    ARA::PlugIn::ContentReader* doCreatePlaybackRegionContentReader (ARA::PlugIn::PlaybackRegion*, ARA::ARAContentType,
                                                                    const ARA::ARAContentTimeRange*) noexcept override;

    ARA::ARAInt32 doGetProcessingAlgorithmsCount() noexcept override { return 1; }
    const ARA::ARAProcessingAlgorithmProperties* doGetProcessingAlgorithmProperties (ARA::ARAInt32) noexcept override
    {
        return &processingAlgorithmProperties;
    }
    ARA::ARAInt32 doGetProcessingAlgorithmForAudioSource (const ARA::PlugIn::AudioSource*) noexcept override { return 0; }
    void doRequestProcessingAlgorithmForAudioSource (ARA::PlugIn::AudioSource*, ARA::ARAInt32) noexcept override {}

    ARA::PlugIn::PlaybackRenderer* doCreatePlaybackRenderer() noexcept override;
    void doDestroyPlaybackRenderer (ARA::PlugIn::PlaybackRenderer*) noexcept override;
    ARA::PlugIn::EditorRenderer* doCreateEditorRenderer() noexcept override;
    void doDestroyEditorRenderer (ARA::PlugIn::EditorRenderer*) noexcept override;
    ARA::PlugIn::EditorView* doCreateEditorView() noexcept override;

private:
    friend class ARAEditorRenderer;

    // AnalysisStatusReporter: the analysis jobs' progress reaches the host through the ARA
    // library's progress notices, sent at the host's next model-update call. Pool threads.
    bool providesModelUpdateNotifications() const override;
    std::atomic<float>& analysisStatusOf (void* audioSource) override;
    void markAnalysisProgressUnsynced() override {}
    bool getReportedAnalysisProgress (void* audioSource, float& progress) const override;
    void setReportedAnalysisProgress (void* audioSource, float progress) override;

    struct SourceProgress
    {
        std::atomic<float> status { 0.0f };
        float reported = 0.0f;
        bool hasReported = false;
        bool running = false;   // between the started and the completed notice
    };
    /** Made before a source's first analysis is queued, kept until the controller goes: a job
        never finds its entry gone. */
    SourceProgress& progressOf (void* audioSource) const;

    std::vector<ARATrack*> allTracks() const;
    void cancelOwnAnalyses();
    bool hasAnalysisResult (const ARA::PlugIn::AudioSource& source) const;
    /** The first sequence track whose editor holds the modification (or has a clip for the region). */
    ARATrack* trackHoldingModification (const ARA::PlugIn::AudioModification& modification) const;
    ARATrack* trackHoldingRegion (const ARA::PlugIn::PlaybackRegion& region) const;
    void adoptRendererTrack (const ARA::PlugIn::EditorRenderer& renderer, ARA::PlugIn::RegionSequence& sequence);
    void parkRegisteredSources (const ARATrack& track);
    void storeRemovedTrackState (ARATrack& track);
    void restoreRemovedTrackState (ARATrack& track);

    // Declared first so that it is destroyed last: the framework's message handling outlives
    // everything the controller made.
    juce::ScopedJuceInitialiser_GUI userInterfaceInitialiser;
    SharedObjects::Holder sharedObjects;
    bool isSteinbergHost = false;
    bool destroyingDocument = false;
    ARA::ARAProcessingAlgorithmProperties processingAlgorithmProperties {};
    std::map<const ARA::PlugIn::RegionSequence*, std::unique_ptr<ARATrack>> sequenceTracks;   // trackListLock
    std::map<const ARA::PlugIn::EditorRenderer*, std::unique_ptr<ARATrack>> rendererTracks;
    mutable juce::ReadWriteLock trackListLock;
    std::unique_ptr<ARATrack> editorTrack;
    std::map<const ARA::PlugIn::MusicalContext*, AraTempoGrid> tempoGrids;                     // tempoLock
    mutable juce::ReadWriteLock tempoLock;
    int32_t undoState = 0;
    mutable std::map<const void*, std::unique_ptr<SourceProgress>> sourceProgress;   // progressLock
    mutable juce::CriticalSection progressLock;

    JUCE_DECLARE_NON_COPYABLE (ARADocumentController)
};
