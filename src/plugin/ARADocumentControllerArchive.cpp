// The ARA document archive: every modification's source data, every source's analysis result,
// every track's editor state and the states of tracks the host removed for its undo history.

#include "analysis/PitchTrackTask.h"
#include "model/RestoredStateRegistry.h"
#include "model/SourceData.h"
#include "persistence/AnalysisResultBlock.h"
#include "persistence/SerializationInputStream.h"
#include "persistence/SerializationOutputStream.h"
#include "persistence/StreamVectors.h"
#include "plugin/ARADocumentController.h"
#include "plugin/AraArchiveStreams.h"
#include "plugin/AraText.h"
#include "plugin/ARATrack.h"
#include "platform/HostEnvironment.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"

#include <algorithm>

namespace
{
    // Offsets count from the start of the data section, not of the archive, so they can be
    // recorded while that section is still being built. One modification may have several entries,
    // told apart by trackKey, the order index of the track that held it.
    struct ModificationEntry { juce::String persistentId; int32_t trackKey = -1, offset = 0, size = 0; };
    // No size is kept here: the block is read from its offset by readAnalysisResultBlock, which
    // has to find the end by itself.
    struct AnalysisEntry     { juce::String persistentId; int32_t offset = 0; };
    struct TrackEntry        { int32_t trackKey = -1, offset = 0, size = 0; };

    // The least bytes each stored entry takes: a count above what the rest could hold is damage.
    constexpr int64_t modificationEntryBytes = 4 + 3 * 4, analysisEntryBytes = 4 + 4, trackEntryBytes = 3 * 4;

    // The position where the next write will land. Taken before and after a write it gives both
    // numbers of an entry: 40 before and 100 after mean offset 40 and size 60.
    int32_t offsetOf (const juce::MemoryOutputStream& data)
    {
        return static_cast<int32_t> (data.getDataSize());
    }

    /** Bytes [offset, offset + size) of the data section, both clamped to what it holds. */
    juce::MemoryBlock copyBlock (const juce::MemoryBlock& data, int32_t offset, int32_t size)
    {
        // The start is clamped first, so the unsigned subtraction below cannot wrap. With 100
        // bytes held, offset 90 and size 50 give the last 10 bytes, offset 120 gives an empty
        // block, and a negative size counts as 0.
        const auto start = static_cast<size_t> (std::clamp<int64_t> (offset, 0, static_cast<int64_t> (data.getSize())));
        const auto length = std::min (static_cast<size_t> (std::max (0, size)), data.getSize() - start);
        return { static_cast<const char*> (data.getData()) + start, length };
    }

    std::unique_ptr<juce::MemoryInputStream> streamAt (const juce::MemoryBlock& data, int32_t offset)
    {
        // The stream refers to the block without copying it, so the block must outlive the stream.
        // Only the start is clamped: a reader can run on past its own entry, up to the end of the
        // section.
        auto stream = std::make_unique<juce::MemoryInputStream> (data, false);
        stream->setPosition (std::clamp<int64_t> (offset, 0, static_cast<int64_t> (data.getSize())));
        return stream;
    }

    /** A restored result that could build a source: consistent lengths, a real format, notes inside. */
    bool isUsableResult (const PitchTrackResult& r)
    {
        // The cap of 2^30 keeps the count positive once it is narrowed to the 32-bit type the
        // notes are compared in.
        const auto frames = static_cast<int32_t> (std::min<size_t> (r.frameCount(), 1u << 30));
        const bool notesInside = std::all_of (r.notes.begin(), r.notes.end(), [frames] (const Note& n)
        {
            // An empty note passes, and endFrame may equal the frame count: with 100 frames, a
            // note from 40 to 100 is accepted and one from 40 to 101 is not.
            return n.firstFrame >= 0 && n.firstFrame <= n.endFrame && n.endFrame <= frames;
        });

        // The comparison with zero also turns away NaN, which compares false; isfinite is there
        // for infinity.
        return r.hasConsistentLengths() && notesInside && r.sampleRate > 0.0 && std::isfinite (r.sampleRate)
            && r.blockSize > 0 && r.hopSize > 0;
    }

