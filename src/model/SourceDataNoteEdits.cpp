/*
 * Changes the pitch, formant, level and gain curves of the selected notes, as a live preview or as
 * a recorded step. For most edits a per-note core computes new live values from the untouched
 * backup curve, so successive previews replace one another instead of adding up. editNotes runs
 * the core over the selection, and when recording it then copies the written spans into the backup
 * and keeps the values from before and after. Whether the neighbouring notes are selected too
 * decides if a transition is faded or takes the full change. The sibilant edit follows the same
 * preview and commit scheme over its own frame ranges, while muting writes straight to the gain
 * curve and always yields a record.
 */
#include "SourceData.h"

#include "model/NoteQueries.h"

#include "dsp/NotePitchEstimation.h"
#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float decibelFactor = 0.05f;          // 10 ^ (dB x 0.05) is the amplitude factor
    constexpr int32_t sibilantFadeFrames = 4;
    // One window serves both fades: its first four values weight the fade in, its last four the
    // fade out.
    constexpr int32_t sibilantWindowSize = 2 * sibilantFadeFrames;
    // A mean gain above this makes a mute step silence the selection; a mean of exactly 0.5
    // already makes it audible again.
    constexpr float mostlyAudibleGain = 0.5f;

    // 0 dB gives 1, 20 dB gives 10 and -20 dB gives 0.1, so the result can be multiplied onto a
    // level directly.
    float amplitudeOf (float decibels) noexcept
    {
        return std::pow (10.0f, decibels * decibelFactor);
    }

    std::vector<float> copyRange (const std::vector<float>& curve, int32_t first, int32_t end)
    {
        // Clamping first into the curve and then end to at least first keeps both iterators valid.
        // With 10 values, the range 8 to 14 yields two values, and 12 to 15 yields none.
        const auto size = static_cast<int32_t> (curve.size());
        first = std::clamp (first, 0, size);
        end = std::clamp (end, first, size);
        return { curve.begin() + first, curve.begin() + end };
    }

    /** Commits what the cores previewed: the live values of each written span become the backup. */
    void commitSpans (const FrameCurve<float>& live, std::vector<float>& backup, const std::vector<SourceData::FrameSpan>& spans)
    {
        // Spans may overlap: copying the same live value twice leaves the same backup. The bounds
        // come from the backup, so the live curve must be at least as long.
        for (const auto& [first, end] : spans)
            for (auto j = std::max (first, 0); j < std::min (end, static_cast<int32_t> (backup.size())); ++j)
                backup[static_cast<size_t> (j)] = live[static_cast<size_t> (j)];
    }

    bool holdsTemporaryNote (const NoteIndexSet& noteSet)
    {
        // Looks at the first element alone, which relies on the set being sorted so that a
        // negative index comes first.
        return ! noteSet.empty() && *noteSet.begin() < 0;
    }

    /** Reads a backup curve with the frame clamped into it: the boundary frames that transitions
        refer to can lie at or past the end of a short curve. Only loops over existing frames call
        it, so the curve is never empty then. */
    struct ClampedReader
    {
        const std::vector<float>& curve;

        float operator() (int32_t frame) const
        {
            // In a curve of 10 frames, frame 12 reads frame 9 and frame -1 reads frame 0.
            return curve[static_cast<size_t> (std::clamp (frame, 0, static_cast<int32_t> (curve.size()) - 1))];
        }
    };

    /** One writer for a live curve and, on commit, its backup. */
    struct CurveWriter
    {
        FrameCurve<float>& live;
        std::vector<float>& backup;
        // When true, the backup changes while the core runs, so a core run afterwards would start
        // from edited values. The cores started through editNotes get false and are committed
        // together at the end.
        bool commit;

        void operator() (int32_t frame, float value) const
        {
            // The frame is not clamped here, unlike in ClampedReader, so a loop that writes must
            // stay inside the curve.
            const auto j = static_cast<size_t> (frame);
            live.set (j, value);

            if (commit)
                backup[j] = value;
        }
    };

    /** The per-frame weight of a note-wide change: 1 over the body (and over the transitions towards
        a selected neighbour), the rise and fall over the transitions towards unselected ones. Calls
        write (frame, weight) over [previous selected ? note first : start, next selected ? note end : end). */
    template <typename Write>
    void forEachNoteWeight (const Note& note, const NoteSegment& g, const NoteCurves& curves,
                            bool previousSelected, bool nextSelected, Write&& write)
    {
        // The third argument of write tells whether the frame takes the full change, for callers
        // that use another formula in a fade. Example: start 8, first frame 10, attack end 12.
        // With the previous note unselected, frames 8 to 11 get rise[0] to rise[3]. With it
        // selected, frames 10 and 11 get weight 1, and frames 8 and 9 are left to the previous
        // note, whose own pass runs up to its end frame.
        if (previousSelected)
            for (auto j = note.firstFrame; j < g.attackEnd; ++j)
                write (j, 1.0f, true);
        else
            for (auto j = g.start; j < g.attackEnd; ++j)
                write (j, curves.rise[static_cast<size_t> (j - g.start)], false);

        for (auto j = g.attackEnd; j < g.releaseStart; ++j)
            write (j, 1.0f, true);

        // The fall is indexed from the release start, so the curves passed in must have been made
        // for this very segment.
        if (nextSelected)
            for (auto j = g.releaseStart; j < note.endFrame; ++j)
                write (j, 1.0f, true);
        else
            for (auto j = g.releaseStart; j < g.end; ++j)
                write (j, curves.fall[static_cast<size_t> (j - g.releaseStart)], false);
    }

    // Has to give the same bounds as forEachNoteWeight writes. editNotes commits just the returned
    // span, so a frame written outside it would show in the preview but be missing from the
    // backup.
    SourceData::FrameSpan weightedSpan (const Note& note, const NoteSegment& g, bool previousSelected, bool nextSelected)
    {
        return { previousSelected ? note.firstFrame : g.start, nextSelected ? note.endFrame : g.end };
    }
}

