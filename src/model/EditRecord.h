#pragma once

#include "model/TimeRange.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/** Kinds of undoable change; the model's editKindNames hold their display names. The numbers are
    what the history shows and stores, so they never change; a record may carry a number outside
    the list (it then has no name and belongs to no group of its own). */
enum class EditKind : int32_t
{
    notePitch = 0,
    noteSlope = 1,
    noteVibrato = 2,
    pitchDrawing = 3,
    autoPitchCorrect = 4,
    noteFormants = 5,
    noteAmplitude = 6,
    noteSibilantAmplitude = 7,
    noteMute = 8,
    timingChange = 9,
    noteSplit = 10,
    noteMerge = 11,
    overtoneMagnitude = 12,
    harmonyTimeline = 13,
    newHarmonyVoice = 14,
    deleteHarmonyVoice = 15,
    harmonyVoiceVolume = 16,
    harmonyVoicePan = 17,
    harmonyVoicePitch = 18,
    harmonyVoiceFormants = 19,
    harmonyVoicePhase = 20,
    mainPitchShift = 21,
    mainFormantShift = 22,
    mainVolume = 23,
    mainPan = 24,
    audioTransfer = 25,
    deleteNotes = 26,
    processingRegion = 27,
    none = 28   // the empty record
};

constexpr int32_t editKindCount = 28;   // the named kinds, numbered from 0

constexpr int32_t toNumber (EditKind kind) noexcept { return static_cast<int32_t> (kind); }

/** Whether the kind lies in [first, last] of the numbering. */
constexpr bool isKindBetween (EditKind kind, EditKind first, EditKind last) noexcept
{
    return toNumber (first) <= toNumber (kind) && toNumber (kind) <= toNumber (last);
}

/** Kinds whose record changes the curves or notes of the source named by its sourceId. Every
    other kind carries no source there (0 or -1), or a clip id (Delete Notes). */
constexpr bool isSourceBound (EditKind kind) noexcept
{
    return isKindBetween (kind, EditKind::notePitch, EditKind::overtoneMagnitude);
}

/** Kinds whose record names the time range it concerns in rangeStart / rangeEnd. */
constexpr bool hasTimeRange (EditKind kind) noexcept
{
    return kind == EditKind::harmonyTimeline || kind == EditKind::audioTransfer
        || kind == EditKind::deleteNotes || kind == EditKind::processingRegion;
}

/** Groups of edit kinds that the editor undoes and refreshes alike. */
enum class EditClass : int32_t
{
    notesAndCurves = 0,    // kinds 0 to 13, and anything unknown
    harmonyVoices = 1,     // 14 to 20
    mainParameters = 2,    // 21 to 24
    audioTransfer = 3,     // 25
    processingRegion = 4,  // 27
    deleteNotes = 5        // 26
};

constexpr EditClass classifyEditKind (EditKind kind) noexcept
{
    if (isKindBetween (kind, EditKind::newHarmonyVoice, EditKind::harmonyVoicePhase))  return EditClass::harmonyVoices;
    if (isKindBetween (kind, EditKind::mainPitchShift, EditKind::mainPan))             return EditClass::mainParameters;
    if (kind == EditKind::audioTransfer)                                                return EditClass::audioTransfer;
    if (kind == EditKind::processingRegion)                                             return EditClass::processingRegion;
    if (kind == EditKind::deleteNotes)                                                  return EditClass::deleteNotes;
    return EditClass::notesAndCurves;
}

/** One undoable change with the values before and after it. The defaults are the empty record,
    from which every producer starts; the builders below fill the fields their kind names, and
    the accessors read them back under the names they have for that kind. The fields stay the flat
    layout that the history holds.

    Layouts that the record application relies on:
    - kinds 0 to 8: the changed curve from firstFrame in oldValues / newValues; kind 4 also lists the
      frame spans whose edit counters change in oldInts, as (start, end) pairs;
    - kind 3: oldInts / newInts hold eight int32 per re-fitted note transition (left note, its
      releaseStart, end, pitchRangeEnd, right note, its start, attackEnd, pitchRangeStart);
    - kind 9: frame times in the values, frame hops in the ints, the time shift before and after
      in rangeStart / rangeEnd, endFrame the end of the frames whose counters change (or -1);
    - kinds 10 and 11: index the note, endFrame the split or meeting frame, the ints three or four
      NoteSegments of six int32 (a first value of -1 marks a missing neighbour);
    - kind 12: oldInts the overtone indices, the values one block per listed overtone;
    - kind 13: index the voice row, the values the timeline as flat (start, end) pairs;
    - kinds 16 to 24: the value before and after in rangeStart / rangeEnd;
    - kind 25: oldInts the changed clips, newInts a (TransferAction, other clip) pair per changed
      clip, the values four clip times per changed clip followed by the processing regions;
    - kind 26: sourceId the clip, oldInts one DeletionResult, newInts the pieces cut off, the
      values the four clip times followed by the processing regions;
    - kind 27: the range cut out in rangeStart / rangeEnd, the values the processing regions. */
