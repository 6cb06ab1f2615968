// The session's side of the analysis intake: pending analyses, finished and restored analyses that
// become sources and queued clips, the readers of results, the host maps of sources, the render
// states of pending clips and the document reset before a load.

#include "session/EditingSession.h"

#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackTask.h"
#include "analysis/ScaleDetection.h"
#include "model/AraTrackServices.h"
#include "model/Clip.h"
#include "model/RestoredStateRegistry.h"
#include "model/SourceData.h"
#include "resynthesis/TrackRenderState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

// Turns finished or restored analyses into sources, and queued clips into model clips with render
// states. Analyses wait in pendingAnalyses until a result or a restored data block is found;
// addFinishedAnalyses then makes the source and, outside ARA, queues a clip for it.
// applyPendingClips takes the queued clips whose source exists and leaves the others for a later
// call, which is why refreshAfterPitchTracking runs the two in this order. addPendingAnalyses
// fills the queue from three parallel lists, cut to the shortest, and empties them. The maps
// between modifications and sources change under the render locks.
void EditingSession::addPendingAnalyses (std::vector<HostObject>& modifications, std::vector<juce::String>& modificationIds,
                                        std::vector<juce::String>& sourceKeys)
{
    const auto count = std::min ({ modifications.size(), modificationIds.size(), sourceKeys.size() });

    for (size_t i = 0; i < count; ++i)
        pendingAnalyses.push_back ({ modifications[i], modificationIds[i], sourceKeys[i] });

    modifications.clear();
    modificationIds.clear();
    sourceKeys.clear();
}

// Tries the reader handed over by the analysis, then the one the result carries, then the file
// itself. The outcome can be empty, so callers must test it.
juce::OptionalScopedPointer<juce::AudioFormatReader> EditingSession::readerForResult (const PitchTrackResult& result) const
{
    using Reader = juce::OptionalScopedPointer<juce::AudioFormatReader>;

    // The analysed reader goes to the first taker; every later one opens the file again.
    if (auto handedOver = takePitchTrackResultReader (result.sourceId))
        return Reader (std::move (handedOver));

    if (result.reader != nullptr)
        return Reader (*result.reader);   // someone else's reader, shared as it is

    const auto path = result.isTransfer ? result.transferPath : result.sourceId;

    // An identifier that is no absolute path names no file that could be opened.
    if (! juce::File::isAbsolutePath (path))
        return {};

    return Reader (AudioFileOpener::open (juce::File (path)).reader);
}

void EditingSession::recordModification (HostObject modification, int32_t sourceId, const juce::String& name)
{
    // The host side looks sources up through these maps; they change with the renderers' maps.
    const ScopedRenderLocks locks (this);
    // emplace leaves an existing entry alone, so recording a modification again keeps its first id
    // and name.
    modificationSourceIds.emplace (modification, sourceId);
    sourceModifications.emplace (sourceId, modification);
    modificationNames.emplace (modification, name);
}

// A source counts as open from the moment its analysis is queued, not only once it is loaded.
bool EditingSession::isSourceOpen (const juce::String& sourceId) const
{
    if (sourceKeyIds.count (sourceId) > 0)
        return true;

    return std::any_of (pendingAnalyses.begin(), pendingAnalyses.end(),
                        [&sourceId] (const PendingAnalysis& p) { return p.sourceKey == sourceId; });
}

int32_t EditingSession::pendingClipSourceId (const PendingClipEntry& entry) const
{
    // A null modification must not be looked up: addSourceFromResult records file sources under
    // null, and the map would give the first of them to every file clip. Such entries carry their
    // source id themselves.
    if (entry.audioModification != nullptr)
        if (const auto found = modificationSourceIds.find (entry.audioModification); found != modificationSourceIds.end())
            return found->second;

    return entry.sourceId;
}

int32_t EditingSession::addClipOfPendingEntry (PendingClipEntry& entry, int32_t sourceId)
{
    // Transfers replace what they cover; the model does that and records it.
    return model.addTransferredClip (sourceId, entry.start, entry.end, entry.sourceStart, entry.sourceEnd,
                                     entry.stretch, entry.name, entry.isTransfer);
}