    /** Whether the host says the archive was written in a format this build reads. Hosts of the
        first draft generation cannot say; their archives are taken as ours. */
    bool isReadableArchive (ARA::PlugIn::HostArchiveReader& reader, const ARA::ARAFactory& factory,
                            ARA::ARAAPIGeneration generation)
    {
        if (generation < ARA::kARAAPIGeneration_2_0_Final)
            return true;

        const auto* id = reader.getDocumentArchiveID();

        // From this generation on the host is expected to name the format, so a missing ID means
        // refusal, not the benefit of the doubt given above.
        if (id == nullptr)
            return false;

        if (std::strcmp (id, factory.documentArchiveID) == 0)
            return true;

        for (ARA::ARASize i = 0; i < factory.compatibleDocumentArchiveIDsCount; ++i)
            if (std::strcmp (id, factory.compatibleDocumentArchiveIDs[i]) == 0)
                return true;

        return false;
    }
}

//==============================================================================
bool ARADocumentController::doStoreObjectsToArchive (ARA::PlugIn::HostArchiveWriter* hostWriter,
                                                     const ARA::PlugIn::StoreObjectsFilter* filter) noexcept
{
    AraArchiveOutputStream writer (*hostWriter);
    writer.reportProgress (0.0f);

    const auto& sources = filter->getAudioSourcesToStore();
    const auto& modifications = filter->getAudioModificationsToStore();

    // The blocks are collected in memory first because the entry tables come before them in the
    // archive, and their offsets are known only once the blocks have been written.
    juce::MemoryOutputStream data;
    std::vector<ModificationEntry> modificationEntries;
    std::vector<AnalysisEntry> analysisEntries;
    std::vector<TrackEntry> trackEntries;
    const auto tracks = collectTracks();

    for (auto* modification : modifications)
    {
        const auto key = ARATrack::toHostObject (const_cast<ARA::PlugIn::AudioModification*> (modification));
        bool lastWrote = false;

        for (auto* track : tracks)
        {
            auto& editor = track->getEditor();
            if (editor.getSession().modificationSourceIds.count (key) == 0)
                continue;

            // The offset has to be taken before the write moves the end. A modification held by
            // two tracks gets two entries, each with its own copy of the data and its track's
            // order index.
            const auto offset = offsetOf (data);
            lastWrote = editor.getSession().model.writeSourceReference (key, editor.getSession().modificationSourceIds, data);

            if (lastWrote)
                modificationEntries.push_back ({ persistentIdOf (*modification), track->orderIndex(), offset, offsetOf (data) - offset });
        }

        if (lastWrote)
            continue;

        // Held by no track: the sources parked from tracks the host removed for its undo history.
        if (auto* registry = RestoredStateRegistry::getInstance())
            for (const auto& parked : registry->parkedSources)
                if (parked.modification == key && parked.source != nullptr)
                {
                    // The parked source keeps the key of the track it came from, so that a restore
                    // can still match it to a track at that position.
                    const auto offset = offsetOf (data);
                    parked.source->write (data);
                    modificationEntries.push_back ({ persistentIdOf (*modification), parked.trackKey, offset, offsetOf (data) - offset });
                }
    }

    for (auto* source : sources)
    {
        const auto sourceId = persistentIdOf (*source);

        if (! hasPitchTrackResult (sourceId))
            continue;

        // The entry is made before the block is written, as the end of the data is at this moment
        // the start of the block.
        analysisEntries.push_back ({ sourceId, offsetOf (data) });
        const auto result = getPitchTrackResult (sourceId);
        writeAnalysisResultBlock (*result, data);
    }

    // When the host stores only some objects and no document data, the track table stays empty,
    // but its zero count is still written, so the layout does not change.
    if (filter->shouldStoreDocumentData())
    {
        for (auto* track : tracks)
        {
            const auto offset = offsetOf (data);
            auto& editor = track->getEditor();
            // The session state and the chooser row share one entry, and the restore reads them in
            // this same order from one stream.
            editor.getSession().writeState (data);
            MainComponent::writeTrackChooserRow (this, &editor, data);
            trackEntries.push_back ({ track->orderIndex(), offset, offsetOf (data) - offset });
        }
    }

    {
        // The archive is laid out as version, modification table, analysis table, track table,
        // section size, section and removed track states. The restore reads it strictly in
        // sequence, so a change of order or width here must be matched there.
        SerializationOutputStream out (&writer);
        out.writeInt (archiveVersion);

        out.writeInt (static_cast<int> (modificationEntries.size()));
        for (const auto& e : modificationEntries)
        {
            out.writeString (e.persistentId);
            out.writeInt (e.trackKey);
            out.writeInt (e.offset);
            out.writeInt (e.size);
        }

        out.writeInt (static_cast<int> (analysisEntries.size()));
        for (const auto& e : analysisEntries)
        {
            out.writeString (e.persistentId);
            out.writeInt (e.offset);
        }

        out.writeInt (static_cast<int> (trackEntries.size()));
        for (const auto& e : trackEntries)
        {
            out.writeInt (e.trackKey);
            out.writeInt (e.offset);
            out.writeInt (e.size);
        }

        out.writeInt (offsetOf (data));
        out.write (data.getData(), data.getDataSize());

        if (const auto* manager = MainComponentManager::getInstance())
        {
            out.writeInt (static_cast<int> (manager->removedTrackStates.size()));
            for (const auto& [trackKey, block] : manager->removedTrackStates)
            {
                out.writeInt (trackKey);
                out.writeInt (static_cast<int> (block.getSize()));
                out.write (block.getData(), block.getSize());
            }
        }
        else
        {
            // The count is written even without a manager, because readDataBlocks expects one
            // after the section.
            out.writeInt (0);
        }

        // Flushing comes before the check, so that a failure while the last bytes go out is
        // counted too.
        out.flush();

        if (! out.succeeded())
            return false;
    }

    writer.reportProgress (1.0f);
    return ! writer.hasFailed();
}

