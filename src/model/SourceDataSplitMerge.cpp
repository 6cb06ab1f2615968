/*
 * Splits a note in two at a frame, or merges a note with the one after it, and keeps the note
 * list, the stored segments and the undo history in step. Both edits take the same course: save
 * the old segments in an edit record, measure the touching sides of the neighbours again, change
 * the notes, then build the new segments from the measured boundaries. The neighbours must be
 * handled while the note indices are still the old ones. The new segments complete the record,
 * which goes to the model's history last.
 */
#include "SourceData.h"

#include "model/DocumentModel.h"

#include "dsp/NotePitchEstimation.h"

namespace
{
    NoteSegment normalised (NoteSegment segment)
    {
        normaliseNoteSegment (segment);
        return segment;
    }

    // A null pointer stands for a neighbour that does not exist; it still gets its entry, so the
    // record has a place for both neighbours in every case.
    void appendSegmentOrMissing (std::vector<int32_t>& values, const NoteSegment* segment)
    {
        if (segment != nullptr)
            SegmentValues::append (values, *segment);
        else
            SegmentValues::appendMissing (values);
    }

    /** The earlier note's segment with its release re-measured at the boundary T. */
    NoteSegment withRelease (const NoteSegment& s, const PitchSettlePoints& t)
    {
        return normalised ({ s.start, s.attackEnd, t.transitionStart, t.transitionEnd, s.pitchRangeStart, t.previousRangeEnd });
    }

    /** The later note's segment with its attack re-measured at the boundary U. */
    NoteSegment withAttack (const NoteSegment& s, const PitchSettlePoints& u)
    {
        return normalised ({ u.transitionStart, u.transitionEnd, s.releaseStart, s.end, u.nextRangeStart, s.pitchRangeEnd });
    }

    // Result of measuring one neighbour again: the points shape the adjoining side of the edited
    // note, the segment goes into the record as the neighbour's new value.
    struct Remeasured
    {
        PitchSettlePoints points;
        NoteSegment segment;
    };

    /** Measures the boundary after the earlier note again, now that a note of laterLength follows
        it, and stores the earlier note's new release. */
    Remeasured remeasureEarlier (SourceData& source, size_t earlier, int32_t laterLength)
    {
        // The boundary is the earlier note's own end frame, which neither a split nor a merge
        // behind it moves.
        const auto& note = source.notes[earlier];
        const auto points = findPitchSettlePoints (source.pitch.values(), source.voiced, note.endFrame, note.length(), laterLength);
        const auto segment = withRelease (source.segments[earlier], points);
        source.setNote (static_cast<int32_t> (earlier), segment);
        return { points, segment };
    }

    /** Measures the boundary before the later note again, now that a note of earlierLength ends
        there, and stores the later note's new attack. */
    Remeasured remeasureLater (SourceData& source, size_t later, int32_t boundary, int32_t earlierLength)
    {
        // Only the attack half of the stored segment is replaced; release and range end are
        // carried over.
        const auto& note = source.notes[later];
        const auto points = findPitchSettlePoints (source.pitch.values(), source.voiced, boundary, earlierLength, note.length());
        const auto segment = withAttack (source.segments[later], points);
        source.setNote (static_cast<int32_t> (later), segment);
        return { points, segment };
    }
}