// Takes the reader out of the entry, so it works once per entry. The model's clip must exist
// before the call, or the state gets no range.
std::unique_ptr<TrackRenderState> EditingSession::makeRenderState (PendingClipEntry& entry, const SourceData& source,
                                                                  int32_t clipId) const
{
    auto state = std::make_unique<TrackRenderState> (source.analysisBlockSize, source.hopSize, source.sampleRate,
                                                     std::move (entry.reader));
    state->sourceId = source.id;

    if (const auto* clip = model.findClip (clipId))
        state->setRangeSeconds (clip->start, clip->effectiveEnd(), clip->sourceStart, clip->sourceEnd, clip->timeOffset());

    const double outputRate = outputSampleRate.load();

    // Source samples per output sample: 44100 to 48000 Hz gives 0.91875. While the output rate is
    // unknown, the resampler is left as it was built.
    if (outputRate > 0.0)
        state->resampler.setRatio (static_cast<float> (source.sampleRate / outputRate));

    state->fadeIn = entry.fadeIn;
    state->fadeOut = entry.fadeOut;
    state->name = entry.trackName;
    state->isTransfer = entry.isTransfer;
    return state;
}

//==============================================================================
void EditingSession::addFinishedAnalyses()
{
    if (! isAraMode())
    {
        // Goes backwards so that an erase does not shift the entries still to come.
        for (size_t i = pendingAnalyses.size(); i-- > 0;)
        {
            if (! hasPitchTrackResult (pendingAnalyses[i].sourceKey))
                continue;

            // A copy, because takeOverResult gets a reference and the entry itself is erased
            // first.
            const auto pending = pendingAnalyses[i];
            pendingAnalyses.erase (pendingAnalyses.begin() + static_cast<std::ptrdiff_t> (i));
            takeOverResult (pending);
        }
    }
    else
    {
        const auto trackKey = araTrackServices != nullptr ? araTrackServices->regionSequenceIndex() : -1;

        // Loading restored data removes every entry of its modification, so the index is re-checked.
        for (size_t i = pendingAnalyses.size(); i-- > 0;)
            if (i < pendingAnalyses.size())
                takeOverAraEntry (i, trackKey);
    }

    commandStatusChanged();
}

void EditingSession::takeOverResult (const PendingAnalysis& pending)
{
    // Dereferenced without a test, so the caller must have seen hasPitchTrackResult succeed for
    // this key. The copy is this method's own and can be moved on below.
    auto result = *getPitchTrackResult (pending.sourceKey);
    auto reader = readerForResult (result);
    // These fields and the reader are taken out before the result is moved into the new source.
    const bool isTransfer = result.isTransfer;
    const auto transferPath = result.transferPath;
    const auto analysisRate = result.sampleRate;

    const auto sourceId = addSourceFromResult (std::move (result), nullptr, {}, {}, true);
    const auto* source = model.findSource (sourceId);
    // The time of the last frame serves as the source's length. Without a source or frames it is
    // 0, and so is the length of a file's clip.
    const double lastFrameTime = source != nullptr && source->frameTimes.size() > 0
                                     ? double (source->frameTimes[source->frameTimes.size() - 1])
                                     : 0.0;

    double start = 0.0;
    double end = lastFrameTime;

    if (isTransfer)
    {
        // A transfer recording lies where it was recorded; without its reader, at its analysed length.
        const double rate = reader != nullptr && reader->sampleRate > 0.0 ? reader->sampleRate : analysisRate;
        // For a start sample of 96000 and a reader with 240000 samples at 48000 Hz, the clip runs
        // from 2 s to 7 s. With no usable rate it starts at 0.
        start = rate > 0.0 ? double (transferStartSample.load()) / rate : 0.0;
        end = reader != nullptr && rate > 0.0 ? double (reader->lengthInSamples) / rate + start : start + lastFrameTime;
    }

    // There is no host region or modification here, so the source id ties the entry to its source.
    // isTransfer also fills both fade arguments: transfers fade at either end, whole files do not.
    addPendingClip (nullptr, nullptr, start, end, 0.0, lastFrameTime, 1.0, isTransfer, isTransfer, std::move (reader),
                    isTransfer, transferPath, sourceId, {});
}

void EditingSession::takeOverAraEntry (size_t index, int32_t trackKey)
{
    // A copy, since both branches remove the entry while its values are still needed.
    const auto pending = pendingAnalyses[index];
    // A restored block goes before a fresh analysis: the result is looked at only when there is no
    // block for this modification and track.
    const auto block = RestoredStateRegistry::indexOfDataBlock (pending.modification, trackKey);

    if (block < 0)
    {
        // No result yet: the entry stays queued, and the track services keep the modification as
        // pending.
        if (! hasPitchTrackResult (pending.sourceKey))
            return;

        // When several entries name one modification, the first makes the source and the rest are
        // just removed.
        if (modificationSourceIds.count (pending.modification) == 0)
            addSourceFromResult (*getPitchTrackResult (pending.sourceKey), pending.modification, pending.modificationId,
                                 pending.sourceKey, true);

        pendingAnalyses.erase (pendingAnalyses.begin() + static_cast<std::ptrdiff_t> (index));
    }
    else
    {
        auto* registry = RestoredStateRegistry::getInstance();
        auto& blocks = registry->restoredBlocks;
        {
            // The stream reads the block's memory without copying it; the inner scope ends the
            // stream before the block is erased.
            juce::MemoryInputStream stream (blocks[size_t (block)].data, false);
            loadSourceData (pending.modification, pending.modificationId, stream, registry->archiveVersion);
        }
        // Erased whether or not the data could be loaded, so a block is tried once. The entry in
        // pendingAnalyses was already removed by loadSourceData.
        blocks.erase (blocks.begin() + block);
    }

    if (araTrackServices != nullptr)
        araTrackServices->clearPendingModification (pending.modification, pending.modificationId);
}