//==============================================================================
bool ARADocumentController::doRestoreObjectsFromArchive (ARA::PlugIn::HostArchiveReader* hostReader,
                                                         const ARA::PlugIn::RestoreObjectsFilter* filter) noexcept
{
    // This comes before anything is read or changed: a refused archive leaves the tracks and the
    // registry as they were.
    if (! isReadableArchive (*hostReader, *getFactory(), getUsedApiGeneration()))
        return false;

    AraArchiveInputStream reader (*hostReader);

    // An empty archive is a success with nothing to restore.
    if (reader.getTotalLength() == 0)
        return true;

    reader.reportProgress (0.0f);
    SerializationInputStream input (reader);
    const auto tracks = collectTracks();

    if (input.isDamaged())
    {
        for (auto* track : tracks)
            track->getEditor().getSession().damagedData = true;
        return false;
    }

    const auto version = input.readInt();

    // A version from 2 up only sets a flag on each track and still reports success; none of its
    // content is applied. Lower versions go on, and the number is passed to the source data
    // loader.
    if (version >= 2)
    {
        for (auto* track : tracks)
            track->getEditor().getSession().newerVersion = true;
        return true;
    }

    auto* registry = RestoredStateRegistry::getInstance();
    // The blocks put into the registry further down are given no version of their own, so it is
    // kept here for whoever loads them.
    if (registry != nullptr)
        registry->archiveVersion = version;

    std::vector<ModificationEntry> modificationEntries;
    // An entry takes at least 16 bytes, so 160 remaining bytes can hold no more than 10. The loop
    // also stops when the input runs out, and all three tables must be read through to reach the
    // section behind them.
    for (int32_t i = 0, n = readItemCount (input, modificationEntryBytes); i < n && ! input.isExhausted(); ++i)
    {
        ModificationEntry e;
        e.persistentId = input.readString();
        e.trackKey = input.readInt();
        e.offset = input.readInt();
        e.size = input.readInt();
        modificationEntries.push_back (e);
    }

    std::vector<AnalysisEntry> analysisEntries;
    for (int32_t i = 0, n = readItemCount (input, analysisEntryBytes); i < n && ! input.isExhausted(); ++i)
    {
        AnalysisEntry e;
        e.persistentId = input.readString();
        e.offset = input.readInt();
        analysisEntries.push_back (e);
    }

    std::vector<TrackEntry> trackEntries;
    for (int32_t i = 0, n = readItemCount (input, trackEntryBytes); i < n && ! input.isExhausted(); ++i)
    {
        TrackEntry e;
        e.trackKey = input.readInt();
        e.offset = input.readInt();
        e.size = input.readInt();
        trackEntries.push_back (e);
    }

    // Nothing is allocated from the stored size: the section is read as far as the archive holds it.
    const auto dataSize = input.isExhausted() ? 0 : input.readInt();
    if (dataSize <= 0)
        return true;

    juce::MemoryBlock data;
    {
        // The stream trims the block to the bytes really written when it is destroyed, so the
        // inner scope must close before data.getSize() is used. If the archive ends early the
        // block is simply shorter, and the clamping helpers deal with offsets beyond it.
        juce::MemoryOutputStream section (data, false);
        section.writeFromInputStream (input, dataSize);
    }

    // The host's current objects for archived persistent IDs.
    for (const auto& e : modificationEntries)
    {
        auto* current = filter->getAudioModificationToRestoreStateWithID (e.persistentId.toRawUTF8());
        if (current == nullptr)
            continue;

        // Both the ID and the order index must match. The ID alone would not do, since a
        // modification held by two tracks has two entries and each must reach its own track.
        const auto taker = std::find_if (tracks.begin(), tracks.end(), [&] (ARATrack* t)
        {
            return (t->trackModificationIds.count (e.persistentId) != 0 || t->handedOverIds.count (e.persistentId) != 0)
                && t->orderIndex() == e.trackKey;
        });

        if (taker != tracks.end())
        {
            auto stream = streamAt (data, e.offset);
            (*taker)->restoreModificationData (current, *stream, version);
        }
        else if (registry != nullptr)
        {
            // The block is copied because the section is local to this call.
            registry->restoredBlocks.push_back ({ ARATrack::toHostObject (current), e.trackKey, copyBlock (data, e.offset, e.size) });
        }
    }

    for (const auto& e : analysisEntries)
    {
        auto* current = filter->getAudioSourceToRestoreStateWithID (e.persistentId.toRawUTF8());
        if (current == nullptr)
            continue;

        auto stream = streamAt (data, e.offset);
        auto result = readAnalysisResultBlock (*stream);
        // The check comes before the pending analysis is cancelled, so a source whose stored
        // result is unusable keeps its place in the queue and is analysed afresh.
        if (! isUsableResult (result))
            continue;

        // The current object may have another ID than the archived one, so the result is filed
        // under the current ID.
        result.sourceId = persistentIdOf (*current);
        cancelPendingAnalysis (*current);
        // Taking the source off the pending set keeps startPendingAnalyses, called below, from
        // analysing it again.
        pendingSources.erase (current);

        if (auto* task = PitchTrackTask::getInstance())
            task->addResult (result);
    }

    if (filter->shouldRestoreDocumentData())
    {
        for (const auto& e : trackEntries)
        {
            const auto owner = std::find_if (tracks.begin(), tracks.end(), [&] (ARATrack* t) { return t->orderIndex() == e.trackKey; });

            if (owner != tracks.end())
            {
                auto stream = streamAt (data, e.offset);
                auto& editor = (*owner)->getEditor();
                // The chooser row directly follows the session state, so it can only be found if
                // that state was read successfully.
                if (editor.getSession().readState (*stream))
                    MainComponent::readTrackChooserRow (this, &editor, *stream);
            }
            else if (auto* manager = MainComponentManager::getInstance())
            {
                // With no track at this order index, the state is copied and parked under its key.
                manager->parkedStates[e.trackKey] = copyBlock (data, e.offset, e.size);
            }
        }

        // The entries above were read from the section's own block, so the input still stands just
        // behind the section, where the removed track states begin.
        MainComponentManager::readDataBlocks (input);
    }

    reader.reportProgress (1.0f);
    startPendingAnalyses();

    // This waits until source data, results and editor states are in place, so the tracks sync
    // against what was restored. On AAX it is not done here.
    if (! HostEnvironment::current().isAax())
        for (auto* track : tracks)
        {
            track->syncModifications();
            track->addPendingRegions();
        }

    // What was read before a host read error stays applied; the failure is only reported.
    return ! reader.hasFailed();
}

