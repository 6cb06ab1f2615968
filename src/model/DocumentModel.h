#pragma once

#include "model/AtomicSnapshot.h"
#include "model/DefaultTempo.h"
#include "model/HistoryEntry.h"
#include "model/HostObject.h"
#include "model/Note.h"
#include "model/TimeRange.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class Clip;
class DocumentOwner;
class RenderLocks;
class SourceData;

/** The editable document of one editor: its analysed sources and the clips that place them on the
    timeline, by int id; clip stacking and overlaps; harmony voice timelines; the reference
    frequency; the tables the edit operations share; and the undo history.

    The model has no lock of its own and changes on the message thread. Changes that can race with
    rendering run under the owning editor's render locks (B, then A): the callers take them for
    clip changes; adding and removing sources take them here, because those change the map that
    every renderer looks its source up in. */
class DocumentModel
{
public:
    using FrameSpan = std::pair<int32_t, int32_t>;

    /** The owner may be null for a model without an editor; it is then never in ARA mode. */
    explicit DocumentModel (DocumentOwner* owningEditor);
    ~DocumentModel();

    void initTables();

    DocumentOwner* getOwner() const noexcept { return owner; }

    /** Bound to an ARA track: the ARA side then owns the sources. */
    bool isAraMode() const noexcept;

    //==============================================================================
    /** The largest id in use plus 1, or 0. */
    int32_t nextSourceId() const;

    /** The largest id among live and parked clips plus 1, or 0: a parked clip's id is never reused
        while undo can still bring it back. */
    int32_t nextClipId() const;

    //==============================================================================
    /** Stores a copy of the source under a new id (the copy's model and id are set) and returns the id. */
    int32_t addSource (const SourceData& source);

    /** Stores a source built for this model under its own id (replacing nothing: the id must be
        free). Outside ARA mode the model owns it; in ARA mode the caller hands it on to the ARA side. */
    SourceData* insertSource (std::unique_ptr<SourceData> source);

    /** Removes the source, the history records that refer to it and its live clips. */
    void removeSource (int32_t sourceId);

    /** Takes the source out of the map (under the render locks) without touching its clips and
        hands it to the caller, which holds the render locks while it puts a replacement under the
        same id. Null for an unknown id. */
    std::unique_ptr<SourceData> releaseSource (int32_t sourceId);

    using SourceMap = std::map<int32_t, std::unique_ptr<SourceData>>;

    SourceData* findSource (int32_t sourceId) const;
    const SourceMap& getSources() const noexcept { return sources; }

    //==============================================================================
    /** Makes a live clip under the next clip id and returns the id. The caller holds the render
        locks and rebuilds the overlaps. */
    int32_t addClip (int32_t sourceId, double start, double end, double sourceStart, double sourceEnd,
                     double stretch, const juce::String& name);

    /** Parks a live clip for undo; nothing for other ids. */
    void removeClip (int32_t clipId);

    /** Brings a parked clip back; nothing for other ids. */
    void restoreClip (int32_t clipId);

    /** Destroys a live clip, clears the history's focus on it and rebuilds overlaps and hidden ranges. */
    void deleteClip (int32_t clipId);

    /** Destroys every live and parked clip. */
    void deleteAllClips();

    Clip* findClip (int32_t clipId) const;
    Clip* findRemovedClip (int32_t clipId) const;
    const std::map<int32_t, std::unique_ptr<Clip>>& getClips() const noexcept        { return clips; }
    const std::map<int32_t, std::unique_ptr<Clip>>& getRemovedClips() const noexcept { return removedClips; }

    //==============================================================================
    void updateMaxLevel();
    float getMaxLevel() const noexcept { return maxLevel; }

    /** The largest computed clip end (Clip::endTime), at least 0. */
    float lastClipEnd() const;

    /** The largest effective clip end, at least 0. */
    float lastClipEndTime() const;

    /** Mean pitch of the voiced frames of all live clips; 0 when there is none. */
    float averageVoicedPitch() const;

    /** The first live clip, in id order, that shows at the time; -1 when none. */
    int32_t clipAtTime (float time) const;

    /** Frame ranges of the runs of consecutive notes of the set, clipped into [firstFrame, endFrame). */
    std::vector<FrameSpan> noteFrameRanges (int32_t sourceId, int32_t firstFrame, int32_t endFrame,
                                            const NoteIndexSet& notes) const;

    /** The pitch of every voiced frame of every source, sources in id order. */
    std::vector<float> voicedPitchValues() const;

    /** Keeps every curve at the same absolute frequency under a new reference (Hz). */
    void setReferenceFrequency (float frequency);
    float getReferenceFrequency() const noexcept { return referenceFrequency; }

    double getTempo() const noexcept { return tempo; }
    void setTempo (double newTempo) noexcept { tempo = newTempo; }