//==============================================================================
int32_t EditingSession::addSourceFromResult (PitchTrackResult result, HostObject modification,
                                             const juce::String& modificationName, const juce::String& sourceKey,
                                             bool refresh)
{
    // A negative padding leaves the session's present value in force.
    if (result.endPadding >= 0)
        endPaddingSamples = result.endPadding;

    float referenceFrequency = model.getReferenceFrequency();

    if (view != nullptr)
    {
        const auto entered = view->referenceFrequencyEntered();

        // A frequency entered in the view wins over the model's, provided it is a finite number
        // above zero; an empty or unusable entry thus cannot reach the source.
        if (std::isfinite (entered) && entered > 0.0f)
            referenceFrequency = entered;
    }

    const auto id = model.nextSourceId();
    auto* source = model.insertSource (std::make_unique<SourceData> (&model, id, result, referenceFrequency));

    // Registers the pointer that insertSource returned, the source now in the model. File sources
    // have no modification and stay out of the registry.
    if (modification != nullptr)
        RestoredStateRegistry::registerSource (modification, this, source);

    recordModification (modification, id, modificationName);

    // A file has no key of its own here: it is known by its path, the result's identifier.
    sourceKeyIds.emplace (sourceKey.isNotEmpty() ? sourceKey : result.sourceId, id);

    if (refresh)
    {
        refreshAfterAnalysisLoad (true);

        if (view != nullptr)
            view->documentTempoChanged();
    }

    if (view != nullptr)
        view->sourcesChanged();

    return id;
}

void EditingSession::loadSourceData (HostObject modification, const juce::String& name, juce::InputStream& stream,
                                     int32_t archiveVersion)
{
    // The waiting entries go even if the data turns out unreadable. This can remove several at
    // once, which is why addFinishedAnalyses checks its index again.
    pendingAnalyses.erase (std::remove_if (pendingAnalyses.begin(), pendingAnalyses.end(),
                                           [modification] (const PendingAnalysis& p) { return p.modification == modification; }),
                           pendingAnalyses.end());

    // Read and check before anything is replaced: damaged data leaves the old source in place.
    auto loaded = SourceData::readChecked (&model, stream, archiveVersion);

    if (loaded == nullptr)
        return;

    {
        // Renderers may be playing the source that is replaced.
        const ScopedRenderLocks locks (this);
        // Each renderer's own lock is held as well, against threads that take just that one. A
        // ScopedLock can be neither copied nor moved, so the vector holds them by pointer. They
        // are released before the render locks, in reverse order of declaration.
        std::vector<std::unique_ptr<juce::ScopedLock>> stateLocks;

        for (auto& entry : trackRenderers)
            stateLocks.push_back (std::make_unique<juce::ScopedLock> (entry.second->lock));

        int32_t id = model.nextSourceId();

        if (const auto known = modificationSourceIds.find (modification); known != modificationSourceIds.end())
        {
            // A known modification keeps its id, so clips and maps that refer to the source by
            // number stay valid after the exchange.
            id = known->second;

            // Out of the model first, then freed once: by the registry when it lists it, else here.
            if (auto old = model.releaseSource (id); old != nullptr && RestoredStateRegistry::destroyRegisteredSource (old.get()))
                old.release();
        }

        // The id must be set before the insert. Afterwards loaded is empty, and the returned
        // pointer is the one to use.
        loaded->id = id;
        auto* source = model.insertSource (std::move (loaded));

        if (modification != nullptr)
        {
            RestoredStateRegistry::registerSource (modification, this, source);
            recordModification (modification, id, name);
        }

        if (view != nullptr)
            view->sourceDataLoaded();
    }

    // The flag is true while exactly one modification is known; sources loaded after that report
    // their scales with it off.
    refreshAfterAnalysisLoad (modificationSourceIds.size() == 1);

    if (view != nullptr)
        view->sourcesChanged();
}