//==============================================================================
void ARATrack::restoreModificationData (ARA::PlugIn::AudioModification* modification, juce::MemoryInputStream& data, int32_t version)
{
    if (modification == nullptr)
        return;

    handedOverModifications.insert (modification);
    // The search for a taker consults this set as well, so a later restore of the same ID can
    // still find this track after the modification has left trackModifications.
    handedOverIds.insert (::persistentIdOf (*modification));
    getEditor().getSession().loadSourceData (toHostObject (modification), ::persistentIdOf (*modification), data, version);
    trackModifications.erase (modification);
}

void MainComponentManager::readDataBlocks (juce::InputStream& stream)
{
    auto* manager = getInstance();
    // A key and a size of 4 bytes each; the block itself may be empty.
    constexpr int64_t leastEntryBytes = 2 * 4;

    for (int32_t i = 0, n = readItemCount (stream, leastEntryBytes); i < n && ! stream.isExhausted(); ++i)
    {
        const auto key = stream.readInt();
        const auto size = std::max (0, stream.readInt());

        if (manager == nullptr)
        {
            // Without a manager the bytes must still be passed over, or the next key would be read
            // from the middle of this block.
            stream.skipNextBytes (size);
            continue;
        }

        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            out.writeFromInputStream (stream, size);
        }
        // A state already held under the key is replaced, so of two entries with the same key the
        // later one stays. The move waits for the inner scope to end, when the block has its final
        // size.
        manager->removedTrackStates[key] = std::move (block);
    }
}
