/*
 * Ties the host's document to the editors: it gives region sequences their tracks, reads tempo
 * grids, starts analyses of the audio sources and answers the host's requests for note content. A
 * track is held by its sequence, by its editor renderer or as the single standalone editor, and
 * moves to the sequence map when a sequence claims it. Host callbacks drive all this, and
 * didEndEditing catches up on work postponed during an edit. The track list, tempo grids, progress
 * entries and reader set have a lock each, and tracks are deleted outside theirs.
 */
#include "plugin/ARADocumentController.h"

#include "analysis/PitchTrackTask.h"
#include "model/RestoredStateRegistry.h"
#include "model/SourceData.h"
#include "persistence/ProjectProperties.h"
#include "plugin/ARAAudioModification.h"
#include "plugin/ARAEditorRenderer.h"
#include "plugin/ARAEditorView.h"
#include "plugin/ARANoteContentReader.h"
#include "plugin/ARAPlaybackRenderer.h"
#include "plugin/ARATrack.h"
#include "plugin/AraSourceReader.h"
#include "plugin/AraText.h"
#include "platform/HostEnvironment.h"
#include "ui/sidepanels/TrackChoosersByOwner.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"

#include <algorithm>

namespace
{
    // Serves as the algorithm's persistent ID as well as its displayed name.
    constexpr const char* algorithmName = "Vocals";

    HostObject hostObjectOf (const ARA::PlugIn::AudioModification& m)
    {
        return ARATrack::toHostObject (const_cast<ARA::PlugIn::AudioModification*> (&m));
    }

}

// The host kind is read once, since ownership of the source readers depends on it and must not
// change while the controller lives.
ARADocumentController::ARADocumentController (const ARA::PlugIn::PlugInEntry* entry,
                                              const ARA::ARADocumentControllerHostInstance* instance)
    : ARAModelThreadController (entry, instance),
      isSteinbergHost (HostEnvironment::current().isSteinbergHost())
{
    acquireProjectProperties (this);
    createTrackChooserFor (this);
    processingAlgorithmProperties = { ARA::kARAProcessingAlgorithmPropertiesMinSize, algorithmName, algorithmName };
}

// Null when the reference belongs to a controller of another class.
ARADocumentController* ARADocumentController::fromRef (ARA::ARADocumentControllerRef ref) noexcept
{
    return dynamic_cast<ARADocumentController*> (ARA::PlugIn::fromRef (ref));
}

// Analyses stop first because their jobs may read through the tracks and readers freed below;
// tracks go next, then readers, and the tempo grids, which tracks can query, go last.
ARADocumentController::~ARADocumentController()
{
    cancelOwnAnalyses();
    rendererTracks.clear();

    decltype (sequenceTracks) leaving;
    {
        // Swapping empties the shared map in one step under the lock, so another thread sees all
        // the tracks or none, and the slow teardown happens after it is released.
        const juce::ScopedWriteLock sl (trackListLock);
        std::swap (leaving, sequenceTracks);
    }

    for (auto& [sequence, track] : leaving)
        unregisterFromTrackChooser (this, &track->getEditor());

    leaving.clear();
    editorTrack.reset();

    // In Steinberg hosts the readers left are the controller's own; elsewhere their users own
    // them, and they only let go of the controller. A copy: deleting one erases it from the set.
    {
        const juce::ScopedLock readers (AraSourceReader::readerSetLock());

        for (auto* reader : std::set<AraSourceReader*> (sourceReaders))
        {
            if (isSteinbergHost)
                delete reader;
            else
                reader->controllerGone();
        }

        sourceReaders.clear();
    }

    const juce::ScopedWriteLock sl (tempoLock);
    tempoGrids.clear();
}

// Cancels while the document's sources still exist, as queued requests hold pointers to them.
void ARADocumentController::willDestroyDocument (ARA::PlugIn::Document*) noexcept
{
    cancelOwnAnalyses();
}

void ARADocumentController::cancelOwnAnalyses()
{
    // Before any track or reader goes: a running job may be reading through one of them.
    if (auto* task = PitchTrackTask::getInstance())
        task->cancelJobsOfController (this);
}

//==============================================================================
ARATrack* ARADocumentController::getOrCreateTrackFor (const ARA::PlugIn::EditorRenderer* renderer)
{
    if (auto* known = trackOfRenderer (renderer))
        return known;

    // The slot is filled before the refresh, which visits this track too. The track starts without
    // a region sequence; adoptRendererTrack may give it one later.
    auto& track = rendererTracks[renderer];
    track = std::make_unique<ARATrack> (this, nullptr);
    refreshAllTracks();
    updateTempoFromMusicalContext (nullptr);
    return track.get();
}

