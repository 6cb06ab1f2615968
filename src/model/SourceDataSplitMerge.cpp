#include "SourceData.h"

#include "model/DocumentModel.h"

#include "analysis/NotePitchEstimation.h"

namespace
{
    NoteSegment normalised (NoteSegment segment)
    {
        normaliseNoteSegment (segment);
        return segment;
    }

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
}

void SourceData::splitNote (int32_t noteIndex, int32_t frame, int32_t focusClipId)
{
    const auto i = static_cast<size_t> (noteIndex);
    const Note note = notes[i];
    const NoteSegment g = segments[i];
    const bool hasPrevious = i > 0;
    const bool hasNext = i + 1 < notes.size();
    const auto& curve = pitch.values();

    EditRecord record;
    record.kind = EditKind::noteSplit;
    record.sourceId = id;
    record.index = noteIndex;
    record.firstFrame = frame;
    record.endFrame = frame;

    const auto [left, right] = noteSplitSegments (noteIndex, frame);
    const auto s = findPitchSettlePoints (curve, voiced, frame, frame - note.firstFrame, note.endFrame - frame);

    SegmentValues::append (record.oldInts, g);
    appendSegmentOrMissing (record.oldInts, hasPrevious ? &segments[i - 1] : nullptr);
    appendSegmentOrMissing (record.oldInts, hasNext ? &segments[i + 1] : nullptr);

    PitchSettlePoints t, u;
    NoteSegment previousSegment, nextSegment;

    if (hasPrevious)
    {
        const auto& previous = notes[i - 1];
        t = findPitchSettlePoints (curve, voiced, previous.endFrame, previous.length(), frame - note.firstFrame);
        previousSegment = withRelease (segments[i - 1], t);
        setNote (noteIndex - 1, previousSegment);
    }

    if (hasNext)
    {
        const auto& next = notes[i + 1];
        u = findPitchSettlePoints (curve, voiced, note.endFrame, note.endFrame - frame, next.length());
        nextSegment = withAttack (segments[i + 1], u);
        setNote (noteIndex + 1, nextSegment);
    }

    notes[i] = left;
    notes.insert (notes.begin() + noteIndex + 1, right);

    const auto leftSegment = normalised ({ hasPrevious ? t.transitionStart : g.start, hasPrevious ? t.transitionEnd : g.attackEnd,
                                           s.transitionStart, s.transitionEnd,
                                           hasPrevious ? t.nextRangeStart : g.pitchRangeStart, s.previousRangeEnd });
    const auto rightSegment = normalised ({ s.transitionStart, s.transitionEnd,
                                            hasNext ? u.transitionStart : g.releaseStart, hasNext ? u.transitionEnd : g.end,
                                            s.nextRangeStart, hasNext ? u.previousRangeEnd : g.pitchRangeEnd });
    setNote (noteIndex, leftSegment);
    insertNote (noteIndex + 1, rightSegment);

    refreshNotesOver (leftSegment.start, rightSegment.end);
    updateDeviationWeights (-1, -1);

    SegmentValues::append (record.newInts, leftSegment);
    SegmentValues::append (record.newInts, rightSegment);
    appendSegmentOrMissing (record.newInts, hasPrevious ? &previousSegment : nullptr);
    appendSegmentOrMissing (record.newInts, hasNext ? &nextSegment : nullptr);

    if (model != nullptr)
        model->pushHistory ({ std::move (record) }, focusClipId);
}

void SourceData::mergeNotes (int32_t noteIndex, int32_t focusClipId)
{
    const auto i = static_cast<size_t> (noteIndex);
    const Note second = notes[i + 1];
    const NoteSegment firstSegment = segments[i];
    const NoteSegment secondSegment = segments[i + 1];
    const bool hasPrevious = i > 0;
    const bool hasNext = i + 2 < notes.size();
    const auto& curve = pitch.values();

    EditRecord record;
    record.kind = EditKind::noteMerge;
    record.sourceId = id;
    record.index = noteIndex;
    record.firstFrame = notes[i].endFrame;
    record.endFrame = notes[i].endFrame;

    notes[i].endFrame = second.endFrame;
    const auto mergedLength = notes[i].length();

    SegmentValues::append (record.oldInts, firstSegment);
    SegmentValues::append (record.oldInts, secondSegment);
    appendSegmentOrMissing (record.oldInts, hasPrevious ? &segments[i - 1] : nullptr);
    appendSegmentOrMissing (record.oldInts, hasNext ? &segments[i + 2] : nullptr);

    PitchSettlePoints t, u;
    NoteSegment previousSegment, nextSegment;

    if (hasPrevious)
    {
        const auto& previous = notes[i - 1];
        t = findPitchSettlePoints (curve, voiced, previous.endFrame, previous.length(), mergedLength);
        previousSegment = withRelease (segments[i - 1], t);
        setNote (noteIndex - 1, previousSegment);
    }

    if (hasNext)
    {
        u = findPitchSettlePoints (curve, voiced, second.endFrame, mergedLength, notes[i + 2].length());
        nextSegment = withAttack (segments[i + 2], u);
        setNote (noteIndex + 2, nextSegment);
    }

    notes.erase (notes.begin() + noteIndex + 1);

    const auto merged = normalised ({ hasPrevious ? t.transitionStart : firstSegment.start,
                                      hasPrevious ? t.transitionEnd : firstSegment.attackEnd,
                                      hasNext ? u.transitionStart : secondSegment.releaseStart,
                                      hasNext ? u.transitionEnd : secondSegment.end,
                                      hasPrevious ? t.nextRangeStart : firstSegment.pitchRangeStart,
                                      hasNext ? u.previousRangeEnd : secondSegment.pitchRangeEnd });
    setNote (noteIndex, merged);
    eraseNote (noteIndex + 1);

    refreshNotesOver (merged.start, merged.end);
    updateDeviationWeights (-1, -1);

    SegmentValues::append (record.newInts, merged);
    appendSegmentOrMissing (record.newInts, hasPrevious ? &previousSegment : nullptr);
    appendSegmentOrMissing (record.newInts, hasNext ? &nextSegment : nullptr);

    if (model != nullptr)
        model->pushHistory ({ std::move (record) }, focusClipId);
}