struct EditRecord
{
    EditKind kind = EditKind::none;
    int32_t sourceId = 0;          // the changed source; the changed clip for Delete Notes; 0 when none
    float unusedValue = 0.0f;      // left at 0 by every producer
    int32_t index = 0;             // harmony voice row or note index
    int32_t firstFrame = 0;        // entry i of the value vectors belongs to frame firstFrame + i
    int32_t endFrame = -1;
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
    bool temporary = false;        // made on the temporary note
    std::vector<float> oldValues;
    std::vector<float> newValues;
    std::vector<int32_t> oldInts;
    std::vector<int32_t> newInts;

    /** What became of a clip that an audio transfer changed. */
    enum class TransferAction : int32_t { covered = 0, cut = 1, trimmed = 2 };

    /** What Delete Notes left of its clip. */
    enum class DeletionResult : int32_t { removed = 0, trimmed = 1 };

    static constexpr size_t clipTimeCount = 4;   // start, sourceStart, end, sourceEnd per clip

    //==============================================================================
    /** Kinds 0 to 8 and 12: a curve of the source from firstFrame. */
    static EditRecord curveEdit (EditKind kind, int32_t sourceId, int32_t firstFrame);

    /** Kind 9, before the change: the frames from firstFrame, the time shift before. */
    static EditRecord timingChange (int32_t sourceId, int32_t noteIndex, int32_t firstFrame, int32_t counterEnd,
                                    float timeShiftBefore);

    /** Kinds 10 and 11: the note and the frame at which it was split or the two notes met. */
    static EditRecord noteSplit (int32_t sourceId, int32_t noteIndex, int32_t splitFrame);
    static EditRecord noteMerge (int32_t sourceId, int32_t noteIndex, int32_t meetingFrame);

    /** Kind 13: a voice row's timeline before and after, and the range edited. */
    static EditRecord harmonyTimeline (int32_t row, TimeRange edited, std::vector<float> before, std::vector<float> after);

    /** Kind 25, before the changed clips are listed: the transferred range. */
    static EditRecord audioTransfer (TimeRange transferred);

    /** Kind 26 of the clip, before its times and regions are added. */
    static EditRecord deleteNotes (int32_t clipId);

    /** Kind 27: the range cut out and the processing regions before it. */
    static EditRecord processingRegion (TimeRange cut, std::vector<float> regionsBefore);

    //==============================================================================
    /** Kind 26: the clip the notes were deleted from. */
    int32_t deletedClipId() const noexcept               { return sourceId; }
    bool clipWasTrimmed() const noexcept;
    const std::vector<int32_t>& piecesCutOff() const noexcept { return newInts; }

    /** Kind 25: the changed clip at a position of the list, and what became of it. */
    size_t changedClipCount() const noexcept             { return oldInts.size(); }
    int32_t changedClipId (size_t position) const noexcept { return oldInts[position]; }
    TransferAction transferAction (size_t position) const noexcept;   // -1 where the record lacks it
    int32_t transferOtherClip (size_t position) const noexcept;

    /** Kind 9: the source's time shift before and after. */
    float timeShiftBefore() const noexcept               { return rangeStart; }
    float timeShiftAfter() const noexcept                { return rangeEnd; }
    void setTimeShiftAfter (float shift) noexcept        { rangeEnd = shift; }

    /** Kinds 10 and 11: the note split, or the first of the two merged; the frame of the split
        or where the two met. */
    int32_t noteIndex() const noexcept                   { return index; }
    int32_t splitFrame() const noexcept                  { return endFrame; }

    /** Kinds 16 to 24: the value before and after; kinds 13 to 20: the voice row. */
    float valueBefore() const noexcept                   { return rangeStart; }
    float valueAfter() const noexcept                    { return rangeEnd; }
    int32_t voiceRow() const noexcept                    { return index; }

    /** Kinds 13, 25, 26 and 27: the time range the edit concerns. */
    TimeRange timeRange() const noexcept                 { return { rangeStart, rangeEnd }; }

    /** Kind 12: the overtones changed, one block of values each. */
    const std::vector<int32_t>& overtoneIndices() const noexcept { return oldInts; }
};

/** The frames [start, end) whose edit counters a record of a counted kind covers: from firstFrame
    for as many frames as the record holds values (one block per overtone for overtone records),
    up to endFrame for timing records that name one. */
std::pair<int32_t, int32_t> editCounterSpan (const EditRecord& record) noexcept;

/** Consecutive pairs of the values as time ranges; an odd last value is ignored. */
std::vector<TimeRange> toTimeRanges (const std::vector<float>& flatValues);

/** The ranges as flat (start, end) pairs. */
std::vector<float> toFlatValues (const std::vector<TimeRange>& ranges);