// Made on first request and kept until didAddRegionSequenceToDocument hands it to a new sequence;
// after that, the next request makes another.
ARATrack* ARADocumentController::standaloneEditorTrack()
{
    if (editorTrack == nullptr)
    {
        editorTrack = std::make_unique<ARATrack> (this, nullptr);
        refreshAllTracks();
        updateTempoFromMusicalContext (nullptr);
    }

    return editorTrack.get();
}

// Searches without trackListLock, so the caller must be on the thread that changes the map; other
// threads go through collectTracks.
ARATrack* ARADocumentController::trackForRegionSequence (const ARA::PlugIn::RegionSequence* sequence) const
{
    const auto found = sequenceTracks.find (sequence);
    return found != sequenceTracks.end() ? found->second.get() : nullptr;
}

ARATrack* ARADocumentController::trackOfRenderer (const ARA::PlugIn::EditorRenderer* renderer) const
{
    const auto found = rendererTracks.find (renderer);
    return found != rendererTracks.end() ? found->second.get() : nullptr;
}

std::vector<ARATrack*> ARADocumentController::collectTracks() const
{
    // The lock covers the copying only; it does not keep the tracks alive once the list is
    // returned.
    const juce::ScopedReadLock sl (trackListLock);
    std::vector<ARATrack*> tracks;

    for (const auto& entry : sequenceTracks)
        tracks.push_back (entry.second.get());

    return tracks;
}

// Empty for a renderer's track or the standalone one; a sequence's track, or null, gets the tracks
// of all sequences.
std::vector<ARATrack*> ARADocumentController::sequenceTracksFor (const ARATrack* track) const
{
    if (track != nullptr && (track == editorTrack.get()
                             || std::any_of (rendererTracks.begin(), rendererTracks.end(),
                                             [track] (const auto& e) { return e.second.get() == track; })))
        return {};

    return collectTracks();
}

// Counts the standalone editor and the renderers' editors; an editor that already belongs to a
// region sequence answers false.
bool ARADocumentController::ownsEditor (const MainComponent* editor) const
{
    if (editorTrack != nullptr && &editorTrack->getEditor() == editor)
        return true;

    return std::any_of (rendererTracks.begin(), rendererTracks.end(),
                        [editor] (const auto& e) { return &e.second->getEditor() == editor; });
}

// Sequence tracks come first, copied under the lock; the other two holders are read without one. A
// pointer is valid only until its track is removed.
std::vector<ARATrack*> ARADocumentController::allTracks() const
{
    auto tracks = collectTracks();

    for (const auto& entry : rendererTracks)
        tracks.push_back (entry.second.get());

    if (editorTrack != nullptr)
        tracks.push_back (editorTrack.get());

    return tracks;
}

void ARADocumentController::refreshAllTracks()
{
    refreshOtherTracks (nullptr);
}

void ARADocumentController::refreshOtherTracks (const ARATrack* skipped)
{
    for (auto* track : allTracks())
        if (track != skipped)
            track->getEditor().repaintTrackPanelAsync();
}

//==============================================================================
AraTempoGrid ARADocumentController::tempoGridFor (const MainComponent* editor) const
{
    // The context is the one of the editor's region sequence; an editor without a sequence or
    // context falls back on the document's first.
    const ARA::PlugIn::MusicalContext* context = nullptr;

    for (auto* track : allTracks())
        if (&track->getEditor() == editor && track->getRegionSequence() != nullptr)
            context = track->getRegionSequence()->getMusicalContext();

    if (context == nullptr && getDocument() != nullptr && ! getDocument()->getMusicalContexts().empty())
        context = getDocument()->getMusicalContexts().front();

    const juce::ScopedReadLock sl (tempoLock);
    const auto found = tempoGrids.find (context);
    // Returned by value, so the caller can go on using the grid after the lock is released and the
    // stored one is replaced. Without an entry it is a default grid.
    return found != tempoGrids.end() ? found->second : AraTempoGrid();
}

double ARADocumentController::timeForQuarter (const ARATrack& track, double quarterPosition) const
{
    const auto* sequence = track.getRegionSequence();

    if (sequence == nullptr)
        return 0.0;

    const juce::ScopedReadLock sl (tempoLock);
    const auto found = tempoGrids.find (sequence->getMusicalContext());
    return found != tempoGrids.end() ? found->second.timeForQuarter (quarterPosition) : 0.0;
}

