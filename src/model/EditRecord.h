#pragma once

#include "model/TimeRange.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/** Kinds of undoable change; the model's editKindNames hold their display names. */
namespace EditKind
{
    constexpr int32_t notePitch = 0;
    constexpr int32_t noteSlope = 1;
    constexpr int32_t noteVibrato = 2;
    constexpr int32_t pitchDrawing = 3;
    constexpr int32_t autoPitchCorrect = 4;
    constexpr int32_t noteFormants = 5;
    constexpr int32_t noteAmplitude = 6;
    constexpr int32_t noteSibilantAmplitude = 7;
    constexpr int32_t noteMute = 8;
    constexpr int32_t timingChange = 9;
    constexpr int32_t noteSplit = 10;
    constexpr int32_t noteMerge = 11;
    constexpr int32_t overtoneMagnitude = 12;
    constexpr int32_t harmonyTimeline = 13;
    constexpr int32_t newHarmonyVoice = 14;
    constexpr int32_t deleteHarmonyVoice = 15;
    constexpr int32_t harmonyVoiceVolume = 16;
    constexpr int32_t harmonyVoicePan = 17;
    constexpr int32_t harmonyVoicePitch = 18;
    constexpr int32_t harmonyVoiceFormants = 19;
    constexpr int32_t harmonyVoicePhase = 20;
    constexpr int32_t mainPitchShift = 21;
    constexpr int32_t mainFormantShift = 22;
    constexpr int32_t mainVolume = 23;
    constexpr int32_t mainPan = 24;
    constexpr int32_t audioTransfer = 25;
    constexpr int32_t deleteNotes = 26;
    constexpr int32_t processingRegion = 27;

    constexpr int32_t firstKind = 0;
    constexpr int32_t kindCount = 28;
    constexpr int32_t none = 28;   // the empty record

    /** Kinds whose record changes the curves or notes of the source named by its sourceId. Every
        other kind carries no source there (0 or -1), or a clip id (Delete Notes). */
    constexpr bool isSourceBound (int32_t kind) noexcept { return notePitch <= kind && kind <= overtoneMagnitude; }
}

/** Groups of edit kinds that the editor undoes and refreshes alike. */
namespace EditClass
{
    constexpr int32_t notesAndCurves = 0;    // kinds 0 to 13, and anything unknown
    constexpr int32_t harmonyVoices = 1;     // 14 to 20
    constexpr int32_t mainParameters = 2;    // 21 to 24
    constexpr int32_t audioTransfer = 3;     // 25
    constexpr int32_t processingRegion = 4;  // 27
    constexpr int32_t deleteNotes = 5;       // 26
}

constexpr int32_t classifyEditKind (int32_t kind) noexcept
{
    if (EditKind::newHarmonyVoice <= kind && kind <= EditKind::harmonyVoicePhase)   return EditClass::harmonyVoices;
    if (EditKind::mainPitchShift <= kind && kind <= EditKind::mainPan)              return EditClass::mainParameters;
    if (kind == EditKind::audioTransfer)                                             return EditClass::audioTransfer;
    if (kind == EditKind::processingRegion)                                          return EditClass::processingRegion;
    if (kind == EditKind::deleteNotes)                                               return EditClass::deleteNotes;
    return EditClass::notesAndCurves;
}

/** One undoable change with the values before and after it. The defaults are the empty record,
    from which every producer starts; what each kind fills is listed with the producers.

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
    - kinds 25 to 27: the clip changes and processing regions described with their producers. */
struct EditRecord
{
    int32_t kind = EditKind::none;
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
};

/** The frames [start, end) whose edit counters a record of a counted kind covers: from firstFrame
    for as many frames as the record holds values (one block per overtone for overtone records),
    up to endFrame for timing records that name one. */
std::pair<int32_t, int32_t> editCounterSpan (const EditRecord& record) noexcept;

/** Consecutive pairs of the values as time ranges; an odd last value is ignored. */
std::vector<TimeRange> toTimeRanges (const std::vector<float>& flatValues);

/** The ranges as flat (start, end) pairs. */
std::vector<float> toFlatValues (const std::vector<TimeRange>& ranges);
