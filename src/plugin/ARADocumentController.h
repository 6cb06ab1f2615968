#pragma once

#include "platform/ara/DocumentControllerBase.h"
#include "plugin/AraTempoGrid.h"
#include "plugin/ProjectIdentifier.h"
#include "plugin/SharedObjects.h"

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

class ARATrack;
class AraSourceReader;
class MainComponent;

/** The plug-in side of one ARA document. It keeps one ARATrack per region sequence, plus tracks
    for editor renderers that serve no sequence yet and one for an editor view without a sequence;
    it requests the analysis of the document's audio sources, answers the host's content questions,
    keeps the tempo grids of the musical contexts and the undo state of the host's edit cycle.
    Its address is the owner key of all its tracks.

    Hooks run on the message thread. The audio callback reads sequenceTracks under the read side of
    trackListLock and the tempo grids under the read side of tempoLock.

    Destruction: the analysis jobs and requests of the controller are cancelled (and a running one
    waited for) first, then the host's remaining objects and roles are torn down through the hooks,
    then the tracks and the readers left in the reader set are deleted. */
class ARADocumentController : public ara::DocumentControllerBase,
                              public ProjectIdentifier
{
public:
    explicit ARADocumentController (const ara::HostInstance& host);
    ~ARADocumentController() override;

    /** The renderer's track, made (with a refresh and tempo update) when it has none. */
    ARATrack* getOrCreateTrackFor (ara::EditorRenderer* renderer);
    /** The track of an editor view without a region sequence, made on first use. */
    ARATrack* standaloneEditorTrack();
    /** The sequence's track or null. The audio callback calls it holding the read side of
        getTrackListLock(); the message thread, which alone changes the map, needs no lock. */
    ARATrack* trackForRegionSequence (const ara::RegionSequence* sequence) const;
    const juce::ReadWriteLock& getTrackListLock() const noexcept { return trackListLock; }
    ARATrack* getEditorTrack() const noexcept { return editorTrack.get(); }
    ARATrack* trackOfRenderer (const ara::EditorRenderer* renderer) const;
    /** Deletes the track made for the renderer (its window shows a sequence's track now). */
    void deleteRendererTrack (const ara::EditorRenderer* renderer);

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
    void updateTempoFromMusicalContext (ara::MusicalContext* changedContext);

    struct FoundReader
    {
        AraSourceReader* reader = nullptr;
        bool kept = false;   // the controller keeps it; the caller must not delete it
    };
    FoundReader findSourceReader (ara::AudioSource& source);
    void startPendingAnalyses();
    /** Withdraws the source's analysis (running job or queued request); whether one was withdrawn. */
    bool cancelPendingAnalysis (ara::AudioSource& source);

    /** The archive payload version this build writes; archives of a later one are not read. */
    static constexpr int32_t archiveVersion = 1;

    int32_t getUndoState() const noexcept { return undoState; }
    bool runsInSteinbergHost() const noexcept { return isSteinbergHost; }

    std::set<ara::AudioSource*> pendingSources;
    std::set<AraSourceReader*> sourceReaders;   // every reader of this controller, kept or not

    /** The minimum length of the tempo grids, and how much is added beyond the document's end. */
    static constexpr double minimumGridLength = 60.0;
    static constexpr double gridMarginSeconds = 5.0;
    static constexpr double gridMarginFraction = 0.1;

protected:
    void willDestroyDocument() override;
    bool doStoreObjectsToArchive (ara::ArchiveWriter& writer, const ara::ArchiveFilter* filter) override;
    bool doRestoreObjectsFromArchive (ara::ArchiveReader& reader, const ara::ArchiveFilter* filter) override;
    void willBeginEditing() override;
    void didEndEditing() override;
    void didAddMusicalContextToDocument (ara::MusicalContext&) override;
    void willRemoveMusicalContextFromDocument (ara::MusicalContext&) override;
    void doUpdateMusicalContextContent (ara::MusicalContext&, const ara::ContentTimeRange*, ara::ContentUpdateFlags) override;
    void didAddRegionSequenceToDocument (ara::RegionSequence&) override;
    void willRemoveRegionSequenceFromDocument (ara::RegionSequence&) override;
    void willUpdateRegionSequenceProperties (ara::RegionSequence&, const ara::RegionSequenceProperties&) override;
    void didAddPlaybackRegionToRegionSequence (ara::RegionSequence&, ara::PlaybackRegion&) override;
    void willRemovePlaybackRegionFromRegionSequence (ara::RegionSequence&, ara::PlaybackRegion&) override;
    void didAddAudioSourceToDocument (ara::AudioSource&) override;
    void willRemoveAudioSourceFromDocument (ara::AudioSource&) override;
    void willUpdateAudioSourceProperties (ara::AudioSource&, const ara::AudioSourceProperties&) override;
    void didEnableAudioSourceSamplesAccess (ara::AudioSource&, bool enable) override;
    void willDeactivateAudioSourceForUndoHistory (ara::AudioSource&, bool deactivate) override;
    std::unique_ptr<ara::AudioModification> doCreateAudioModification (ara::AudioSource&, ara::HostRef,
                                                                       const ara::AudioModificationProperties&,
                                                                       ara::AudioModification* clonedFrom) override;
    void willDeactivateAudioModificationForUndoHistory (ara::AudioModification&, bool deactivate) override;
    bool doIsAudioModificationPreservingAudioSourceSignal (ara::AudioModification&) override { return false; }
    void willDestroyAudioModification (ara::AudioModification&) override;
    void willUpdatePlaybackRegionProperties (ara::PlaybackRegion&, const ara::PlaybackRegionProperties&) override;
    void didUpdatePlaybackRegionProperties (ara::PlaybackRegion&) override;
    void doGetPlaybackRegionHeadAndTailTime (ara::PlaybackRegion&, double& head, double& tail) override { head = tail = 0.0; }
    void willDestroyPlaybackRegion (ara::PlaybackRegion&) override;

    bool doIsAudioSourceContentAvailable (ara::AudioSource&, ara::ContentType) override;
    bool doIsAudioSourceContentAnalysisIncomplete (ara::AudioSource&, ara::ContentType) override;
    ara::ContentGrade doGetAudioSourceContentGrade (ara::AudioSource&, ara::ContentType) override;
    bool doIsAudioModificationContentAvailable (ara::AudioModification&, ara::ContentType) override;
    ara::ContentGrade doGetAudioModificationContentGrade (ara::AudioModification&, ara::ContentType) override;
    bool doIsPlaybackRegionContentAvailable (ara::PlaybackRegion&, ara::ContentType) override;
    ara::ContentGrade doGetPlaybackRegionContentGrade (ara::PlaybackRegion&, ara::ContentType) override;
    std::unique_ptr<ara::ContentReader> doCreateAudioSourceContentReader (ara::AudioSource&, ara::ContentType,
                                                                         const ara::ContentTimeRange*) override;
    std::unique_ptr<ara::ContentReader> doCreateAudioModificationContentReader (ara::AudioModification&, ara::ContentType,
                                                                               const ara::ContentTimeRange*) override;
    std::unique_ptr<ara::ContentReader> doCreatePlaybackRegionContentReader (ara::PlaybackRegion&, ara::ContentType,
                                                                            const ara::ContentTimeRange*) override;

    int32_t doGetProcessingAlgorithmsCount() override { return 1; }
    const ara::ProcessingAlgorithmProperties* doGetProcessingAlgorithmProperties (int32_t) override
    {
        return &processingAlgorithmProperties;
    }
    int32_t doGetProcessingAlgorithmForAudioSource (ara::AudioSource&) override { return 0; }

    std::unique_ptr<ara::PlaybackRenderer> doCreatePlaybackRenderer() override;
    void doDestroyPlaybackRenderer (std::unique_ptr<ara::PlaybackRenderer>) override;
    std::unique_ptr<ara::EditorRenderer> doCreateEditorRenderer() override;
    void doDestroyEditorRenderer (std::unique_ptr<ara::EditorRenderer>) override;
    std::unique_ptr<ara::EditorView> doCreateEditorView() override;

private:
    friend class ARAEditorRenderer;

    std::vector<ARATrack*> allTracks() const;
    void cancelOwnAnalyses();
    /** The first sequence track whose editor holds the modification (or has a clip for the region). */
    ARATrack* trackHoldingModification (ara::AudioModification& modification) const;
    ARATrack* trackHoldingRegion (ara::PlaybackRegion& region) const;
    void adoptRendererTrack (ara::EditorRenderer& renderer, ara::RegionSequence& sequence);
    void parkRegisteredSources (const ARATrack& track);
    void storeRemovedTrackState (ARATrack& track);
    void restoreRemovedTrackState (ARATrack& track);

    // Declared first so that it is destroyed last: the framework's message handling outlives
    // everything the controller made.
    juce::ScopedJuceInitialiser_GUI userInterfaceInitialiser;
    SharedObjects::Holder sharedObjects;
    bool isSteinbergHost = false;
    ara::ProcessingAlgorithmProperties processingAlgorithmProperties;
    std::map<const ara::RegionSequence*, std::unique_ptr<ARATrack>> sequenceTracks;   // trackListLock
    std::map<const ara::EditorRenderer*, std::unique_ptr<ARATrack>> rendererTracks;
    mutable juce::ReadWriteLock trackListLock;
    std::unique_ptr<ARATrack> editorTrack;
    std::map<const ara::MusicalContext*, AraTempoGrid> tempoGrids;                     // tempoLock
    mutable juce::ReadWriteLock tempoLock;
    int32_t undoState = 0;

    JUCE_DECLARE_NON_COPYABLE (ARADocumentController)
};