// Makes each context's grid reach past the last playback region. Null refreshes grids that are
// missing or too short; a given context is read again whatever its length, because its content may
// have changed.
void ARADocumentController::updateTempoFromMusicalContext (const ARA::PlugIn::MusicalContext* changedContext)
{
    if (getDocument() == nullptr)
        return;

    double needed = 0.0;

    // Only contexts that already have a grid count towards the length; a context seen for the
    // first time starts from what the others need, or from the minimum.
    for (auto* context : getDocument()->getMusicalContexts())
        if (tempoGrids.count (context) != 0)
            for (auto* sequence : context->getRegionSequences())
                for (auto* region : sequence->getPlaybackRegions())
                    needed = std::max (needed, double (float (region->getEndInPlaybackTime())));

    needed = std::max (needed, minimumGridLength);
    // The margin is a share of the length up to a fixed cap. With a share of 0.1 and a cap of 30
    // s, say, 100 s would become 110 s and 1000 s would become 1030 s.
    needed += std::min (gridMarginSeconds, gridMarginFraction * needed);

    for (auto* context : getDocument()->getMusicalContexts())
    {
        const auto found = tempoGrids.find (context);
        const auto length = found != tempoGrids.end() ? double (found->second.length) : 0.0;

        if (context != changedContext && found != tempoGrids.end() && length >= needed)
            continue;

        // Read outside the lock: the audio thread keeps using the old grid meanwhile.
        auto grid = AraTempoGrid::read (*context, needed);
        const juce::ScopedWriteLock sl (tempoLock);
        tempoGrids[context] = std::move (grid);
    }
}

//==============================================================================
ARADocumentController::FoundReader ARADocumentController::findSourceReader (ARA::PlugIn::AudioSource& source)
{
    if (isSteinbergHost)
    {
        const juce::ScopedLock readers (AraSourceReader::readerSetLock());

        for (auto* reader : sourceReaders)
            if (reader->getAudioSource() == &source)
                return { reader, true };
    }

    // The second member tells the caller whether the controller keeps the reader; when it is
    // false, the caller must take ownership.
    return { new AraSourceReader (*this, source), isSteinbergHost };
}

// Queues an analysis for every waiting source that can be read now. It can be called repeatedly:
// sources that are not ready stay in pendingSources for the next call.
void ARADocumentController::startPendingAnalyses()
{
    auto* task = PitchTrackTask::getInstance();

    if (pendingSources.empty() || task == nullptr)
        return;

    // Works on a copy because the loop erases from pendingSources.
    for (auto* source : std::set<ARA::PlugIn::AudioSource*> (pendingSources))
    {
        // Without samples access, or while the host keeps it for its undo history, it waits.
        if (! source->isSampleAccessEnabled() || source->isDeactivatedForUndoHistory())
            continue;

        const auto id = persistentIdOf (*source);

        // A source whose persistent ID has a result already is not analysed again, yet it still
        // leaves the waiting set below.
        if (! task->hasPitchTrackResult (id))
        {
            const auto found = findSourceReader (*source);
            PitchTrackResult request;
            request.reader = found.reader;
            request.audioSource = source;
            request.sourceId = id;
            request.documentController = this;
            // Called for its side effect: the progress entry exists before the job can report to
            // it.
            progressOf (source);

            // A kept reader is only lent to the job; otherwise the request takes ownership of the
            // reader through the unique_ptr.
            if (found.kept)
                task->queuePitchTrackRequest (request, this);
            else
                task->queuePitchTrackRequest (request, std::unique_ptr<juce::AudioFormatReader> (found.reader), this);
        }

        pendingSources.erase (source);
    }

    task->startPendingPitchTrackJobs();
}

// True when a job was withdrawn, so callers that want the analysis later put the source back into
// pendingSources.
bool ARADocumentController::cancelPendingAnalysis (const ARA::PlugIn::AudioSource& source)
{
    auto* task = PitchTrackTask::getInstance();
    return task != nullptr && task->cancelPitchTrackJob (persistentIdOf (source), this);
}

// Finds or creates the entry. The map holds pointers, so the reference stays valid when other
// entries are added after the lock is released.
ARADocumentController::SourceProgress& ARADocumentController::progressOf (void* audioSource) const
{
    const juce::ScopedLock sl (progressLock);
    auto& entry = sourceProgress[audioSource];

    if (entry == nullptr)
        entry = std::make_unique<SourceProgress>();

    return *entry;
}

bool ARADocumentController::providesModelUpdateNotifications() const
{
    return const_cast<ARADocumentController*> (this)->getHostModelUpdateController() != nullptr;
}

std::atomic<float>& ARADocumentController::analysisStatusOf (void* audioSource)
{
    return progressOf (audioSource).status;
}

// Unlike progressOf it creates nothing; on false the output argument is left untouched.
bool ARADocumentController::getReportedAnalysisProgress (void* audioSource, float& progress) const
{
    const juce::ScopedLock sl (progressLock);
    const auto found = sourceProgress.find (audioSource);

    if (found == sourceProgress.end() || ! found->second->hasReported)
        return false;

    progress = found->second->reported;
    return true;
}

