/*
 * Replays a recorded edit step backwards or forwards. Undo and redo share applyRecord, which picks
 * the old or new side of the record and branches on its kind. Curve steps write stored values into
 * the live curve and, where there is one, its backup; split and merge steps rebuild the note list
 * and its segments. Pitch, split and merge steps then estimate the touched notes again, and
 * several kinds count edits per frame up on redo and down on undo. Records hold absolute values
 * and note indices, so steps must be undone in the reverse of the order in which they were made.
 */
#include "SourceData.h"

#include <algorithm>
#include <limits>

namespace
{
    // A group describes one transition between two notes: left index, its release start, end and
    // pitch range end, then right index, its start, attack end and pitch range start.
    constexpr size_t transitionGroupSize = 8;

    /** Writes the values from the frame on into the live curve and, when given, its backup. Records
        are made inside the curves; a value that would land outside is dropped rather than written
        past the end. */
    template <typename Value>
    void writeValues (FrameCurve<Value>& live, std::vector<Value>* backup, int32_t firstFrame, const std::vector<Value>& values)
    {
        const auto size = static_cast<int64_t> (live.size());

        for (size_t i = 0; i < values.size(); ++i)
        {
            // Computed in 64 bits so that the sum cannot overflow. With 100 frames, four values
            // from frame 98 on fill frames 98 and 99, and the other two are dropped. The check
            // uses the live size, so a backup must not be shorter.
            const auto frame = static_cast<int64_t> (firstFrame) + static_cast<int64_t> (i);

            if (frame < 0 || frame >= size)
                continue;

            live.set (static_cast<size_t> (frame), values[i]);

            if (backup != nullptr)
                (*backup)[static_cast<size_t> (frame)] = values[i];
        }
    }

    /** Smallest start and largest end of every present segment that a split or merge record holds
        before and after: the frames whose note pitches the step can change. */
    std::pair<int32_t, int32_t> segmentExtent (const EditRecord& record)
    {
        // Starts inverted so that the first segment sets both ends. If none is present it stays
        // inverted, and refreshNotesOver then matches no note.
        std::pair<int32_t, int32_t> extent { std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min() };

        for (const auto* values : { &record.oldInts, &record.newInts })
        {
            for (size_t k = 0; k < values->size() / SegmentValues::fieldCount; ++k)
            {
                if (! SegmentValues::isPresent (*values, k))
                    continue;

                const auto segment = SegmentValues::read (*values, k);
                extent.first = std::min (extent.first, segment.start);
                extent.second = std::max (extent.second, segment.end);
            }
        }

        return extent;
    }
}

void SourceData::undoRecord (EditRecord record)
{
    applyRecord (record, true);
}

void SourceData::redoRecord (EditRecord record)
{
    applyRecord (record, false);
}

// Writes absolute values rather than differences, so the result in the written frames does not
// depend on a preview still showing in the live curve.
void SourceData::applyRecord (const EditRecord& record, bool undo)
{
    const auto& values = undo ? record.oldValues : record.newValues;
    const auto& ints = undo ? record.oldInts : record.newInts;
    const auto f = record.firstFrame;
    const auto end = f + static_cast<int32_t> (values.size());

    switch (record.kind)
    {
        case EditKind::notePitch:
        case EditKind::noteSlope:
        case EditKind::noteVibrato:
        case EditKind::pitchDrawing:
        case EditKind::autoPitchCorrect:
            applyPitchRecord (record, undo);
            break;

        case EditKind::noteFormants:
            writeValues (formantShift, &formantShiftBackup, f, values);
            stepEditCounters (record, ! undo);
            break;

        case EditKind::noteAmplitude:
        case EditKind::noteSibilantAmplitude:
            writeValues (level, &levelBackup, f, values);
            updateLoudness (std::max (f, 0), std::min (end, frameCount()));
            break;

        case EditKind::noteMute:
            // Gain has no backup. The type is spelled out because it cannot be deduced from a null
            // pointer.
            writeValues<float> (gain, nullptr, f, values);
            break;

        case EditKind::timingChange:
            writeValues (frameTimes, &frameTimesBackup, f, values);
            writeValues (frameHops, &frameHopsBackup, f, ints);
            timeShift = undo ? record.timeShiftBefore() : record.timeShiftAfter();
            // Follows the live value, as the two curves above do, so that later edits start from
            // the restored state.
            timeShiftBackup = timeShift;
            stepEditCounters (record, ! undo);
            break;

        case EditKind::noteSplit:
            // The chosen integers already describe the segments to arrive at, so undoing a split
            // is the same join as redoing a merge, and the reverse holds for splitting.
            if (undo)
                joinNotes (record, ints);
            else
                splitNoteFromRecord (record, ints);
            break;

        case EditKind::noteMerge:
            if (undo)
                splitNoteFromRecord (record, ints);
            else
                joinNotes (record, ints);
            break;

        case EditKind::overtoneMagnitude:
        {
            const auto& overtones = record.overtoneIndices();
            // The values hold one block of equal length per overtone, in the order of the indices:
            // 600 values for two overtones make blocks of 300, the second starting at 300. The
            // empty case avoids a division by zero.
            const auto blockLength = overtones.empty() ? size_t { 0 } : values.size() / overtones.size();

            for (size_t k = 0; k < overtones.size(); ++k)
            {
                const auto o = static_cast<size_t> (overtones[k]);

                // An overtone without a curve is skipped, while the others still find their block
                // by position k.
                if (o >= overtoneMagnitudes.size())
                    continue;

                const std::vector<float> block (values.begin() + static_cast<std::ptrdiff_t> (k * blockLength),
                                                values.begin() + static_cast<std::ptrdiff_t> ((k + 1) * blockLength));
                writeValues (overtoneMagnitudes[o], &overtoneMagnitudesBackup[o], f, block);
            }

            stepEditCounters (record, ! undo);
            break;
        }

        default:
            break;
    }
}

