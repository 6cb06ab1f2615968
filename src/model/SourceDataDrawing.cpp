/*
 * Draws pitch values over the live curve and fits the note transitions they touch to the result.
 * drawPitch puts the backup back over the previous drawing, writes the new values and then calls
 * refitTransitions, which reads the live pitch and so must run after the writing. A commit also
 * updates the backups and pushes one record, while a preview leaves them as they are. The drawn
 * range kept in the members tells the next call what to take back.
 */
#include "SourceData.h"

#include "model/DocumentModel.h"

#include "dsp/NotePitchEstimation.h"

#include <algorithm>

namespace
{
    void appendTransitionGroup (std::vector<int32_t>& groups, int32_t left, const NoteSegment& a, const NoteSegment& b)
    {
        // The first four values describe the left note's release side, the last four the right
        // note's attack side, each led by its note index.
        groups.insert (groups.end(), { left, a.releaseStart, a.end, a.pitchRangeEnd,
                                       left + 1, b.start, b.attackEnd, b.pitchRangeStart });
    }
}

// The frames are used unclipped, so the caller must keep the whole drawing inside the curve.
void SourceData::drawPitch (int32_t firstFrame, const std::vector<float>& values, bool commit, int32_t focusClipId)
{
    const int32_t a = firstFrame;
    const int32_t e = a + static_cast<int32_t> (values.size());

    // The span to refresh: the new drawing and whatever the previous preview wrote.
    int32_t f = a, g = e;
    if (drawnFirstFrame >= 0 && drawnEndFrame >= 0)
    {
        // If the last drawing covered 10 to 50 and this one covers 20 to 40, frames 10 to 19 and
        // 40 to 49 return to the backup.
        f = std::min (a, drawnFirstFrame);
        g = std::max (e, drawnEndFrame);
    }

    // Both a preview and a commit first take the previous preview back, so that a drawing that
    // shrank leaves nothing behind outside its new span (and a commit nothing unrecorded).
    for (auto j = f; j < g; ++j)
        pitch.set (static_cast<size_t> (j), pitchBackup[static_cast<size_t> (j)]);

    EditRecord record;

    if (commit)
    {
        record = EditRecord::curveEdit (EditKind::pitchDrawing, id, a);
        // Copied before the loop below replaces these backup values.
        record.oldValues.assign (pitchBackup.begin() + a, pitchBackup.begin() + e);
    }

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto j = static_cast<size_t> (a) + i;
        pitch.set (j, values[i]);

        if (commit)
            pitchBackup[j] = values[i];
    }

    FrameSpan refitNotes;

    if (commit)
    {
        record.newValues.assign (pitchBackup.begin() + a, pitchBackup.begin() + e);
        // The wider span [f, g) is passed because transitions fitted to the previous preview must
        // be fitted again to the restored pitch.
        refitNotes = refitTransitions (f, g, true, &record.oldInts, &record.newInts);

        if (model != nullptr)
            model->pushHistory ({ std::move (record) }, focusClipId);
    }
    else
    {
        refitNotes = refitTransitions (f, g, false, nullptr, nullptr);
        dirtyFirstFrame = a;
        dirtyLastFrame = e;
    }

    // The re-fitted notes measure their pitch over other frames now, also outside [f, g).
    refreshNotesOver (std::min (f, refitNotes.first), std::max (g, refitNotes.second));
    drawnFirstFrame = a;
    drawnEndFrame = e;
}

std::pair<std::vector<int32_t>, std::vector<int32_t>> SourceData::drawPitchRange (int32_t first, int32_t end, bool commit)
{
    std::pair<std::vector<int32_t>, std::vector<int32_t>> groups;
    // Both lists stay empty without commit, since groups are collected only when committing.
    refitTransitions (first, end, commit, &groups.first, &groups.second);
    return groups;
}

SourceData::FrameSpan SourceData::refitTransitions (int32_t first, int32_t end, bool commit,
                                                    std::vector<int32_t>* oldGroups, std::vector<int32_t>* newGroups)
{
    FrameSpan refitNotes { first, end };

    // The transitions as committed before this call, for the record: the loop below moves the backups on.
    const auto committedBefore = commit ? segmentsBackup : std::vector<NoteSegment> {};

    for (size_t i = 0; i + 1 < notes.size(); ++i)
    {
        auto& a = segments[i];
        auto& b = segments[i + 1];

        // Touching at the edge counts: for a span of 100 to 120, a transition starting at 120 is
        // fitted again, one starting at 121 is not.
        if (! (a.end >= first && end >= a.releaseStart))
            continue;

        const auto left = static_cast<int32_t> (i);

        if (commit && oldGroups != nullptr)
            appendTransitionGroup (*oldGroups, left, committedBefore[i], committedBefore[i + 1]);

        const auto s = findPitchSettlePoints (pitch.values(), voiced, notes[i].endFrame,
                                              notes[i].length(), notes[i + 1].length());

        a.releaseStart = s.transitionStart;
        a.end = s.transitionEnd;
        a.pitchRangeEnd = s.previousRangeEnd;
        normaliseNoteSegment (a);

        const auto& committedRight = segmentsBackup[i + 1];
        // The attack side is new, but the release side comes from the backup, which drops what an
        // earlier preview did to it. The next pass tests and fits that release in turn, so the
        // pairs must run from left to right.
        b = { s.transitionStart, s.transitionEnd, committedRight.releaseStart, committedRight.end,
              s.nextRangeStart, committedRight.pitchRangeEnd };
        normaliseNoteSegment (b);

        if (commit)
        {
            segmentsBackup[i] = a;
            segmentsBackup[i + 1] = b;
            // Only a commit rebuilds the curves; during a preview they still match the committed
            // segments.
            noteCurves[i] = makeNoteCurves (a);
            noteCurves[i + 1] = makeNoteCurves (b);

            if (newGroups != nullptr)
                appendTransitionGroup (*newGroups, left, a, b);
        }

        // The returned span grows to both whole notes, because new pitch ranges can change their
        // estimates outside the drawing.
        refitNotes.first = std::min (refitNotes.first, notes[i].firstFrame);
        refitNotes.second = std::max (refitNotes.second, notes[i + 1].endFrame);
    }

    return refitNotes;
}