void ARADocumentController::setReportedAnalysisProgress (void* audioSource, float progress)
{
    auto& entry = progressOf (audioSource);
    auto* source = static_cast<ARA::PlugIn::AudioSource*> (audioSource);
    const juce::ScopedLock sl (progressLock);
    entry.reported = progress;
    entry.hasReported = true;

    // A job starts at 0 and always ends at 1 (also when it is withdrawn; its last progress may
    // say 1 before that), so the notices are started, updated, completed, once each run. The
    // library queues them without blocking for the host's next model update.
    if (progress <= 0.0f)
    {
        // The exchange silences repeats: reports of 0, 0, 0.4, 1, 1 lead to one started, one
        // updated with 0.4 and one completed.
        if (! std::exchange (entry.running, true))
            notifyAudioSourceAnalysisProgressStarted (source);
    }
    else if (progress >= 1.0f)
    {
        if (std::exchange (entry.running, false))
            notifyAudioSourceAnalysisProgressCompleted (source);
    }
    else if (entry.running)
    {
        notifyAudioSourceAnalysisProgressUpdated (source, progress);
    }
}

// Results are filed by persistent ID rather than by source object, which is why
// willUpdateAudioSourceProperties renames them.
bool ARADocumentController::hasAnalysisResult (const ARA::PlugIn::AudioSource& source) const
{
    return hasPitchTrackResult (persistentIdOf (source));
}

// Compares addresses and never reads through the argument, so it can be asked about a modification
// that may be gone already.
bool ARADocumentController::owns (const ARA::PlugIn::AudioModification* modification) const
{
    if (getDocument() == nullptr)
        return false;

    for (auto* source : getDocument()->getAudioSources())
        for (auto* m : source->getAudioModifications())
            if (m == modification)
                return true;

    return false;
}

bool ARADocumentController::owns (const ARA::PlugIn::PlaybackRegion* region) const
{
    if (getDocument() == nullptr)
        return false;

    for (auto* source : getDocument()->getAudioSources())
        for (auto* m : source->getAudioModifications())
            for (auto* r : m->getPlaybackRegions())
                if (r == region)
                    return true;

    return false;
}

//==============================================================================
void ARADocumentController::willBeginEditing() noexcept
{
    // The value describes one edit cycle: 0 until a modification is deactivated (-1) or
    // reactivated (1). The callbacks that add and remove region sequences act on it to save or
    // restore a track's state.
    undoState = 0;
}

void ARADocumentController::didEndEditing() noexcept
{
    // The edit is complete, so work put off during it is done here: waiting sources first, then
    // the modifications and regions each track still lacks.
    startPendingAnalyses();

    for (auto* track : collectTracks())
    {
        track->syncModifications();
        track->addPendingRegions();
        track->getEditor().refreshAfterDeletedClips();
    }

    refreshAllTracks();
}

void ARADocumentController::didAddMusicalContextToDocument (ARA::PlugIn::Document*, ARA::PlugIn::MusicalContext* context) noexcept
{
    updateTempoFromMusicalContext (context);
}

void ARADocumentController::willRemoveMusicalContextFromDocument (ARA::PlugIn::Document*, ARA::PlugIn::MusicalContext* context) noexcept
{
    // The key is the context's address, which must not linger: a later context could be allocated
    // at the same place.
    const juce::ScopedWriteLock sl (tempoLock);
    tempoGrids.erase (context);
}

void ARADocumentController::doUpdateMusicalContextContent (ARA::PlugIn::MusicalContext* context, const ARA::ARAContentTimeRange*,
                                                           ARA::ContentUpdateScopes) noexcept
{
    // The grid is replaced first, so that a track asking timeForQuarter while it reapplies its
    // loop gets the new tempo.
    updateTempoFromMusicalContext (context);

    for (auto* track : collectTracks())
        track->reapplyHostLoop();
}

void ARADocumentController::didAddRegionSequenceToDocument (ARA::PlugIn::Document*, ARA::PlugIn::RegionSequence* added) noexcept
{
    auto& sequence = *added;
    ARATrack* track = nullptr;

    if (editorTrack != nullptr)
    {
        // The editor that has been showing no host track becomes this sequence's, edits and all.
        track = editorTrack.get();
        track->setRegionSequence (&sequence);
        {
            const juce::ScopedWriteLock sl (trackListLock);
            // Moving the pointer leaves the track object where it is, so track stays valid, and
            // empties editorTrack for the next standalone editor.
            sequenceTracks[&sequence] = std::move (editorTrack);
        }
        registerWithTrackChooser (this, &track->getEditor());
    }
    else
    {
        auto made = std::make_unique<ARATrack> (this, &sequence);
        track = made.get();
        {
            const juce::ScopedWriteLock sl (trackListLock);
            sequenceTracks[&sequence] = std::move (made);
        }
        registerWithTrackChooser (this, &track->getEditor());
        // Only a newly made track looks for parked state here; the adopted editor above brings its
        // own.
        MainComponent::restoreParkedState (sequence.getOrderIndex(), &track->getEditor());
    }

    // In a cycle that reactivates a modification, the state saved when a sequence with this order
    // index was removed is put into the new track's editor. An index of -1 is not used as a key.
    if (undoState == 1 && track->orderIndex() != -1)
        restoreRemovedTrackState (*track);

    updateTempoFromMusicalContext (nullptr);
}