void SourceData::applyPitchRecord (const EditRecord& record, bool undo)
{
    const auto& values = undo ? record.oldValues : record.newValues;
    const auto f = record.firstFrame;
    auto refreshed = std::make_pair (f, f + static_cast<int32_t> (values.size()));

    writeValues (pitch, &pitchBackup, f, values);

    if (record.kind == EditKind::pitchDrawing)
    {
        const auto& groups = undo ? record.oldInts : record.newInts;
        // Must come before the notes are refreshed, because the estimate uses the pitch ranges
        // restored here.
        rebuildNoteCurves (groups);

        // The re-fitted notes measure their pitch over other frames now, also outside the drawn span.
        const auto count = notes.size();
        for (size_t i = 0; i + transitionGroupSize <= groups.size(); i += transitionGroupSize)
        {
            const auto left = static_cast<size_t> (groups[i]);
            const auto right = static_cast<size_t> (groups[i + 4]);

            // A negative index turns into a huge unsigned value and fails this check too. For a
            // drawn span of 50 to 80 between notes at 30 to 60 and 60 to 95, the refresh widens to
            // 30 to 95.
            if (left < count && right < count)
            {
                refreshed.first = std::min (refreshed.first, notes[left].firstFrame);
                refreshed.second = std::max (refreshed.second, notes[right].endFrame);
            }
        }
    }

    refreshNotesOver (refreshed.first, refreshed.second);

    // Automatic correction counts the ranges stored in its record; the other pitch steps count the
    // span that editCounterSpan returns.
    if (record.kind == EditKind::autoPitchCorrect)
        applyEditRanges (record, ! undo);
    else
        stepEditCounters (record, ! undo);
}

void SourceData::joinNotes (const EditRecord& record, const std::vector<int32_t>& segmentValues)
{
    const auto index = record.noteIndex();
    const auto i = static_cast<size_t> (index);

    // Needs a note to the right to join with and the joined segment in slot 0. Slots 1 and 2 hold
    // the left and right neighbours, if present.
    if (index < 0 || i + 1 >= notes.size() || ! SegmentValues::isPresent (segmentValues, 0))
        return;

    // The end frame has to be taken over before the right note is erased.
    notes[i].endFrame = notes[i + 1].endFrame;
    notes.erase (notes.begin() + index + 1);
    setNote (index, SegmentValues::read (segmentValues, 0));
    eraseNote (index + 1);

    if (SegmentValues::isPresent (segmentValues, 1) && index > 0)
        setNote (index - 1, SegmentValues::read (segmentValues, 1));

    // The right neighbour has moved down by one: after joining notes 4 and 5, the former note 6 is
    // note 5. The size is checked after the erase for the same reason.
    if (SegmentValues::isPresent (segmentValues, 2) && i + 1 < notes.size())
        setNote (index + 1, SegmentValues::read (segmentValues, 2));

    // Over every segment the step touched, so that the neighbours measure their restored ranges again.
    const auto [first, last] = segmentExtent (record);
    refreshNotesOver (first, last);
    updateDeviationWeights (-1, -1);
}