SourceData::NoteParts SourceData::partsOf (int32_t note) const
{
    // The temporary note lives outside the notes vector and must be caught before its index is
    // used as a subscript. Other indices are not checked. The curves come back as a pointer, which
    // for a stored note is valid only until noteCurves is resized.
    if (note == temporaryNoteIndex)
        return { temporaryNote, temporarySegment, &temporaryCurves };

    const auto i = static_cast<size_t> (note);
    return { notes[i], segments[i], &noteCurves[i] };
}

// Calls the core once per note with the index and two flags that say whether the notes before and
// after are selected too. The core writes the live curve and returns the span it wrote. Without
// record, the returned EditRecord stays default constructed.
template <typename Core>
EditRecord SourceData::editNotes (EditKind kind, const NoteIndexSet& noteSet, bool record, FrameCurve<float>& live,
                                  std::vector<float>& backup, bool setsDirtyRange, Core&& core)
{
    const auto [first, last] = framesOfNotes (noteSet);
    EditRecord result;

    if (record)
    {
        result = EditRecord::curveEdit (kind, id, first);
        result.temporary = holdsTemporaryNote (noteSet);
        // Taken from the backup, since the live curve may still show an earlier preview, and
        // before commitSpans overwrites it.
        result.oldValues = copyRange (backup, first, last);
    }

    // The cores always preview: each starts from the untouched backup, so a commit gives exactly
    // the curve its last preview showed, also where the spans of two notes meet.
    std::vector<FrameSpan> written;
    // For the selection 3 and 4, note 3 gets (false, true) and note 4 gets (true, false): the
    // outer transitions fade, the shared one takes the full change.
    for (auto index : noteSet)
        written.push_back (core (index, noteSet.count (index - 1) != 0, noteSet.count (index + 1) != 0));

    if (record)
    {
        commitSpans (live, backup, written);
        // Covers the same frames as the old values, so undo and redo replace the same stretch
        // starting at the record's first frame.
        result.newValues = copyRange (backup, first, last);
    }
    else if (setsDirtyRange)
    {
        // Set by previews only, and just for the edits that ask for it; the amplitude edit passes
        // false.
        dirtyFirstFrame = first;
        dirtyLastFrame = last;
    }

    return result;
}

//==============================================================================
EditRecord SourceData::editNotePitch (const NoteIndexSet& noteSet, float semitones, bool record)
{
    // The shift counts from the backup: a drag that previews 1 and then 2 semitones ends 2
    // semitones up, not 3.
    return editNotes (EditKind::notePitch, noteSet, record, pitch, pitchBackup, true,
                      [this, semitones] (int32_t note, bool previous, bool next)
                      { return shiftNotePitchCurve (note, semitones, false, previous, next); });
}