void ARADocumentController::restoreRemovedTrackState (ARATrack& track)
{
    auto* manager = MainComponentManager::getInstance();

    if (manager == nullptr)
        return;

    const auto found = manager->removedTrackStates.find (track.orderIndex());

    if (found == manager->removedTrackStates.end())
        return;

    // Taken out of the map before reading, so a stored state is used once. The stream reads the
    // block without copying it, so the block has to be declared first and live longer.
    const auto block = std::move (found->second);
    manager->removedTrackStates.erase (found);
    juce::MemoryInputStream stream (block, false);
    track.getEditor().getSession().readState (stream);
}

void ARADocumentController::willRemoveRegionSequenceFromDocument (ARA::PlugIn::Document*, ARA::PlugIn::RegionSequence* removed) noexcept
{
    auto& sequence = *removed;
    auto* track = trackForRegionSequence (&sequence);

    if (track == nullptr)
        return;

    // Only a removal that follows a deactivation in the same edit cycle keeps the session's state,
    // for restoreRemovedTrackState to pick up.
    if (undoState == -1 && track->orderIndex() != -1)
        storeRemovedTrackState (*track);

    // Both calls need the editor, so they come before the track is let go.
    parkRegisteredSources (*track);
    unregisterFromTrackChooser (this, &track->getEditor());

    std::unique_ptr<ARATrack> leaving;
    {
        const juce::ScopedWriteLock sl (trackListLock);
        const auto found = sequenceTracks.find (&sequence);
        leaving = std::move (found->second);
        sequenceTracks.erase (found);
    }
    // Deleted outside the lock: the audio callback must not wait for an editor's teardown.
}

void ARADocumentController::storeRemovedTrackState (ARATrack& track)
{
    auto* manager = MainComponentManager::getInstance();

    if (manager == nullptr)
        return;

    juce::MemoryOutputStream stream;
    track.getEditor().getSession().writeState (stream);
    // The order index is the key because the sequence object itself will not survive; a later
    // removal at the same index replaces the block.
    manager->removedTrackStates[track.orderIndex()] = stream.getMemoryBlock();
}

// Keeps the source data of a departing editor in the registry, where a cloned modification, for
// one, can still find it.
void ARADocumentController::parkRegisteredSources (const ARATrack& track)
{
    auto* registry = RestoredStateRegistry::getInstance();

    if (registry == nullptr)
        return;

    const DocumentOwner* editor = &track.getEditor().getSession();
    auto& registered = registry->registeredSources;

    // Runs backwards since erasing shifts the entries behind: with three entries it visits 2, 1
    // and 0, and testing before decrementing lets the unsigned index stop after 0.
    for (size_t i = registered.size(); i-- > 0;)
    {
        if (registered[i].editor != editor)
            continue;

        // Copied first, as erasing would invalidate a reference. The pointer to the departing
        // session is cleared, and the order index takes its place as the link to a track.
        auto entry = registered[i];
        registered.erase (registered.begin() + static_cast<std::ptrdiff_t> (i));
        entry.editor = nullptr;
        entry.trackKey = track.orderIndex();
        registry->parkedSources.push_back (entry);
    }
}

void ARADocumentController::willUpdateRegionSequenceProperties (ARA::PlugIn::RegionSequence* sequence,
                                                                ARA::PlugIn::PropertiesPtr<ARA::ARARegionSequenceProperties> properties) noexcept
{
    // Runs before the change, so the sequence still reports its old values and can be compared
    // with the new ones in properties.
    auto* track = trackForRegionSequence (sequence);

    if (track == nullptr)
        return;

    const auto name = araText (properties->name);

    if (name != track->getTrackName())
        track->setTrackName (name);

    // The colour is optional: implements checks that the host's structure is large enough to hold
    // the member before it is read.
    if (properties.implements<ARA_STRUCT_MEMBER (ARARegionSequenceProperties, color)>() && properties->color != nullptr)
        track->setTrackColour (*properties->color);

    if (properties->orderIndex != sequence->getOrderIndex())
    {
        if (HostEnvironment::current().isAax())
            MainComponent::restoreParkedState (properties->orderIndex, &track->getEditor());

        track->notifyHostContentChanged (false, false);
    }
}

