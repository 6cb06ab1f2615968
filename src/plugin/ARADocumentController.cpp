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
#include "plugin/HostEnvironment.h"
#include "plugin/TrackChoosersByOwner.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"

#include <algorithm>

namespace
{
    constexpr const char* algorithmName = "Vocals";

    bool isValidText (const juce::String& text)
    {
        return juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), std::numeric_limits<int>::max());
    }

    HostObject hostObjectOf (ara::AudioModification& m) { return ARATrack::toHostObject (&m); }
}

ARADocumentController::ARADocumentController (const ara::HostInstance& host)
    : ara::DocumentControllerBase (host),
      isSteinbergHost (HostEnvironment::current().isSteinbergHost())
{
    acquireProjectProperties (this);
    createTrackChooserFor (this);
    processingAlgorithmProperties = { sizeof (ara::ProcessingAlgorithmProperties), algorithmName, algorithmName };
}

ARADocumentController::~ARADocumentController()
{
    cancelOwnAnalyses();
    teardown();

    rendererTracks.clear();

    decltype (sequenceTracks) leaving;
    {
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

void ARADocumentController::willDestroyDocument()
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
ARATrack* ARADocumentController::getOrCreateTrackFor (ara::EditorRenderer* renderer)
{
    if (auto* known = trackOfRenderer (renderer))
        return known;

    auto& track = rendererTracks[renderer];
    track = std::make_unique<ARATrack> (this, nullptr);
    refreshAllTracks();
    updateTempoFromMusicalContext (nullptr);
    return track.get();
}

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

ARATrack* ARADocumentController::trackForRegionSequence (const ara::RegionSequence* sequence) const
{
    const auto found = sequenceTracks.find (sequence);
    return found != sequenceTracks.end() ? found->second.get() : nullptr;
}

ARATrack* ARADocumentController::trackOfRenderer (const ara::EditorRenderer* renderer) const
{
    const auto found = rendererTracks.find (renderer);
    return found != rendererTracks.end() ? found->second.get() : nullptr;
}

std::vector<ARATrack*> ARADocumentController::collectTracks() const
{
    const juce::ScopedReadLock sl (trackListLock);
    std::vector<ARATrack*> tracks;

    for (const auto& entry : sequenceTracks)
        tracks.push_back (entry.second.get());

    return tracks;
}

std::vector<ARATrack*> ARADocumentController::sequenceTracksFor (const ARATrack* track) const
{
    if (track != nullptr && (track == editorTrack.get()
                             || std::any_of (rendererTracks.begin(), rendererTracks.end(),
                                             [track] (const auto& e) { return e.second.get() == track; })))
        return {};

    return collectTracks();
}

bool ARADocumentController::ownsEditor (const MainComponent* editor) const
{
    if (editorTrack != nullptr && &editorTrack->getEditor() == editor)
        return true;

    return std::any_of (rendererTracks.begin(), rendererTracks.end(),
                        [editor] (const auto& e) { return &e.second->getEditor() == editor; });
}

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
    const ara::MusicalContext* context = nullptr;

    for (auto* track : allTracks())
        if (&track->getEditor() == editor && track->getRegionSequence() != nullptr)
            context = track->getRegionSequence()->getMusicalContext();

    if (context == nullptr && ! getDocument().musicalContexts.empty())
        context = getDocument().musicalContexts.front().get();

    const juce::ScopedReadLock sl (tempoLock);
    const auto found = tempoGrids.find (context);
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

void ARADocumentController::updateTempoFromMusicalContext (ara::MusicalContext* changedContext)
{
    double needed = 0.0;

    for (const auto& context : getDocument().musicalContexts)
        if (tempoGrids.count (context.get()) != 0)
            for (auto* sequence : context->regionSequences)
                for (auto* region : sequence->playbackRegions)
                    needed = std::max (needed, double (float (region->getEndInPlaybackTime())));

    needed = std::max (needed, minimumGridLength);
    needed += std::min (gridMarginSeconds, gridMarginFraction * needed);

    for (const auto& context : getDocument().musicalContexts)
    {
        const auto found = tempoGrids.find (context.get());
        const auto length = found != tempoGrids.end() ? double (found->second.length) : 0.0;

        if (context.get() != changedContext && found != tempoGrids.end() && length >= needed)
            continue;

        // Read outside the lock: the audio thread keeps using the old grid meanwhile.
        auto grid = AraTempoGrid::read (getHostInstance().contentAccess, context->getHostRef(), needed);
        const juce::ScopedWriteLock sl (tempoLock);
        tempoGrids[context.get()] = std::move (grid);
    }
}

//==============================================================================
ARADocumentController::FoundReader ARADocumentController::findSourceReader (ara::AudioSource& source)
{
    if (isSteinbergHost)
    {
        const juce::ScopedLock readers (AraSourceReader::readerSetLock());

        for (auto* reader : sourceReaders)
            if (reader->getAudioSource() == &source)
                return { reader, true };
    }

    return { new AraSourceReader (*this, source), isSteinbergHost };
}

void ARADocumentController::startPendingAnalyses()
{
    auto* task = PitchTrackTask::getInstance();

    if (pendingSources.empty() || task == nullptr)
        return;

    for (auto* source : std::set<ara::AudioSource*> (pendingSources))
    {
        // Without samples access, or while the host keeps it for its undo history, it waits.
        if (! source->isSampleAccessEnabled() || source->isDeactivatedForUndoHistory())
            continue;

        const auto id = source->getPersistentId();

        if (! task->hasPitchTrackResult (id))
        {
            const auto found = findSourceReader (*source);
            PitchTrackResult request;
            request.reader = found.reader;
            request.audioSource = source;
            request.sourceId = id;
            request.documentController = this;

            if (found.kept)
                task->queuePitchTrackRequest (request);
            else
                task->queuePitchTrackRequest (request, std::unique_ptr<juce::AudioFormatReader> (found.reader));
        }

        pendingSources.erase (source);
    }

    task->startPendingPitchTrackJobs();
}

bool ARADocumentController::cancelPendingAnalysis (ara::AudioSource& source)
{
    auto* task = PitchTrackTask::getInstance();
    return task != nullptr && task->cancelPitchTrackJob (source.getPersistentId(), this);
}

//==============================================================================
void ARADocumentController::willBeginEditing()
{
    undoState = 0;
}

void ARADocumentController::didEndEditing()
{
    startPendingAnalyses();

    for (auto* track : collectTracks())
    {
        track->syncModifications();
        track->addPendingRegions();
    }

    refreshAllTracks();
}

void ARADocumentController::didAddMusicalContextToDocument (ara::MusicalContext& context)
{
    updateTempoFromMusicalContext (&context);
}

void ARADocumentController::willRemoveMusicalContextFromDocument (ara::MusicalContext& context)
{
    const juce::ScopedWriteLock sl (tempoLock);
    tempoGrids.erase (&context);
}

void ARADocumentController::doUpdateMusicalContextContent (ara::MusicalContext& context, const ara::ContentTimeRange*,
                                                           ara::ContentUpdateFlags)
{
    updateTempoFromMusicalContext (&context);

    for (auto* track : collectTracks())
        track->reapplyHostLoop();
}

void ARADocumentController::didAddRegionSequenceToDocument (ara::RegionSequence& sequence)
{
    ARATrack* track = nullptr;

    if (editorTrack != nullptr)
    {
        // The editor that has been showing no host track becomes this sequence's, edits and all.
        track = editorTrack.get();
        track->setRegionSequence (&sequence);
        {
            const juce::ScopedWriteLock sl (trackListLock);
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
        MainComponent::restoreParkedState (sequence.getOrderIndex(), &track->getEditor());
    }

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

    const auto block = std::move (found->second);
    manager->removedTrackStates.erase (found);
    juce::MemoryInputStream stream (block, false);
    track.getEditor().readState (stream);
}

void ARADocumentController::willRemoveRegionSequenceFromDocument (ara::RegionSequence& sequence)
{
    auto* track = trackForRegionSequence (&sequence);

    if (track == nullptr)
        return;

    if (undoState == -1 && track->orderIndex() != -1 && ! isTearingDown())
        storeRemovedTrackState (*track);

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
    track.getEditor().writeState (stream);
    manager->removedTrackStates[track.orderIndex()] = stream.getMemoryBlock();
}

void ARADocumentController::parkRegisteredSources (const ARATrack& track)
{
    auto* registry = RestoredStateRegistry::getInstance();

    if (registry == nullptr)
        return;

    const DocumentOwner* editor = &track.getEditor();
    auto& registered = registry->registeredSources;

    for (size_t i = registered.size(); i-- > 0;)
    {
        if (registered[i].editor != editor)
            continue;

        auto entry = registered[i];
        registered.erase (registered.begin() + static_cast<std::ptrdiff_t> (i));
        entry.editor = nullptr;
        entry.trackKey = track.orderIndex();
        registry->parkedSources.push_back (entry);
    }
}

void ARADocumentController::willUpdateRegionSequenceProperties (ara::RegionSequence& sequence,
                                                                const ara::RegionSequenceProperties& properties)
{
    auto* track = trackForRegionSequence (&sequence);

    if (track == nullptr)
        return;

    const auto name = properties.hasName && isValidText (properties.name) ? properties.name : juce::String();

    if (name != track->getTrackName())
        track->setTrackName (name);

    if (properties.hasColour)
        track->setTrackColour (properties.colour);

    if (properties.orderIndex != sequence.getOrderIndex())
    {
        if (HostEnvironment::current().isAax())
            MainComponent::restoreParkedState (properties.orderIndex, &track->getEditor());

        track->notifyHostContentChanged (false, false);
    }
}

void ARADocumentController::didAddPlaybackRegionToRegionSequence (ara::RegionSequence& sequence, ara::PlaybackRegion& region)
{
    if (auto* track = trackForRegionSequence (&sequence))
        track->addPlaybackRegion (region);

    updateTempoFromMusicalContext (nullptr);
}

void ARADocumentController::willRemovePlaybackRegionFromRegionSequence (ara::RegionSequence& sequence,
                                                                       ara::PlaybackRegion& region)
{
    if (auto* track = trackForRegionSequence (&sequence))
        track->removePlaybackRegion (region);
}

void ARADocumentController::didAddAudioSourceToDocument (ara::AudioSource& source)
{
    pendingSources.insert (&source);
    startPendingAnalyses();
}

void ARADocumentController::willRemoveAudioSourceFromDocument (ara::AudioSource& source)
{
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

void ARADocumentController::willUpdateAudioSourceProperties (ara::AudioSource& source,
                                                             const ara::AudioSourceProperties& properties)
{
    const auto& newId = properties.persistentId;

    if (newId.isEmpty() || ! isValidText (newId) || newId == source.getPersistentId())
        return;

    if (auto* task = PitchTrackTask::getInstance())
        task->renameAnalysisSource (source.getPersistentId(), newId, this);
}

void ARADocumentController::didEnableAudioSourceSamplesAccess (ara::AudioSource& source, bool enable)
{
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
        if (cancelPendingAnalysis (source))
            pendingSources.insert (&source);

        const juce::ScopedLock readers (AraSourceReader::readerSetLock());

        for (auto* reader : sourceReaders)
            if (reader->getAudioSource() == &source)
                reader->destroyHostReader();
    }
}

void ARADocumentController::willDeactivateAudioSourceForUndoHistory (ara::AudioSource& source, bool)
{
    // A withdrawn analysis runs again once the source is active (startPendingAnalyses waits for it).
    if (cancelPendingAnalysis (source))
        pendingSources.insert (&source);
}

std::unique_ptr<ara::AudioModification> ARADocumentController::doCreateAudioModification (
    ara::AudioSource& source, ara::HostRef hostRef, const ara::AudioModificationProperties& properties,
    ara::AudioModification* clonedFrom)
{
    auto modification = std::make_unique<ARAAudioModification> (source, hostRef, properties, clonedFrom);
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
        auto copy = std::make_unique<SourceData> (*found);
        copy->model = nullptr;   // parked: no model holds it
        parked.push_back ({ hostObjectOf (*modification), nullptr, copy.release(), -1 });
    }

    return modification;
}

void ARADocumentController::willDeactivateAudioModificationForUndoHistory (ara::AudioModification&, bool deactivate)
{
    undoState = deactivate ? -1 : 1;
}

void ARADocumentController::willDestroyAudioModification (ara::AudioModification& modification)
{
    // Every track lets go of it, whether it was handed over or still waits for its analysis.
    for (auto* track : allTracks())
        track->removeModification (modification);

    RestoredStateRegistry::removeFor (hostObjectOf (modification));
}

void ARADocumentController::willUpdatePlaybackRegionProperties (ara::PlaybackRegion& region,
                                                                const ara::PlaybackRegionProperties& properties)
{
    if (auto* track = trackForRegionSequence (region.getRegionSequence()))
        track->applyPlaybackRegionProperties (region, properties);
}

void ARADocumentController::didUpdatePlaybackRegionProperties (ara::PlaybackRegion&)
{
    updateTempoFromMusicalContext (nullptr);
}

void ARADocumentController::willDestroyPlaybackRegion (ara::PlaybackRegion& region)
{
    // Normally gone from its sequence's track already; no track may keep a freed region.
    for (auto* track : allTracks())
        if (track->holdsRegion (&region))
            track->removePlaybackRegion (region);
}

//==============================================================================
bool ARADocumentController::doIsAudioSourceContentAvailable (ara::AudioSource& source, ara::ContentType type)
{
    return type == ara::ContentType::notes && hasPitchTrackResult (source.getPersistentId());
}

bool ARADocumentController::doIsAudioSourceContentAnalysisIncomplete (ara::AudioSource& source, ara::ContentType type)
{
    return type != ara::ContentType::notes || ! hasPitchTrackResult (source.getPersistentId());
}

ara::ContentGrade ARADocumentController::doGetAudioSourceContentGrade (ara::AudioSource&, ara::ContentType)
{
    return ara::ContentGrade::detected;
}

ARATrack* ARADocumentController::trackHoldingModification (ara::AudioModification& modification) const
{
    const auto key = hostObjectOf (modification);
    const auto tracks = collectTracks();
    const auto found = std::find_if (tracks.begin(), tracks.end(),
                                     [key] (ARATrack* t) { return t->getEditor().modificationSourceIds.count (key) != 0; });
    return found != tracks.end() ? *found : nullptr;
}

ARATrack* ARADocumentController::trackHoldingRegion (ara::PlaybackRegion& region) const
{
    const auto key = ARATrack::toHostObject (&region);
    const auto tracks = collectTracks();
    const auto found = std::find_if (tracks.begin(), tracks.end(),
                                     [key] (ARATrack* t) { return t->getEditor().regionToClipId.count (key) != 0; });
    return found != tracks.end() ? *found : nullptr;
}

bool ARADocumentController::doIsAudioModificationContentAvailable (ara::AudioModification& modification, ara::ContentType type)
{
    return type == ara::ContentType::notes && trackHoldingModification (modification) != nullptr;
}

ara::ContentGrade ARADocumentController::doGetAudioModificationContentGrade (ara::AudioModification&, ara::ContentType)
{
    return ara::ContentGrade::detected;
}

bool ARADocumentController::doIsPlaybackRegionContentAvailable (ara::PlaybackRegion& region, ara::ContentType type)
{
    return type == ara::ContentType::notes && trackHoldingRegion (region) != nullptr;
}

std::unique_ptr<ara::ContentReader> ARADocumentController::doCreateAudioSourceContentReader (ara::AudioSource& source, ara::ContentType type,
                                                                                           const ara::ContentTimeRange* range)
{
    if (type != ara::ContentType::notes)
        return {};

    return std::make_unique<ARANoteContentReader> (*this, source, range);
}

std::unique_ptr<ara::ContentReader> ARADocumentController::doCreateAudioModificationContentReader (ara::AudioModification& modification,
                                                                                                 ara::ContentType type,
                                                                                                 const ara::ContentTimeRange* range)
{
    auto* track = type == ara::ContentType::notes ? trackHoldingModification (modification) : nullptr;
    return track != nullptr ? std::make_unique<ARANoteContentReader> (*track, modification, range) : nullptr;
}

std::unique_ptr<ara::ContentReader> ARADocumentController::doCreatePlaybackRegionContentReader (ara::PlaybackRegion& region, ara::ContentType type,
                                                                                              const ara::ContentTimeRange* range)
{
    auto* track = type == ara::ContentType::notes ? trackHoldingRegion (region) : nullptr;
    return track != nullptr ? std::make_unique<ARANoteContentReader> (*track, region, range) : nullptr;
}

ara::ContentGrade ARADocumentController::doGetPlaybackRegionContentGrade (ara::PlaybackRegion&, ara::ContentType)
{
    return ara::ContentGrade::detected;
}

//==============================================================================
std::unique_ptr<ara::PlaybackRenderer> ARADocumentController::doCreatePlaybackRenderer()
{
    return std::make_unique<ARAPlaybackRenderer> (*this);
}

void ARADocumentController::doDestroyPlaybackRenderer (std::unique_ptr<ara::PlaybackRenderer>)
{
    for (auto* track : collectTracks())
        track->updateHostState();
}

std::unique_ptr<ara::EditorRenderer> ARADocumentController::doCreateEditorRenderer()
{
    return std::make_unique<ARAEditorRenderer> (*this);
}

void ARADocumentController::doDestroyEditorRenderer (std::unique_ptr<ara::EditorRenderer> renderer)
{
    rendererTracks.erase (renderer.get());
}

void ARADocumentController::deleteRendererTrack (const ara::EditorRenderer* renderer)
{
    rendererTracks.erase (renderer);
}

std::unique_ptr<ara::EditorView> ARADocumentController::doCreateEditorView()
{
    return std::make_unique<ARAEditorView> (*this);
}

void ARADocumentController::adoptRendererTrack (ara::EditorRenderer& renderer, ara::RegionSequence& sequence)
{
    const auto found = rendererTracks.find (&renderer);

    if (found == rendererTracks.end())
        return;

    auto adopted = std::move (found->second);
    rendererTracks.erase (found);
    auto* track = adopted.get();
    track->setRegionSequence (&sequence);

    std::unique_ptr<ARATrack> old;
    {
        const juce::ScopedWriteLock sl (trackListLock);
        auto& slot = sequenceTracks[&sequence];
        old = std::move (slot);
        slot = std::move (adopted);
    }

    registerWithTrackChooser (this, &track->getEditor());

    if (old != nullptr)
        unregisterFromTrackChooser (this, &old->getEditor());

    old.reset();
    refreshAllTracks();
}