EditRecord SourceData::editNoteLeftSlope (const NoteIndexSet& noteSet, float semitones, bool record)
{
    const auto positions = notePositionsInRuns (*this, noteSet);

    // The two position values turn one tilt into a piece per note. For 2 semitones, a note at (0,
    // 0.5) goes from a shift of 2 to 1 and a following one at (0.5, 1) from 1 to 0, so the pieces
    // join. Capturing positions by reference works because editNotes runs the core before it
    // returns.
    return editNotes (EditKind::noteSlope, noteSet, record, pitch, pitchBackup, true,
                      [this, semitones, &positions] (int32_t note, bool previous, bool)
                      {
                          const auto [b, c] = positions.at (note);
                          return tiltNoteLeftSlope (note, (1.0f - b) * semitones, (1.0f - c) * semitones, false, previous);
                      });
}

EditRecord SourceData::editNoteRightSlope (const NoteIndexSet& noteSet, float semitones, bool record)
{
    const auto positions = notePositionsInRuns (*this, noteSet);

    // Mirrors the left slope, with the shift growing to the right: for 2 semitones, positions (0,
    // 0.5) and (0.5, 1) give shifts of 0 to 1 and 1 to 2.
    return editNotes (EditKind::noteSlope, noteSet, record, pitch, pitchBackup, true,
                      [this, semitones, &positions] (int32_t note, bool, bool next)
                      {
                          const auto [b, c] = positions.at (note);
                          return tiltNoteRightSlope (note, b * semitones, c * semitones, false, next);
                      });
}

EditRecord SourceData::editNoteVibrato (const NoteIndexSet& noteSet, float factor, bool record)
{
    // The neighbour flags are ignored because each note is scaled around its own centre, whatever
    // else is selected.
    return editNotes (EditKind::noteVibrato, noteSet, record, pitch, pitchBackup, true,
                      [this, factor] (int32_t note, bool, bool) { return scaleNoteVibrato (note, factor, false); });
}

EditRecord SourceData::editNoteFormants (const NoteIndexSet& noteSet, float semitones, bool record)
{
    return editNotes (EditKind::noteFormants, noteSet, record, formantShift, formantShiftBackup, true,
                      [this, semitones] (int32_t note, bool previous, bool next)
                      { return shiftNoteFormantCurve (note, semitones, false, previous, next); });
}

EditRecord SourceData::editNoteAmplitude (const NoteIndexSet& noteSet, float decibels, bool record)
{
    return editNotes (EditKind::noteAmplitude, noteSet, record, level, levelBackup, false,
                      [this, decibels] (int32_t note, bool previous, bool next)
                      { return applyNoteAmplitudeDb (note, decibels, false, previous, next); });
}

//==============================================================================
void SourceData::refreshAfterPitchCore (int32_t note, FrameSpan refreshed)
{
    // refreshNotesOver walks the notes vector and does not reach the temporary note, so its pitch
    // is estimated here. The pitch range is replaced in a copy, which leaves the stored segment as
    // it was.
    if (note == temporaryNoteIndex)
    {
        auto ownRange = temporarySegment;
        ownRange.pitchRangeStart = temporaryNote.firstFrame;
        ownRange.pitchRangeEnd = temporaryNote.endFrame;
        temporaryNote.pitch = estimatePitchOf (ownRange, temporaryNote);
    }

    // The stored notes under the span are measured as well, since they share the pitch curve that
    // was just changed.
    refreshNotesOver (refreshed.first, refreshed.second);
}

// Adds the weighted shift to the backup pitch: a shift of 2 at weight 0.25 raises the frame by
// 0.5. The note pitches are estimated after the writes because they depend on the live curve.
SourceData::FrameSpan SourceData::shiftNotePitchCurve (int32_t note, float shift, bool commit, bool previousSelected, bool nextSelected)
{
    const auto [n, g, curves] = partsOf (note);
    const CurveWriter write { pitch, pitchBackup, commit };
    const auto& base = pitchBackup;

    forEachNoteWeight (n, g, *curves, previousSelected, nextSelected, [&] (int32_t j, float weight, bool)
    {
        write (j, base[static_cast<size_t> (j)] + shift * weight);
    });

    const auto span = weightedSpan (n, g, previousSelected, nextSelected);
    refreshAfterPitchCore (note, span);
    return span;
}