void SourceData::splitNoteFromRecord (const EditRecord& record, const std::vector<int32_t>& segmentValues)
{
    const auto index = record.noteIndex();
    const auto i = static_cast<size_t> (index);

    // Slots 0 and 1 hold the two halves, 2 and 3 the left and right neighbours. Without a right
    // half nothing is changed.
    if (index < 0 || i >= notes.size() || ! SegmentValues::isPresent (segmentValues, 1))
        return;

    // Both halves are worked out while the unsplit note is still in place, since the next line
    // overwrites it.
    const auto [left, right] = noteSplitSegments (index, record.splitFrame());
    notes[i] = left;
    notes.insert (notes.begin() + index + 1, right);
    setNote (index, SegmentValues::read (segmentValues, 0));
    insertNote (index + 1, SegmentValues::read (segmentValues, 1));

    if (SegmentValues::isPresent (segmentValues, 2) && index > 0)
        setNote (index - 1, SegmentValues::read (segmentValues, 2));

    // The insertion has moved the right neighbour up by one: after splitting note 4, the former
    // note 5 is note 6, which is index + 2.
    if (SegmentValues::isPresent (segmentValues, 3) && i + 2 < notes.size())
        setNote (index + 2, SegmentValues::read (segmentValues, 3));

    const auto [first, last] = segmentExtent (record);
    refreshNotesOver (first, last);
    updateDeviationWeights (-1, -1);
}

void SourceData::rebuildNoteCurves (const std::vector<int32_t>& groups)
{
    const auto count = notes.size();

    for (size_t g = 0; g + transitionGroupSize <= groups.size(); g += transitionGroupSize)
    {
        const auto left = static_cast<size_t> (groups[g]);
        const auto right = static_cast<size_t> (groups[g + 4]);

        if (left >= count || right >= count)
            continue;

        // Only the sides that face each other change: the release of the left note and the attack
        // of the right one. Their outer transitions stay as they are.
        auto& a = segments[left];
        a.releaseStart = groups[g + 1];
        a.end = groups[g + 2];
        a.pitchRangeEnd = groups[g + 3];

        auto& b = segments[right];
        b.start = groups[g + 5];
        b.attackEnd = groups[g + 6];
        b.pitchRangeStart = groups[g + 7];

        for (auto k : { left, right })
        {
            // The backup segment follows the live one, and the fade curves are made last because
            // they depend on the new borders.
            segmentsBackup[k] = segments[k];
            noteCurves[k] = makeNoteCurves (segments[k]);
        }
    }
}

void SourceData::stepEditCounters (const EditRecord& record, bool raise)
{
    const auto [spanStart, spanEnd] = editCounterSpan (record);
    const auto first = std::max (spanStart, 0);
    const auto end = std::min (spanEnd, static_cast<int32_t> (frameEditCounts.size()));

    for (auto j = first; j < end; ++j)
    {
        const auto frame = static_cast<size_t> (j);

        if (raise)
            frameEditCounts.add (frame, 1);
        else if (frameEditCounts[frame] > 0)
            frameEditCounts.add (frame, -1);
    }
}

void SourceData::applyEditRanges (const EditRecord& record, bool raise)
{
    // Both directions read the old integers, a flat list of start and end pairs: 10, 20, 40, 45
    // covers frames 10 to 19 and 40 to 44. A leftover single value is ignored.
    const auto& spans = record.oldInts;
    const auto counters = static_cast<int32_t> (frameEditCounts.size());

    for (size_t k = 0; k + 1 < spans.size(); k += 2)
        for (auto j = std::max (spans[k], 0); j < std::min (spans[k + 1], counters); ++j)
            frameEditCounts.add (static_cast<size_t> (j), raise ? 1 : -1);

    // Discards the range that a preview in editNotes may have left behind.
    dirtyFirstFrame = -1;
    dirtyLastFrame = -1;
}

// Estimates again the pitch of each stored note that touches the range. Both ends count as
// touching, so for 50 to 80 a note ending at 50 and one starting at 80 are included. Notes and
// segments are read by the same index, so an insertion or removal must be finished in both before
// this is called.
void SourceData::refreshNotesOver (int32_t firstFrame, int32_t lastFrame)
{
    for (size_t k = 0; k < notes.size(); ++k)
    {
        auto& note = notes[k];

        if (note.firstFrame <= lastFrame && note.endFrame >= firstFrame)
        {
            note.pitch = estimatePitchOf (segments[k], note);
            // Comes after the estimate so that the weights are updated with the note's new pitch
            // in place.
            updateDeviationWeights (static_cast<int32_t> (k), static_cast<int32_t> (k));
        }
    }
}