// The note index must exist and the frame must lie inside the note, because both part lengths are
// taken from it: a note from 100 to 180 split at 130 gives lengths 30 and 50.
void SourceData::splitNote (int32_t noteIndex, int32_t frame, int32_t focusClipId)
{
    const auto i = static_cast<size_t> (noteIndex);
    const Note note = notes[i];
    const NoteSegment g = segments[i];
    const bool hasPrevious = i > 0;
    // Taken before the insertion below, so it tells whether the original note had a successor.
    const bool hasNext = i + 1 < notes.size();

    auto record = EditRecord::noteSplit (id, noteIndex, frame);

    const auto [left, right] = noteSplitSegments (noteIndex, frame);
    const auto s = findPitchSettlePoints (pitch.values(), voiced, frame, frame - note.firstFrame, note.endFrame - frame);

    // The old values are saved before the neighbours are measured again, since that overwrites
    // their stored segments. The order is note, previous, next.
    SegmentValues::append (record.oldInts, g);
    appendSegmentOrMissing (record.oldInts, hasPrevious ? &segments[i - 1] : nullptr);
    appendSegmentOrMissing (record.oldInts, hasNext ? &segments[i + 1] : nullptr);

    Remeasured previous, next;

    if (hasPrevious)
        previous = remeasureEarlier (*this, i - 1, frame - note.firstFrame);

    // Has to run before the insertion: the next note of note 4 is still 5 here and becomes 6
    // afterwards.
    if (hasNext)
        next = remeasureLater (*this, i + 1, note.endFrame, note.endFrame - frame);

    // The note list is edited directly here; the matching segments follow through setNote and
    // insertNote below.
    notes[i] = left;
    notes.insert (notes.begin() + noteIndex + 1, right);

    // The parts keep the note's own outer transitions where it has no neighbour.
    const auto& t = hasPrevious ? previous.points : PitchSettlePoints { g.start, g.attackEnd, 0, g.pitchRangeStart };
    // The zeros fill the range field that faces away from the note; the segments below do not read
    // it.
    const auto& u = hasNext ? next.points : PitchSettlePoints { g.releaseStart, g.end, g.pitchRangeEnd, 0 };
    // Both parts use the same transition at the split: if it runs from 126 to 134, it is the
    // release of the left part and the attack of the right one, so the two segments overlap there.
    const auto leftSegment = normalised ({ t.transitionStart, t.transitionEnd, s.transitionStart, s.transitionEnd,
                                           t.nextRangeStart, s.previousRangeEnd });
    const auto rightSegment = normalised ({ s.transitionStart, s.transitionEnd, u.transitionStart, u.transitionEnd,
                                            s.nextRangeStart, u.previousRangeEnd });
    setNote (noteIndex, leftSegment);
    insertNote (noteIndex + 1, rightSegment);

    refreshNotesOver (leftSegment.start, rightSegment.end);
    updateDeviationWeights (-1, -1);

    // The new values hold two segments before the neighbours, where the old ones hold one.
    SegmentValues::append (record.newInts, leftSegment);
    SegmentValues::append (record.newInts, rightSegment);
    appendSegmentOrMissing (record.newInts, hasPrevious ? &previous.segment : nullptr);
    appendSegmentOrMissing (record.newInts, hasNext ? &next.segment : nullptr);

    if (model != nullptr)
        model->pushHistory ({ std::move (record) }, focusClipId);
}

// Needs a note at noteIndex + 1. Notes 100 to 130 and 130 to 180 become one note from 100 to 180.
void SourceData::mergeNotes (int32_t noteIndex, int32_t focusClipId)
{
    const auto i = static_cast<size_t> (noteIndex);
    const Note second = notes[i + 1];
    const NoteSegment firstSegment = segments[i];
    const NoteSegment secondSegment = segments[i + 1];
    const bool hasPrevious = i > 0;
    const bool hasNext = i + 2 < notes.size();
    // The record keeps the boundary that disappears, so it is made before the end frame is
    // overwritten.
    auto record = EditRecord::noteMerge (id, noteIndex, notes[i].endFrame);

    notes[i].endFrame = second.endFrame;
    // Both neighbours are measured against this full length, as they now touch the merged note and
    // not one of its halves.
    const auto mergedLength = notes[i].length();

    // The same order as the new values of a split: both parts, then previous and next.
    SegmentValues::append (record.oldInts, firstSegment);
    SegmentValues::append (record.oldInts, secondSegment);
    appendSegmentOrMissing (record.oldInts, hasPrevious ? &segments[i - 1] : nullptr);
    appendSegmentOrMissing (record.oldInts, hasNext ? &segments[i + 2] : nullptr);

    Remeasured previous, next;

    if (hasPrevious)
        previous = remeasureEarlier (*this, i - 1, mergedLength);

    // The second note is not erased yet, so the following note is still at i + 2.
    if (hasNext)
        next = remeasureLater (*this, i + 2, second.endFrame, mergedLength);

    notes.erase (notes.begin() + noteIndex + 1);

    const auto& t = hasPrevious ? previous.points
                                : PitchSettlePoints { firstSegment.start, firstSegment.attackEnd, 0, firstSegment.pitchRangeStart };
    const auto& u = hasNext ? next.points
                            : PitchSettlePoints { secondSegment.releaseStart, secondSegment.end, secondSegment.pitchRangeEnd, 0 };
    // The attack side comes from the first note and the release side from the second; the
    // transition between them drops out.
    const auto merged = normalised ({ t.transitionStart, t.transitionEnd, u.transitionStart, u.transitionEnd,
                                      t.nextRangeStart, u.previousRangeEnd });
    setNote (noteIndex, merged);
    eraseNote (noteIndex + 1);

    refreshNotesOver (merged.start, merged.end);
    updateDeviationWeights (-1, -1);

    SegmentValues::append (record.newInts, merged);
    appendSegmentOrMissing (record.newInts, hasPrevious ? &previous.segment : nullptr);
    appendSegmentOrMissing (record.newInts, hasNext ? &next.segment : nullptr);

    if (model != nullptr)
        model->pushHistory ({ std::move (record) }, focusClipId);
}