int32_t EditingSession::linkSourceData (HostObject lookup, HostObject fallback, HostObject modification,
                                        const juce::String& name)
{
    const bool anyTrack = araTrackServices != nullptr && araTrackServices->runsAsAax();
    // Looks under the first key, then under the fallback if there is one. When both fail, the
    // result is -1 and the model is unchanged.
    const SourceData* found = RestoredStateRegistry::findSource (lookup, anyTrack);

    if (found == nullptr && fallback != nullptr)
        found = RestoredStateRegistry::findFallbackSource (fallback);

    if (found == nullptr)
        return -1;

    const auto id = model.addSource (*found);

    if (modification != nullptr)
    {
        // Registers the source under the new id, not the one that was found, so this modification
        // can be looked up by itself later.
        RestoredStateRegistry::registerSource (modification, this, model.findSource (id));
        recordModification (modification, id, name);
    }

    refreshAfterAnalysisLoad (modificationSourceIds.size() == 1);
    commandStatusChanged();
    // Comes after recordModification, because notifyContentChanged looks the id up in
    // sourceModifications. Without that entry it would resync the host's tracks instead of
    // announcing the one modification.
    notifyContentChanged (id, true);

    if (view != nullptr)
        view->sourcesChanged();

    return id;
}

void EditingSession::attachRegisteredSource (HostObject modification)
{
    if (araTrackServices == nullptr)
        return;

    auto& track = *araTrackServices;
    const auto trackKey = track.regionSequenceIndex();
    // A restored block for this track means takeOverAraEntry will build the source from it, so
    // nothing is linked now.
    const bool restored = trackKey != -1 && RestoredStateRegistry::indexOfDataBlock (modification, trackKey) != -1;
    const bool registered = RestoredStateRegistry::findSource (modification, track.runsAsAax()) != nullptr;
    const auto copiedFrom = track.copiedFrom (modification);
    const auto persistentId = track.persistentIdOf (modification);

    // Waits when there is restored data to load, or when the modification is neither a copy nor
    // registered and so has nothing to link to. One that is already linked is not added again.
    if (restored || (copiedFrom == nullptr && ! registered))
    {
        if (! track.isLinkedModification (modification))
            track.addWaitingModification (modification, persistentId);
    }
    else
    {
        const auto lookup = copiedFrom != nullptr ? copiedFrom : modification;
        // Covers a copy of a copy: if C was copied from B and B from A, the lookup tries B and
        // then A.
        const auto fallback = copiedFrom != nullptr ? track.copiedFrom (copiedFrom) : nullptr;

        if (linkSourceData (lookup, fallback, modification, persistentId) != -1)
            track.addLinkedModification (modification, persistentId);
        else
            track.addWaitingModification (modification, persistentId);
    }

    // Done last, as copiedFrom is read above. It runs on both paths, so a later call no longer
    // treats the modification as a fresh copy.
    track.clearCopiedFrom (modification);
}

void EditingSession::refreshAfterAnalysisLoad (bool applyScale)
{
    // Works on the voiced pitches of the whole model, not just the newest source. Without a match
    // the previously detected tonic and scale remain.
    const auto scales = detectScales (model.voicedPitchValues());

    if (scales.empty())
        return;

    detectedTonic = scales.front().tonic;
    detectedScale = scales.front().scaleIndex;

    if (view != nullptr)
        view->scalesDetected (scales, applyScale);
}

//==============================================================================
void EditingSession::refreshAfterPitchTracking()
{
    if (view != nullptr)
        view->historyWillChange();

    addFinishedAnalyses();

    std::set<HostObject> appliedRegions;
    applyPendingClips (appliedRegions, false);

    // The set holds the regions applied in this very call, since applyPendingClips empties it at
    // the start.
    if (isAraMode() && araTrackServices != nullptr)
        araTrackServices->notifyRegionNotesChanged (appliedRegions);

    if (view != nullptr)
        view->pitchTrackingApplied();
}

void EditingSession::showAnalysisProgress (const juce::String& title, const juce::String& text, double progress,
                                           bool takeFocus)
{
    if (view != nullptr)
        view->showAnalysisProgress (title, text, progress, takeFocus);
}

void EditingSession::hideAnalysisProgress()
{
    if (view != nullptr)
        view->hideAnalysisProgress();
}

bool EditingSession::isOnScreen() const
{
    return view != nullptr && view->isOnScreen();
}

void EditingSession::commandStatusChanged()
{
    if (view != nullptr)
        view->commandStatusChanged();
}