// Adds a straight line falling from startShift to endShift. With shifts 2 and 0, attack end 10 and
// end frame 20, the step is 0.2: frame 10 gains 2, frame 15 gains 1 and frame 19 gains 0.2. The
// value endShift itself would fall on the end frame, which is no longer written, so the next note
// can carry on from there.
SourceData::FrameSpan SourceData::tiltNoteLeftSlope (int32_t note, float startShift, float endShift, bool commit, bool previousSelected)
{
    const auto [n, g, curves] = partsOf (note);
    const CurveWriter write { pitch, pitchBackup, commit };
    const ClampedReader at { pitchBackup };

    if (previousSelected)
    {
        // The minimum of 1 prevents a division by zero when the range holds no frames.
        const float step = (startShift - endShift) / static_cast<float> (std::max (1, n.endFrame - n.firstFrame));

        for (auto j = n.firstFrame; j < n.endFrame; ++j)
            write (j, at (j) + startShift - step * static_cast<float> (j - n.firstFrame));
    }
    else
    {
        // The rise leads from the unselected neighbour into the shift, and the line then starts at
        // the attack end with the whole startShift.
        for (auto j = g.start; j < g.attackEnd; ++j)
            write (j, at (j) + startShift * curves->rise[static_cast<size_t> (j - g.start)]);

        const float step = (startShift - endShift) / static_cast<float> (std::max (1, n.endFrame - g.attackEnd));

        for (auto j = g.attackEnd; j < n.endFrame; ++j)
            write (j, at (j) + startShift - step * static_cast<float> (j - g.attackEnd));
    }

    // Refreshing from the segment start may measure more notes than were written to. The returned
    // span must stay exact instead, because it is what gets committed.
    refreshAfterPitchCore (note, { g.start, n.endFrame });
    return { previousSelected ? n.firstFrame : g.start, n.endFrame };
}

// Adds a line from startShift at the first frame towards endShift. It ends at the release start if
// the next note is unselected, so that the fall can fade endShift out from there. With shifts 0
// and 3, first frame 100 and release start 130, frame 115 gains 1.5.
SourceData::FrameSpan SourceData::tiltNoteRightSlope (int32_t note, float startShift, float endShift, bool commit, bool nextSelected)
{
    const auto [n, g, curves] = partsOf (note);
    const CurveWriter write { pitch, pitchBackup, commit };
    const ClampedReader at { pitchBackup };

    const auto rampLength = (nextSelected ? n.endFrame : g.releaseStart) - n.firstFrame;
    const float step = (endShift - startShift) / static_cast<float> (std::max (1, rampLength));
    // Both loops measure from the first frame, so the line runs through the release start without
    // a jump.
    const auto ramp = [&] (int32_t j) { return at (j) + startShift + step * static_cast<float> (j - n.firstFrame); };

    for (auto j = n.firstFrame; j < g.releaseStart; ++j)
        write (j, ramp (j));

    if (nextSelected)
        for (auto j = g.releaseStart; j < n.endFrame; ++j)
            write (j, ramp (j));
    else
        for (auto j = g.releaseStart; j < g.end; ++j)
            write (j, at (j) + endShift * curves->fall[static_cast<size_t> (j - g.releaseStart)]);

    refreshAfterPitchCore (note, { n.firstFrame, g.end });
    return { n.firstFrame, nextSelected ? n.endFrame : g.end };
}

// Scales the distance of the body's pitch from the note's centre: factor 1 changes nothing, 0
// flattens the body onto the centre and 2 doubles the swings.
SourceData::FrameSpan SourceData::scaleNoteVibrato (int32_t note, float factor, bool commit)
{
    const auto [n, g, curves] = partsOf (note);
    const CurveWriter write { pitch, pitchBackup, commit };
    const ClampedReader at { pitchBackup };

    // The transitions narrowed to their halves nearer the body, so the neighbours keep their own pitch.
    NoteSegment narrowed = g;
    narrowed.start = (g.start + g.attackEnd) / 2;
    narrowed.end = (g.releaseStart + g.end) / 2;
    // The note's stored curves span the full transitions and would not fit the narrowed ones,
    // whose rise is indexed from the narrowed start.
    const auto narrowedCurves = makeNoteCurves (narrowed);

    // Measured on the backup, so an earlier preview does not move the centre.
    const float centre = estimatePitchOf (g, n, pitchBackup);
    const float k = 1.0f - factor;

    // Adds the correction of the boundary frame, faded, instead of scaling each frame, so the
    // glide between the notes keeps its shape.
    for (auto j = narrowed.start; j < g.attackEnd; ++j)
        write (j, at (j) + (centre - at (g.attackEnd)) * k * narrowedCurves.rise[static_cast<size_t> (j - narrowed.start)]);

    // With centre 60, backup pitch 62 and factor 0.5, k is 0.5 and the frame moves to 61.
    for (auto j = g.attackEnd; j < g.releaseStart; ++j)
        write (j, at (j) + (centre - at (j)) * k);

    for (auto j = g.releaseStart; j < narrowed.end; ++j)
        write (j, at (j) + (centre - at (g.releaseStart)) * k * narrowedCurves.fall[static_cast<size_t> (j - g.releaseStart)]);

    const FrameSpan span { narrowed.start, narrowed.end };
    refreshAfterPitchCore (note, span);
    return span;
}