void ARADocumentController::didAddPlaybackRegionToRegionSequence (ARA::PlugIn::RegionSequence* sequence,
                                                                  ARA::PlugIn::PlaybackRegion* region) noexcept
{
    if (auto* track = trackForRegionSequence (sequence))
        track->addPlaybackRegion (*region);

    updateTempoFromMusicalContext (nullptr);
}

void ARADocumentController::willRemovePlaybackRegionFromRegionSequence (ARA::PlugIn::RegionSequence* sequence,
                                                                       ARA::PlugIn::PlaybackRegion* region) noexcept
{
    if (auto* track = trackForRegionSequence (sequence))
        track->removePlaybackRegion (*region);
}

void ARADocumentController::didAddAudioSourceToDocument (ARA::PlugIn::Document*, ARA::PlugIn::AudioSource* source) noexcept
{
    // Entered as waiting first; if samples cannot be read yet, the source stays there until
    // didEnableAudioSourceSamplesAccess or the end of an edit tries again.
    pendingSources.insert (source);
    startPendingAnalyses();
}

void ARADocumentController::willRemoveAudioSourceFromDocument (ARA::PlugIn::Document*, ARA::PlugIn::AudioSource* removed) noexcept
{
    auto& source = *removed;
    // The job is withdrawn before the readers it may use are deleted or detached. The source must
    // not remain waiting either, since its pointer is about to go stale.
    cancelPendingAnalysis (source);
    pendingSources.erase (&source);

    const juce::ScopedLock readers (AraSourceReader::readerSetLock());

    for (auto* reader : std::set<AraSourceReader*> (sourceReaders))
    {
        if (reader->getAudioSource() != &source)
            continue;

        // Readers that others own stay alive but read silence from now on.
        if (isSteinbergHost)
            delete reader;
        else
            reader->detachSource();
    }
}

void ARADocumentController::willUpdateAudioSourceProperties (ARA::PlugIn::AudioSource* source,
                                                             ARA::PlugIn::PropertiesPtr<ARA::ARAAudioSourceProperties> properties) noexcept
{
    // The source still has its old ID at this point, so both are at hand for renaming the
    // analysis. An empty new ID is ignored.
    const auto newId = araText (properties->persistentID);
    const auto oldId = persistentIdOf (*source);

    if (newId.isEmpty() || newId == oldId)
        return;

    if (auto* task = PitchTrackTask::getInstance())
        task->renameAnalysisSource (oldId, newId, this);
}

void ARADocumentController::didEnableAudioSourceSamplesAccess (ARA::PlugIn::AudioSource* changed, bool enable) noexcept
{
    auto& source = *changed;

    if (enable)
    {
        startPendingAnalyses();

        for (auto* track : collectTracks())
        {
            track->syncModifications();
            track->addPendingRegions();
        }

        const juce::ScopedLock readers (AraSourceReader::readerSetLock());

        for (auto* reader : sourceReaders)
            if (reader->getAudioSource() == &source)
                reader->createHostReader();
    }
    else
    {
        // The job is stopped before the host readers it may read through are destroyed; a
        // withdrawn source goes back to waiting until access is enabled again.
        if (cancelPendingAnalysis (source))
            pendingSources.insert (&source);

        const juce::ScopedLock readers (AraSourceReader::readerSetLock());

        for (auto* reader : sourceReaders)
            if (reader->getAudioSource() == &source)
                reader->destroyHostReader();
    }
}

void ARADocumentController::willDeactivateAudioSourceForUndoHistory (ARA::PlugIn::AudioSource* source, bool) noexcept
{
    // A withdrawn analysis runs again once the source is active (startPendingAnalyses waits for it).
    if (cancelPendingAnalysis (*source))
        pendingSources.insert (source);
}

ARA::PlugIn::AudioModification* ARADocumentController::doCreateAudioModification (
    ARA::PlugIn::AudioSource* source, ARA::ARAAudioModificationHostRef hostRef,
    const ARA::PlugIn::AudioModification* clonedFrom) noexcept
{
    auto* modification = new ARAAudioModification (source, hostRef, clonedFrom);
    auto* registry = RestoredStateRegistry::getInstance();

    if (clonedFrom == nullptr || registry == nullptr)
        return modification;

    // The copy starts from its template's data: parked first, then shown by an ARA track, then any.
    const auto key = hostObjectOf (*clonedFrom);
    const auto ofTemplate = [key] (const RestoredStateRegistry::SourceEntry& e) { return e.modification == key; };
    const SourceData* found = nullptr;
    auto& parked = registry->parkedSources;
    auto& registered = registry->registeredSources;

    if (const auto p = std::find_if (parked.begin(), parked.end(), ofTemplate); p != parked.end())
        found = p->source;
    else if (const auto r = std::find_if (registered.begin(), registered.end(),
                                          [&ofTemplate] (const auto& e)
                                          { return ofTemplate (e) && e.editor != nullptr && e.editor->getAraTrack() != nullptr; });
             r != registered.end())
        found = r->source;
    else if (const auto any = std::find_if (registered.begin(), registered.end(), ofTemplate); any != registered.end())
        found = any->source;

    if (found != nullptr)
    {
        // The clone gets its own SourceData. The release call passes the pointer to the parked
        // entry, which names no editor and holds -1 where parkRegisteredSources stores an order
        // index.
        auto copy = std::make_unique<SourceData> (*found);
        copy->model = nullptr;   // parked: no model holds it
        parked.push_back ({ hostObjectOf (*modification), nullptr, copy.release(), -1 });
    }

    return modification;
}