    bool isRestoredFromState() const noexcept { return restoredFromState; }
    void setRestoredFromState (bool restored) noexcept { restoredFromState = restored; }

    //==============================================================================
    /** Finds the intervals in which clips overlap and resets the stacking order to content-start order. */
    void rebuildClipOverlaps();

    /** Gives every clip behind the front clip of an overlap the interval's frames as a hidden range. */
    void rebuildHiddenRanges (bool publish);

    /** Publishes every clip's hidden ranges into its saved copy. */
    void snapshotHiddenRanges();

    /** The ids of all clips that take part in an overlap. */
    std::set<int32_t> overlappingClipIds() const;

    const std::vector<TimeRange>& getOverlapIntervals() const noexcept           { return overlapIntervals; }
    const std::vector<std::set<int32_t>>& getOverlapClipSets() const noexcept    { return overlapClipSets; }
    const std::map<int32_t, std::set<int32_t>>& getClipOverlaps() const noexcept { return clipOverlaps; }
    const std::deque<int32_t>& getClipOrder() const noexcept                     { return clipOrder; }

    //==============================================================================
    // Stored form (src/persistence/DocumentModelStream.cpp).

    /** Writes the sources that a clip uses, the live clips, the harmony timelines, tempo and
        reference; bound to an ARA track the sources and clips are two zero counts. */
    void write (juce::OutputStream& output, bool boundToAraTrack) const;

    /** Reads what write wrote into a model that holds none of its ids; clips named in
        missingClipIds are parked. False, with the model unchanged, when the block is damaged (cut
        short, or a source or value that cannot be real). The version is not used by this block. */
    bool read (juce::InputStream& input, int32_t streamVersion, const std::set<int32_t>& missingClipIds);

    /** Writes the stored block of the source that the editor's map gives the modification;
        false, with nothing written, when the map or the model has none. */
    bool writeSourceReference (HostObject modification, const std::map<HostObject, int32_t>& sourceIds,
                               juce::OutputStream& output) const;

    /** Whether any live clip plays the source. */
    bool sourceHasClip (int32_t sourceId) const;

    /** Removes every source with its live clips and empties the history: the document side of
        emptying an editor before a load. */
    void removeAllSources();

    //==============================================================================
    const std::vector<HistoryEntry>& getHistory() const noexcept { return history; }
    int32_t getHistoryIndex() const noexcept { return historyIndex; }

    /** Drops the redo branch, appends the entry and makes it the one undo takes back; nothing else. */
    void appendHistoryEntry (HistoryEntry entry);

    /** Records one user action: appends its records as one step (dropping the redo branch), raises
        the edit counters of the frames they cover, tells the host what changed and refreshes the
        editor's menus. */
    void pushHistory (std::vector<EditRecord> records, int32_t focusClipId);

    /** Takes back the current step; the focus and the clip overlaps only with computeFocus. */
    UndoFocus undoStep (bool computeFocus);

    /** Applies the step after the current one again. */
    UndoFocus redoStep (bool computeFocus);

    /** Tells the host which sources the records changed (every source for the kinds without one). */
    void notifyRecordsChanged (const std::vector<EditRecord>& records);

    /** The first record of the current step, or the empty record. */
    EditRecord currentEditRecord() const;

    /** The first record of the step that redo would apply, or the empty record. */
    EditRecord nextEditRecord() const;

    /** "Tmp " (for the temporary note) and the kind's name; empty for a kind without a name. */
    juce::String editKindName (EditKind kind, bool temporary) const;

    /** Per step, oldest first: its name and the time (s) it concerns, -1 when it has none. */
    std::vector<std::pair<juce::String, float>> historyList() const;

    /** Empties the history. */
    void clearHistory();

    /** Removes the steps after the current one, so that nothing is left to redo. */
    void dropRedoSteps();

    //==============================================================================
    // Note edits over a selection. Without record they preview (live curves only, from the
    // backups); with record they commit and push one step for all sources of the selection.
    void editSelectedNotesPitch (NoteSelection selection, float semitones, bool record, int32_t focusClipId);
    void editSelectedNotesLeftSlope (NoteSelection selection, float semitones, bool record, int32_t focusClipId);
    void editSelectedNotesRightSlope (NoteSelection selection, float semitones, bool record, int32_t focusClipId);
    void editSelectedNotesVibrato (NoteSelection selection, float factor, bool record, int32_t focusClipId);
    void editSelectedNotesFormants (NoteSelection selection, float semitones, bool record, int32_t focusClipId);
    void editSelectedNotesAmplitude (NoteSelection selection, float decibels, bool record, int32_t focusClipId);

    /** True when any source of the selection has sibilant frames in its notes (also in a preview). */
    bool editSelectedNotesSibilants (NoteSelection selection, float decibels, bool record, int32_t focusClipId);