SourceData::FrameSpan SourceData::shiftNoteFormantCurve (int32_t note, float shift, bool commit, bool previousSelected, bool nextSelected)
{
    const auto [n, g, curves] = partsOf (note);
    const CurveWriter write { formantShift, formantShiftBackup, commit };
    const auto& base = formantShiftBackup;

    forEachNoteWeight (n, g, *curves, previousSelected, nextSelected, [&] (int32_t j, float weight, bool)
    {
        // The sign is opposite to the pitch shift: a positive shift lowers the stored value, so 1
        // with shift 2 and weight 0.5 becomes 0.
        write (j, base[static_cast<size_t> (j)] - shift * weight);
    });

    return weightedSpan (n, g, previousSelected, nextSelected);
}

SourceData::FrameSpan SourceData::applyNoteAmplitudeDb (int32_t note, float decibels, bool commit, bool previousSelected, bool nextSelected)
{
    const auto [n, g, curves] = partsOf (note);
    const CurveWriter write { level, levelBackup, commit };
    const ClampedReader at { levelBackup };
    const float factor = amplitudeOf (decibels);

    // The transitions subtract the change of the note's boundary frame, faded, instead of scaling.
    forEachNoteWeight (n, g, *curves, previousSelected, nextSelected, [&] (int32_t j, float weight, bool full)
    {
        // With factor 0.5, a boundary level of 0.8 and weight 0.5, a transition frame loses 0.2:
        // 0.3 becomes 0.1, while 0.1 stops at 0 because a level must not turn negative.
        if (full)
            write (j, factor * at (j));
        else
            write (j, std::max (0.0f, at (j) - (1.0f - factor) * at (j < g.attackEnd ? g.attackEnd : g.releaseStart) * weight));
    });

    const auto span = weightedSpan (n, g, previousSelected, nextSelected);
    updateLoudness (std::max (span.first, 0), std::min (span.second, frameCount()));
    return span;
}