void ARADocumentController::willDeactivateAudioModificationForUndoHistory (ARA::PlugIn::AudioModification*, bool deactivate) noexcept
{
    undoState = deactivate ? -1 : 1;
}

void ARADocumentController::willDestroyAudioModification (ARA::PlugIn::AudioModification* modification) noexcept
{
    // Every track lets go of it, whether it was handed over or still waits for its analysis.
    for (auto* track : allTracks())
        track->removeModification (*modification);

    // The registry files by a key made from the modification's pointer, so the entries must go
    // before another object can receive that address.
    RestoredStateRegistry::removeFor (hostObjectOf (*modification));
}

void ARADocumentController::willUpdatePlaybackRegionProperties (ARA::PlugIn::PlaybackRegion* region,
                                                                ARA::PlugIn::PropertiesPtr<ARA::ARAPlaybackRegionProperties> properties) noexcept
{
    // The sequence the region lies on before the change: the one whose track holds its clip.
    if (auto* track = trackForRegionSequence (region->getRegionSequence()))
        track->applyPlaybackRegionProperties (*region, *properties);
}

void ARADocumentController::didUpdatePlaybackRegionProperties (ARA::PlugIn::PlaybackRegion*) noexcept
{
    // The region may now end later than the grids reach; this runs after the update so that the
    // new end is seen.
    updateTempoFromMusicalContext (nullptr);
}

void ARADocumentController::willDestroyPlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept
{
    // Normally gone from its sequence's track already; no track may keep a freed region.
    for (auto* track : allTracks())
        if (track->holdsRegion (region))
            track->removePlaybackRegion (*region);
}

//==============================================================================
bool ARADocumentController::doIsAudioSourceContentAvailable (const ARA::PlugIn::AudioSource* source, ARA::ARAContentType type) noexcept
{
    // Notes are the one content type offered, and only once the analysis has a result.
    return type == ARA::kARAContentTypeNotes && hasAnalysisResult (*source);
}

bool ARADocumentController::doIsAudioSourceContentAnalysisIncomplete (const ARA::PlugIn::AudioSource* source,
                                                                     ARA::ARAContentType type) noexcept
{
    return type != ARA::kARAContentTypeNotes || ! hasAnalysisResult (*source);
}

void ARADocumentController::doRequestAudioSourceContentAnalysis (ARA::PlugIn::AudioSource*,
                                                                 const std::vector<ARA::ARAContentType>&) noexcept
{
    // Every source is analysed once it may be read; a request only hurries the waiting ones.
    startPendingAnalyses();
}

ARA::ARAContentGrade ARADocumentController::doGetAudioSourceContentGrade (const ARA::PlugIn::AudioSource*, ARA::ARAContentType) noexcept
{
    return ARA::kARAContentGradeDetected;
}

ARATrack* ARADocumentController::trackHoldingModification (const ARA::PlugIn::AudioModification& modification) const
{
    const auto key = hostObjectOf (modification);
    const auto tracks = collectTracks();
    // A modification counts as held once the editor's session maps it to a source. Only sequence
    // tracks are searched, not those of renderers or the standalone editor.
    const auto found = std::find_if (tracks.begin(), tracks.end(),
                                     [key] (ARATrack* t) { return t->getEditor().getSession().modificationSourceIds.count (key) != 0; });
    return found != tracks.end() ? *found : nullptr;
}

ARATrack* ARADocumentController::trackHoldingRegion (const ARA::PlugIn::PlaybackRegion& region) const
{
    const auto key = ARATrack::toHostObject (const_cast<ARA::PlugIn::PlaybackRegion*> (&region));
    const auto tracks = collectTracks();
    const auto found = std::find_if (tracks.begin(), tracks.end(),
                                     [key] (ARATrack* t) { return t->getEditor().getSession().regionToClipId.count (key) != 0; });
    return found != tracks.end() ? *found : nullptr;
}

bool ARADocumentController::doIsAudioModificationContentAvailable (const ARA::PlugIn::AudioModification* modification,
                                                                  ARA::ARAContentType type) noexcept
{
    // Modification notes come from a track, so they need one that holds the modification and not
    // just an analysis result.
    return type == ARA::kARAContentTypeNotes && trackHoldingModification (*modification) != nullptr;
}