    /** Mutes the notes, or unmutes them when they are mostly silent already; always records. */
    void muteSelectedNotes (NoteSelection selection, int32_t focusClipId);

    //==============================================================================
    /** Pushes a committed Timing Change record as a step of its own, after every clip of its source
        has taken the new frame times (under the render locks, since the renderers read the clips). */
    void commitTimingRecord (EditRecord record, int32_t focusClipId);

    //==============================================================================
    // Automatic pitch correction over a selection, sources in id order. Without commit a preview;
    // with commit one step for all sources of the selection.
    void autoPitchCorrectSelection (NoteSelection selection, float tolerance, float minimumLength, float amount,
                                    const std::vector<int32_t>& scaleNotes, bool useMidiReference,
                                    int32_t focusClipId, bool commit);

    /** Takes back a running correction preview: the neutral preview over the selection, then no
        source keeps a dirty range. */
    void cancelAutoPitchCorrection (NoteSelection selection);

    /** The transposed MIDI reference note that best fits a note over [startTime, endTime) at the
        pitch: the longest overlap at the smallest distance; -1 when none overlaps or the editor
        has no reference. Times are compared as they are, source time against file time. */
    float referencePitchFor (float startTime, float endTime, float pitch) const;

    //==============================================================================
    // Harmony voice timelines (DocumentModelHarmony.cpp). Per voice row, ranges in seconds sorted
    // by start, none overlapping or touching another, in two copies: the committed rows the
    // history records, and the working rows that drags preview and the painters read. After every
    // change of the working rows an immutable copy of them is published for the render threads.

    using HarmonyRows = std::vector<std::vector<TimeRange>>;

    /** Adds the range to the row, merging it with the ranges it overlaps or touches. Without
        commit a drag preview (working row only, rebuilt from the committed row); with commit both
        copies change and one Harmony Timeline step is recorded. Row -1, or a row that does not
        exist, does nothing. */
    void addHarmonyRange (int32_t row, float start, float end, bool commit);

    /** Cuts the range out of the row (a cut strictly inside a range splits it), as a preview or
        committed like addHarmonyRange. A commit records even when nothing changed. */
    void removeHarmonyRange (int32_t row, float start, float end, bool commit);

    /** Sets the row to the single range from 0 to the last clip end, recorded when asked. */
    void expandHarmonyTimeline (int32_t row, bool record);

    /** Empties the row; always records, even when it was empty. */
    void clearHarmonyTimeline (int32_t row);

    /** Appends a harmony voice row covering 0 to the last clip end, in both copies. */
    void addHarmonyVoiceTimeline();

    /** The committed row as flat (start, end) values; empty for a row that does not exist. */
    std::vector<float> harmonyTimelineValues (int32_t row) const;

    /** Replaces every row by the stored ones (both copies), without a record: the state reader's
        way in. Ranges that are not finite or end before they start are dropped, every row is
        sorted and merged; without any row the model gets the row 0 of a new model. */
    void restoreHarmonyTimelines (HarmonyRows rows);

    const HarmonyRows& getHarmonyTimelines() const noexcept        { return harmonyTimelines; }
    const HarmonyRows& getWorkingHarmonyTimelines() const noexcept { return workingHarmonyTimelines; }

    /** The working rows as last published; any thread, never null. A render thread keeps the copy
        for as long as it uses it, so no edit changes a row under it. */
    std::shared_ptr<const HarmonyRows> harmonyTimelinesForRendering() const { return renderedHarmonyTimelines.load(); }

    /** Whether the time (seconds) lies in a range of the row, both bounds included; false for a
        row that does not exist. */
    static bool harmonyRowContains (const HarmonyRows& rows, size_t row, double time) noexcept;

    //==============================================================================
    const std::vector<float>& getSmoothingKernel() const noexcept      { return smoothingKernel; }
    const std::vector<float>& getShortSmoothingKernel() const noexcept { return shortSmoothingKernel; }
    int32_t getMinHannHalfLength() const noexcept                      { return minHannHalfLength; }
    int32_t getMaxHannHalfLength() const noexcept                      { return maxHannHalfLength; }

    /** Periodic Hann windows of 2h points for every half-length h from the minimum to the maximum. */
    const std::map<int32_t, std::vector<float>>& getHannWindows() const noexcept { return hannWindows; }

    /** Display names of the edit kinds, by kind. */
    const std::map<int32_t, juce::String>& getEditKindNames() const noexcept { return editKindNames; }

    //==============================================================================
    // Note deletion, transferred clips and clip order. Message thread.