//==============================================================================
void EditingSession::addPendingClip (HostObject hostRegion, HostObject audioModification, double start, double end,
                                     double sourceStart, double sourceEnd, double stretch, bool fadeIn, bool fadeOut,
                                     juce::OptionalScopedPointer<juce::AudioFormatReader> reader, bool isTransfer,
                                     const juce::String& trackName, int32_t sourceId, const juce::String& clipName)
{
    PendingClipEntry entry;
    entry.hostRegion = hostRegion;
    entry.audioModification = audioModification;
    entry.start = start;
    entry.end = end;
    entry.sourceStart = sourceStart;
    entry.sourceEnd = sourceEnd;
    entry.stretch = stretch;
    entry.fadeIn = fadeIn;
    entry.fadeOut = fadeOut;
    entry.reader = std::move (reader);
    entry.sourceId = sourceId;
    entry.name = clipName;
    entry.isTransfer = isTransfer;
    entry.trackName = trackName;
    // Moved, not copied, because the entry may own its reader.
    pendingClips.push_back (std::move (entry));
}

void EditingSession::applyPendingClips (std::set<HostObject>& appliedRegions, bool suppressScroll)
{
    appliedRegions.clear();

    // Only the clips of the first application scroll the panel to where they start.
    const bool firstApplication = ! clipsApplied;
    std::optional<double> earliestStart;
    bool anyApplied = false;
    {
        const ScopedRenderLocks locks (this);

        // Goes backwards so that erasing at i leaves the lower indices valid; the clip queued last
        // is therefore applied first.
        for (size_t i = pendingClips.size(); i-- > 0;)
        {
            const auto sourceId = pendingClipSourceId (pendingClips[i]);
            const auto* source = model.findSource (sourceId);

            // The source has not arrived yet: the entry stays queued for a later call.
            if (source == nullptr)
                continue;

            // From here until the erase below, the slot in pendingClips is an emptied shell. Use
            // entry instead.
            auto entry = std::move (pendingClips[i]);

            // The clip comes before the render state, which takes its range from it.
            const auto clipId = addClipOfPendingEntry (entry, sourceId);

            if (entry.hostRegion != nullptr)
                regionToClipId.emplace (entry.hostRegion, clipId);

            trackRenderers[clipId] = makeRenderState (entry, *source, clipId);

            if (isStandalone())
            {
                updateResamplingRatios();
                seekTracks (nullptr, -1, 0, true, false, false);
            }

            // clipsApplied is set further down, so the very first clip still sees false here and
            // the ones after it see true.
            if (view != nullptr)
                view->pendingClipApplied (suppressScroll || clipsApplied, ! suppressScroll);

            pendingClips.erase (pendingClips.begin() + static_cast<std::ptrdiff_t> (i));

            // Starts of 4.0 and then 2.5 give 4.0 and then 2.5. On later applications the value
            // stays unset.
            if (firstApplication)
                earliestStart = std::min (earliestStart.value_or (entry.start), entry.start);

            clipsApplied = true;
            anyApplied = true;
            appliedRegions.insert (entry.hostRegion);
        }

        if (view != nullptr)
            view->pendingClipsApplied (earliestStart, suppressScroll);
    }

    // When no clip was applied, the engines and the other instances are left alone.
    if (anyApplied)
    {
        // Outside the render locks: building engines must not hold up the processing threads.
        assignResynthesisEngines();

        if (view != nullptr)
            view->notifyOtherInstances();
    }
}

//==============================================================================
void EditingSession::resetDocument()
{
    if (view != nullptr)
        view->documentWillBeReset();
    {
        const ScopedRenderLocks locks (this);

        while (! trackRenderers.empty())
        {
            // Copied, because the erase frees the key it came from. Taking begin() anew each round
            // avoids keeping an iterator across the erase.
            const auto clipId = trackRenderers.begin()->first;
            model.deleteClip (clipId);
            trackRenderers.erase (clipId);
        }

        // Parked states belong to removed clips; left here, syncTrackRenderers could bring one
        // back for a clip of the next document with the same id.
        parkedTrackRenderers.clear();
        // Takes the clips that had no render state and were therefore not reached by the loop.
        model.deleteAllClips();

        if (view != nullptr)
            view->clipsReset();
    }

    // Runs with the render locks released and the renderer map already empty.
    assignResynthesisEngines();

    // Removes every source with the history steps that name it, and the rest of the history.
    model.removeAllSources();

    // The host side looks clips and sources up through these on its own threads.
    const ScopedRenderLocks locks (this);
    modificationSourceIds.clear();
    sourceModifications.clear();
    regionToClipId.clear();
}