//==============================================================================
EditRecord SourceData::editNoteSibilantAmplitude (const NoteIndexSet& noteSet, float decibels, bool record)
{
    // Works on frame ranges instead of whole notes and therefore does not go through editNotes.
    // With no ranges, nothing is written and an empty record is returned.
    const auto spans = frameRangesOfNotes (*this, noteSet, false);

    if (spans.empty())
        return {};

    // The record spans from the smallest start to the largest end, so ranges 40 to 60 and 10 to 25
    // give 10 to 60. The gaps are stored too, with equal values before and after.
    int32_t lo = spans.front().first, hi = spans.front().second;
    for (const auto& [first, end] : spans)
    {
        lo = std::min (lo, first);
        hi = std::max (hi, end);
    }

    auto result = EditRecord::curveEdit (EditKind::noteSibilantAmplitude, id, lo);
    result.temporary = holdsTemporaryNote (noteSet);

    if (record)
        result.oldValues = copyRange (levelBackup, lo, hi);

    const auto window = makeHannWindow (sibilantWindowSize, false);
    const float d = amplitudeOf (decibels);
    const float c = 1.0f - d;
    const ClampedReader at { levelBackup };

    // Each span [f, l) fades in over its first four frames and out over its last four. A span
    // shorter than eight frames (its widening was clipped at an end of the curve) takes the first
    // l - f values of the sequence fade in, fade out; only the values written are computed, so no
    // frame outside the curve is read.
    for (const auto& [f, l] : spans)
    {
        const auto count = l - f;
        // A span of 20 frames fades in over offsets 0 to 3, is scaled over 4 to 15 and fades out
        // over 16 to 19. With 8 frames the fade out starts at 4, right after the fade in.
        const auto fadeOutStart = std::max (sibilantFadeFrames, count - sibilantFadeFrames);

        for (int32_t i = 0; i < count; ++i)
        {
            float value = 0.0f;

            if (i < sibilantFadeFrames)
            {
                // With d = 0.5, a level of 0.6 at the fifth frame and a window value of 0.5, a
                // level of 0.4 becomes 0.4 - 0.15 = 0.25.
                value = std::max (0.0f, at (f + i) - c * at (f + sibilantFadeFrames) * window[static_cast<size_t> (i)]);
            }
            else if (i < fadeOutStart)
            {
                value = d * at (f + i);
            }
            else
            {
                const auto t = i - fadeOutStart;
                const auto j = l - sibilantFadeFrames + t;
                value = std::max (0.0f, at (j) - c * at (l - sibilantFadeFrames) * window[static_cast<size_t> (sibilantFadeFrames + t)]);
            }

            // Only the live curve is written inside the loop, so spans that overlap still read
            // unedited levels.
            level.set (static_cast<size_t> (f + i), value);
        }
    }

    if (record)
    {
        std::vector<FrameSpan> written (spans.begin(), spans.end());
        commitSpans (level, levelBackup, written);
        result.newValues = copyRange (levelBackup, lo, hi);
    }

    updateLoudness (std::max (lo, 0), std::min (hi, frameCount()));
    return result;
}

//==============================================================================
EditRecord SourceData::muteNotes (const NoteIndexSet& noteSet)
{
    const auto [first, last] = framesOfNotes (noteSet);

    auto result = EditRecord::curveEdit (EditKind::noteMute, id, first);
    result.temporary = holdsTemporaryNote (noteSet);
    // The gain curve has no backup, so the old values have to be copied before setNoteMute
    // overwrites them.
    result.oldValues = copyRange (gain.values(), first, last);

    float sum = 0.0f;
    for (auto value : result.oldValues)
        sum += value;

    // Gains of 1, 1 and 0 average 0.67 and lead to muting. The check for an empty list avoids
    // dividing by zero and leads to unmuting.
    const bool mostlyAudible = ! result.oldValues.empty()
                            && sum / static_cast<float> (result.oldValues.size()) > mostlyAudibleGain;

    // One decision holds for the whole selection, so a mix of muted and audible notes ends up in
    // the same state.
    for (auto index : noteSet)
        setNoteMute (index, mostlyAudible, noteSet.count (index - 1) != 0, noteSet.count (index + 1) != 0);

    result.newValues = copyRange (gain.values(), first, last);
    return result;
}

SourceData::FrameSpan SourceData::setNoteMute (int32_t note, bool mostlyAudible, bool previousSelected, bool nextSelected)
{
    const auto [n, g, curves] = partsOf (note);
    const float target = mostlyAudible ? 0.0f : 1.0f;
    const auto lastFrame = frameCount() - 1;

    // Without frames the clamps below would have an upper bound under the lower one, and there
    // would be no gain to read.
    if (lastFrame < 0)
        return { 0, 0 };

    // The transitions fade between the unselected neighbour's gain at the time of the call and the target.
    const float attackGain = gain[static_cast<size_t> (std::clamp (g.start, 0, lastFrame))];
    // Both gains are read before the loop, since it may overwrite the frame at the segment start.
    const float releaseGain = gain[static_cast<size_t> (std::clamp (g.end, 0, lastFrame))];

    forEachNoteWeight (n, g, *curves, previousSelected, nextSelected, [&] (int32_t j, float weight, bool full)
    {
        const float neighbour = j < g.attackEnd ? attackGain : releaseGain;
        float value = target;

        // Muting next to a gain of 1 gives 0.75 at weight 0.25. Unmuting next to a gain of 0.2
        // gives 0.8 * 0.5 + 0.2 = 0.6 at weight 0.5, and reaches 1 at full weight.
        if (! full)
            value = mostlyAudible ? (1.0f - weight) * neighbour : (1.0f - neighbour) * weight + neighbour;

        gain.set (static_cast<size_t> (j), value);
    });

    return weightedSpan (n, g, previousSelected, nextSelected);
}