    /** Cuts the selected notes (clip id to note indices of that clip's source) out of their clips:
        each clip keeps the first piece that remains between the deleted runs, every further piece
        becomes a clip of its own on a copy of the source, and the deleted time spans leave the
        processing regions. Takes the render locks itself; pushes one Delete Notes step when a clip
        changed. */
    void deleteNotes (std::map<int32_t, NoteIndexSet> notesByClip);

    /** Adds the clip of a pending entry and returns its id; an empty name becomes "Clip " and the
        id plus 1, written back. A transfer also removes the clips it covers, cuts or trims those it
        overlaps and pushes them as one Audio Transfer step focused on the new clip. The caller
        holds the render locks (they are taken again here). */
    int32_t addTransferredClip (int32_t sourceId, double start, double end, double sourceStart, double sourceEnd,
                                double stretch, juce::String& name, bool isTransfer);

    /** Writes the times, stretch and name a host gives a region's clip; no record. The caller holds
        the render locks. */
    void setClipTimes (int32_t clipId, double start, double hostEnd, double sourceStart, double sourceEnd,
                       double stretch, const juce::String& name);

    /** Moves the clip to the front of the stacking order and rebuilds the hidden ranges. */
    void bringClipToFront (int32_t clipId, bool publish);

private:
    void destroySource (int32_t sourceId);
    void pruneHistoryOfSource (int32_t sourceId);
    void raiseEditCounters (const std::vector<EditRecord>& records);
    void applyStep (const HistoryEntry& entry, bool undo, UndoFocus& focus);
    void applyAudioTransfer (const HistoryEntry& entry, const EditRecord& record, bool undo);
    void applyDeleteNotes (const EditRecord& record, bool undo, bool restoresRegions);
    void applyHarmonyTimeline (const EditRecord& record, bool undo);
    bool isHarmonyRow (int32_t row) const noexcept;
    void editHarmonyRange (int32_t row, float start, float end, bool commit, bool adding);
    void pushHarmonyTimelineRecord (int32_t row, float rangeStart, float rangeEnd, std::vector<float> oldValues);
    void publishHarmonyTimelines();
    void refreshClipsOfSource (int32_t sourceId);
    void updateRendererFor (int32_t clipId);
    void setEditorProcessingRegions (const std::vector<float>& values, size_t firstIndex);
    RenderLocks* ownerLocks() const noexcept;
    void computeFocus (const HistoryEntry& entry, UndoFocus& focus);
    float focusTimeOf (const HistoryEntry& entry) const;

    template <typename SourceEdit>
    std::vector<EditRecord> editEachSource (NoteSelection& selection, SourceEdit&& edit);

    // Note deletion and transfers.
    struct TransferPiece;
    bool deleteNotesOfClip (Clip& clip, int32_t clipId, const NoteIndexSet& notes, EditRecord& record);
    std::vector<FrameSpan> deletedFrameRanges (const Clip& clip, const NoteIndexSet& notes) const;
    void removeClipOfDeletedNotes (Clip& clip, int32_t clipId, EditRecord& record);
    void trimClipToPieces (Clip& clip, int32_t clipId, const std::vector<FrameSpan>& pieces, int32_t lastFrame,
                           EditRecord& record);
    std::unique_ptr<Clip> makePieceOfClip (const Clip& clip, int32_t pieceId, double start, double end,
                                           double sourceStart, double sourceEnd);
    void transferOverClip (Clip& clip, int32_t clipId, double start, double end, int32_t newClipId, EditRecord& record,
                           std::vector<TransferPiece>& pieces, std::vector<int32_t>& covered);

    DocumentOwner* owner = nullptr;
    // Owned outside ARA mode. In ARA mode the ARA side owns them: the model lets go of a source
    // it removes instead of deleting it, whenever it was inserted.
    SourceMap sources;
    std::map<int32_t, std::unique_ptr<Clip>> clips;
    std::map<int32_t, std::unique_ptr<Clip>> removedClips;
    std::vector<TimeRange> overlapIntervals;
    std::vector<std::set<int32_t>> overlapClipSets;
    std::map<int32_t, std::set<int32_t>> clipOverlaps;
    std::deque<int32_t> clipOrder;              // front = topmost
    std::vector<HistoryEntry> history;
    int32_t historyIndex = -1;
    HarmonyRows harmonyTimelines;
    HarmonyRows workingHarmonyTimelines;
    AtomicSnapshot<HarmonyRows> renderedHarmonyTimelines;   // the working rows, for the render threads
    std::vector<float> smoothingKernel;
    std::vector<float> shortSmoothingKernel;
    int32_t minHannHalfLength = 4;
    int32_t maxHannHalfLength = 80;
    double tempo = DefaultTempo::bpm;
    float referenceFrequency = 440.0f;
    float maxLevel = 0.0f;
    bool restoredFromState = false;
    std::map<int32_t, std::vector<float>> hannWindows;
    std::map<int32_t, juce::String> editKindNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DocumentModel)
};
