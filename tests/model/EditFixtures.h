#pragma once

#include "model/HistoryEntry.h"
#include "model/Note.h"
#include "session/HostContentServices.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class DocumentModel;
class EditingSession;
class SourceData;

/** Everything an edit, its undo or its redo can change in a document, kept as bytes so that two
    states compare bit for bit: the sources (but those that only parked clips play), the live
    clips, the harmony timelines and the processing regions. Transient tool state (the span of an uncommitted drawing) is left out
    unless asked for. */
class DocumentSnapshot
{
public:
    DocumentSnapshot (const EditingSession& session, bool withDrawnSpan = false);

    /** Empty when equal, else the first part that differs. */
    juce::String differenceTo (const DocumentSnapshot& other) const;

private:
    void add (const juce::String& name, const void* data, size_t bytes);

    template <typename Container>
    void addValues (const juce::String& name, const Container& values);

    void addSource (const SourceData& source, bool withDrawnSpan);

    std::vector<std::pair<juce::String, std::vector<uint8_t>>> parts;
};

/** The first curve or segment whose live and backup copies differ, or empty. */
juce::String describeLiveBackupDifference (const SourceData& source);

/** A host side that counts what the session told it. */
struct RecordingHost : HostContentServices
{
    struct Notice { HostObject modification; int32_t flags; };

    void queueModificationContentChanged (HostObject modification, int32_t flags) override { notices.push_back ({ modification, flags }); }
    void resyncHostTracks (bool sendNow, bool removal) override { resyncs.push_back ({ sendNow, removal }); }
    void refreshAllTracks() override { ++refreshes; }
    void announceStateChanged() override { ++stateChanges; }

    void clear() { notices.clear(); resyncs.clear(); refreshes = 0; stateChanges = 0; }

    std::vector<Notice> notices;
    std::vector<std::pair<bool, bool>> resyncs;
    int refreshes = 0;
    int stateChanges = 0;
};

/** An edit record of the kind over the frames, with old and new values taken from the counts. */
EditRecord makeRecord (EditKind kind, int32_t sourceId, int32_t firstFrame, size_t valueCount);

/** The same for a kind given by its number, which may lie outside the named kinds. */
inline EditRecord makeRecord (int32_t kind, int32_t sourceId, int32_t firstFrame, size_t valueCount)
{
    return makeRecord (static_cast<EditKind> (kind), sourceId, firstFrame, valueCount);
}