ARA::ARAContentGrade ARADocumentController::doGetAudioModificationContentGrade (const ARA::PlugIn::AudioModification*,
                                                                               ARA::ARAContentType) noexcept
{
    return ARA::kARAContentGradeDetected;
}

bool ARADocumentController::doIsPlaybackRegionContentAvailable (const ARA::PlugIn::PlaybackRegion* region,
                                                               ARA::ARAContentType type) noexcept
{
    return type == ARA::kARAContentTypeNotes && trackHoldingRegion (*region) != nullptr;
}

ARA::ARAContentGrade ARADocumentController::doGetPlaybackRegionContentGrade (const ARA::PlugIn::PlaybackRegion*,
                                                                            ARA::ARAContentType) noexcept
{
    return ARA::kARAContentGradeDetected;
}

ARA::PlugIn::ContentReader* ARADocumentController::doCreateAudioSourceContentReader (ARA::PlugIn::AudioSource* source,
                                                                                    ARA::ARAContentType type,
                                                                                    const ARA::ARAContentTimeRange* range) noexcept
{
    if (type != ARA::kARAContentTypeNotes)
        return nullptr;

    return new ARANoteContentReader (*this, *source, range);
}

ARA::PlugIn::ContentReader* ARADocumentController::doCreateAudioModificationContentReader (ARA::PlugIn::AudioModification* modification,
                                                                                          ARA::ARAContentType type,
                                                                                          const ARA::ARAContentTimeRange* range) noexcept
{
    // Null both for other types and for a modification no track holds, so a reader is made only
    // with a track to read from.
    auto* track = type == ARA::kARAContentTypeNotes ? trackHoldingModification (*modification) : nullptr;
    return track != nullptr ? new ARANoteContentReader (*track, *modification, range) : nullptr;
}

ARA::PlugIn::ContentReader* ARADocumentController::doCreatePlaybackRegionContentReader (ARA::PlugIn::PlaybackRegion* region,
                                                                                       ARA::ARAContentType type,
                                                                                       const ARA::ARAContentTimeRange* range) noexcept
{
    auto* track = type == ARA::kARAContentTypeNotes ? trackHoldingRegion (*region) : nullptr;
    return track != nullptr ? new ARANoteContentReader (*track, *region, range) : nullptr;
}

//==============================================================================
ARA::PlugIn::PlaybackRenderer* ARADocumentController::doCreatePlaybackRenderer() noexcept
{
    return new ARAPlaybackRenderer (*this);
}

void ARADocumentController::doDestroyPlaybackRenderer (ARA::PlugIn::PlaybackRenderer* renderer) noexcept
{
    for (auto* track : collectTracks())
        track->updateHostState();

    delete renderer;
}

ARA::PlugIn::EditorRenderer* ARADocumentController::doCreateEditorRenderer() noexcept
{
    return new ARAEditorRenderer (*this);
}

void ARADocumentController::doDestroyEditorRenderer (ARA::PlugIn::EditorRenderer* renderer) noexcept
{
    // The track is filed under the renderer's address, so it goes before the renderer does.
    deleteRendererTrack (renderer);
    delete renderer;
}

void ARADocumentController::deleteRendererTrack (const ARA::PlugIn::EditorRenderer* renderer)
{
    // Does nothing for a renderer whose track was adopted by a sequence.
    rendererTracks.erase (renderer);
}

ARA::PlugIn::EditorView* ARADocumentController::doCreateEditorView() noexcept
{
    return new ARAEditorView (*this);
}

// Hands a renderer's track, with its editor, to a sequence; without such a track nothing happens.
void ARADocumentController::adoptRendererTrack (const ARA::PlugIn::EditorRenderer& renderer, ARA::PlugIn::RegionSequence& sequence)
{
    const auto found = rendererTracks.find (&renderer);

    if (found == rendererTracks.end())
        return;

    auto adopted = std::move (found->second);
    // Erased from here so that destroying the renderer later does not take the track along.
    rendererTracks.erase (found);
    auto* track = adopted.get();
    track->setRegionSequence (&sequence);

    std::unique_ptr<ARATrack> old;
    {
        const juce::ScopedWriteLock sl (trackListLock);
        // The lookup makes an empty slot when the sequence had no track, in which case old stays
        // null.
        auto& slot = sequenceTracks[&sequence];
        old = std::move (slot);
        slot = std::move (adopted);
    }

    registerWithTrackChooser (this, &track->getEditor());

    // A replaced track is unregistered while its editor still exists, then destroyed with the lock
    // released and before the refresh.
    if (old != nullptr)
        unregisterFromTrackChooser (this, &old->getEditor());

    old.reset();
    refreshAllTracks();
}
