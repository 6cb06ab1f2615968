#pragma once

#include "model/HostObject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class DocumentOwner;
class SourceData;

/** The process-wide record of which editor shows which ARA audio modification's source, of the
    serialised sources an archive restore left for tracks not set up yet, and of the sources of
    tracks the host removed (parked under the removed track's key, so that a track that later takes
    the same key finds them again).

    The registry owns every SourceData it lists (in ARA mode a model only refers to them). It frees
    one only after the editor showing it has let go of it: the source leaves that editor's model
    with its clips and render states first. Message thread; created with the process-wide objects,
    absent otherwise, and every static call then answers null or -1 or does nothing. */
class RestoredStateRegistry
{
public:
    struct SourceEntry
    {
        HostObject modification = nullptr;
        DocumentOwner* editor = nullptr;   // null once that editor is gone
        SourceData* source = nullptr;      // owned
        int32_t trackKey = -1;
    };

    struct DataBlock
    {
        HostObject modification = nullptr;
        int32_t trackKey = -1;
        juce::MemoryBlock data;            // one serialised SourceData
    };

    RestoredStateRegistry() = default;
    ~RestoredStateRegistry();

    static RestoredStateRegistry* createInstance();
    static void deleteInstance();
    static RestoredStateRegistry* getInstance() noexcept { return instance; }

    /** Appends {modification, editor, source, -1} and frees every parked source of the modification. */
    static void registerSource (HostObject modification, DocumentOwner* editor, SourceData* source);

    /** The parked source of the modification for the current track key (any key with anyTrack),
        else a registered one shown by an editor of the current track (any editor with anyTrack),
        else any registered one; null when none. */
    static SourceData* findSource (HostObject modification, bool anyTrack);

    /** The modification's only data block, or among several the one of the track; -1 when none. */
    static int32_t indexOfDataBlock (HostObject modification, int32_t trackKey);

    /** For a modification copied from the given one: its parked source for the current track key,
        else one registered by an editor of the current track, else any registered one; or null. */
    static SourceData* findFallbackSource (HostObject modification);

    /** Removes the entries of the source and frees it; false (nothing freed) when none lists it.
        The caller has taken it out of its model already. */
    static bool destroyRegisteredSource (const SourceData* source);

    /** The host destroyed the modification: its registered and parked entries go with their
        sources (out of the editors showing them first), and its data blocks with their bytes. */
    static void removeFor (HostObject modification);

    /** The editor is going away: entries keep their sources but no longer name it. */
    static void forgetEditor (const DocumentOwner* editor);

    /** The region-sequence order index of the editor's ARA track, -1 for none. */
    static int32_t trackKeyOf (const DocumentOwner* editor);

    std::vector<SourceEntry> registeredSources;
    std::vector<DataBlock> restoredBlocks;
    std::vector<SourceEntry> parkedSources;
    int32_t archiveVersion = 1;
    int32_t currentTrackKey = -1;

private:
    static void destroyEntry (SourceEntry& entry);

    static RestoredStateRegistry* instance;

    JUCE_DECLARE_NON_COPYABLE (RestoredStateRegistry)
};
