/*
 * Moves notes towards target pitches by adding an offset to the backup pitch and storing the sum
 * in the live curve. autoPitchCorrect resets the live pitch, correctionShifts picks the notes and
 * their offsets, writeCorrectionShifts writes them with faded transitions, and correctedRange
 * finds the frames concerned. The writing has to come before the range and the record, because
 * both use the list of spans it collects. Offsets are measured on the backup and added to it, so
 * repeated previews do not add up.
 */
#include "SourceData.h"

#include "model/DocumentModel.h"
#include "model/ScaleSnapping.h"

#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** A transition weight with the position clamped into the curve; a missing curve weighs fully. */
    float weightAt (const std::vector<float>& curve, int32_t position)
    {
        // A position past the end takes the last weight: in a curve of five values, position 7
        // reads index 4.
        if (curve.empty())
            return 1.0f;

        return curve[static_cast<size_t> (std::clamp (position, 0, static_cast<int32_t> (curve.size()) - 1))];
    }

    /** Writes backup + offset (j) over [first, end) into the live pitch, clipped to the curve, and
        lists the span written. */
    struct OffsetWriter
    {
        // Both members are references, so the object must not outlive the source or the span list
        // it appends to.
        SourceData& source;
        std::vector<int32_t>& spans;

        template <typename Offset>
        void operator() (int32_t first, int32_t end, Offset&& offset) const
        {
            // An empty or reversed range writes nothing and lists nothing, so each listed pair has
            // first < end.
            first = std::max (first, 0);
            end = std::min (end, source.frameCount());

            if (first >= end)
                return;

            // The sum starts from the backup, so a frame written twice keeps the last offset
            // instead of both.
            for (auto j = first; j < end; ++j)
                source.pitch.set (static_cast<size_t> (j), source.pitchBackup[static_cast<size_t> (j)] + offset (j));

            spans.insert (spans.end(), { first, end });
        }
    };
}

float SourceData::timeOfFrame (int32_t frame) const noexcept
{
    const auto last = frameCount() - 1;

    if (last < 0)
        return 0.0f;

    // With 10 frames, frame 12 gives the time of frame 9 plus three hops. This gives a note whose
    // endFrame equals the frame count a usable end time.
    const auto clamped = std::clamp (frame, 0, last);
    return frameTimes[static_cast<size_t> (clamped)] + static_cast<float> (frame - clamped) * hopSeconds;
}

EditRecord SourceData::autoPitchCorrect (const NoteIndexSet& noteSet, float tolerance, float minimumLength, float amount,
                                         const std::vector<int32_t>& scaleNotes, bool useMidiReference, bool commit)
{
    const auto frames = frameCount();

    // Every call starts from the committed curve, which discards the previous preview.
    pitch.setAll (pitchBackup);

    // Indices outside the notes are dropped here, because the later steps index notes, segments
    // and curves unchecked.
    NoteIndexSet corrected;
    for (auto index : noteSet)
        if (index >= 0 && index < static_cast<int32_t> (notes.size()))
            corrected.insert (index);

    auto spans = writeCorrectionShifts (correctionShifts (corrected, tolerance, minimumLength, amount, scaleNotes,
                                                          useMidiReference));
    const auto [first, last] = correctedRange (corrected, spans);

    EditRecord result;

    if (commit)
    {
        // The old values must be copied before the backup is overwritten below. Values start at
        // first and last is exclusive, so both lists hold last - first entries.
        result = EditRecord::curveEdit (EditKind::autoPitchCorrect, id, first);
        result.oldValues.assign (pitchBackup.begin() + first, pitchBackup.begin() + last);
        result.newValues.assign (pitch.values().begin() + first, pitch.values().begin() + last);
        result.oldInts = std::move (spans);

        std::copy (pitch.values().begin(), pitch.values().end(), pitchBackup.begin());
    }

    dirtyFirstFrame = first;
    dirtyLastFrame = last;
    // All notes are measured again, not just the corrected ones, since resetting the curve may
    // also have changed notes that only the previous preview had moved.
    updateNotePitches (0, frames);
    updateDeviationWeights (-1, -1);
    return result;
}

float SourceData::correctionTarget (const Note& note, float estimate, const std::vector<int32_t>& scaleNotes,
                                    bool useMidiReference) const
{
    // A negative target means none was found. A missing model or a negative answer from the
    // reference or scale lookup therefore ends at the nearest semitone, for example 60 for an
    // estimate of 60.4.
    float target = -1.0f;

    if (useMidiReference)
        target = model != nullptr ? model->referencePitchFor (timeOfFrame (note.firstFrame), timeOfFrame (note.endFrame), estimate)
                                  : -1.0f;
    else if (! scaleNotes.empty())
        target = snapToScale (estimate, scaleNotes);

    if (target < 0.0f)
        target = static_cast<float> (roundHalfAway (estimate));

    return target;
}

std::vector<SourceData::CorrectionShift> SourceData::correctionShifts (const NoteIndexSet& corrected, float tolerance,
                                                                       float minimumLength, float amount,
                                                                       const std::vector<int32_t>& scaleNotes,
                                                                       bool useMidiReference) const
{
    std::vector<CorrectionShift> shifts;

    for (auto i : corrected)
    {
        const auto& note = notes[static_cast<size_t> (i)];
        const float estimate = estimatePitchOf (segments[static_cast<size_t> (i)], note, pitchBackup);

        // The tolerance is compared with the distance to the nearest semitone, even when the
        // target comes from a scale or a reference. With tolerance 0.3, an estimate of 60.4
        // passes; with target 60 and amount 0.5 its shift is (60 - 60.4) x 0.5 = -0.2.
        if (std::abs (estimate - static_cast<float> (roundHalfAway (estimate))) >= tolerance
            && timeOfFrame (note.endFrame) - timeOfFrame (note.firstFrame) >= minimumLength)
            shifts.push_back ({ i, (correctionTarget (note, estimate, scaleNotes, useMidiReference) - estimate) * amount });
    }

    return shifts;
}

// Neighbours are recognised by comparing adjacent entries, so the shifts must come in ascending
// note order.
std::vector<int32_t> SourceData::writeCorrectionShifts (const std::vector<CorrectionShift>& shifts)
{
    std::vector<int32_t> spans;
    const OffsetWriter write { *this, spans };
    const auto lastNote = static_cast<int32_t> (notes.size()) - 1;

    for (size_t k = 0; k < shifts.size(); ++k)
    {
        const auto [i, s] = shifts[k];
        const auto& n = notes[static_cast<size_t> (i)];
        const auto& g = segments[static_cast<size_t> (i)];
        const auto& curves = noteCurves[static_cast<size_t> (i)];
        const auto constant = [s = s] (int32_t) { return s; };

        // The first note has no predecessor to fade from, so its head takes the full shift from
        // its first frame.
        if (k == 0 && i == 0)
        {
            write (n.firstFrame, g.attackEnd, constant);
        }
        else if (k > 0 && shifts[k - 1].note == i - 1)
        {
            // Two moved neighbours: their shared transition fades from one shift to the other along the later note's rise.
            const auto from = segments[static_cast<size_t> (i - 1)].releaseStart;
            const auto previous = shifts[k - 1].shift;
            // Weight 0 gives the earlier note's shift and weight 1 this note's. With shifts 0.5
            // and -0.3, a weight of 0.25 gives 0.5 - 0.8 x 0.25 = 0.3.
            write (from, g.attackEnd, [&] (int32_t j) { return previous + (s - previous) * weightAt (curves.rise, j - from); });
        }
        else
        {
            // The note before stays where it is, so the shift is scaled by the rise weights alone.
            write (g.start, g.attackEnd, [&] (int32_t j) { return s * weightAt (curves.rise, j - g.start); });
        }

        write (g.attackEnd, g.releaseStart, constant);

        const bool nextIsNeighbour = k + 1 < shifts.size() && shifts[k + 1].note == i + 1;

        // The next pass writes this release together with its own attack, starting at this note's
        // releaseStart. A fall written here would be overwritten and its span listed twice.
        if (nextIsNeighbour)
            continue;

        if (k + 1 == shifts.size() && i == lastNote)
            write (g.releaseStart, n.endFrame, constant);   // the whole tail of the last note, like the head of the first
        else
            write (g.releaseStart, g.end, [&] (int32_t j) { return s * weightAt (curves.fall, j - g.releaseStart); });
    }

    return spans;
}

SourceData::FrameSpan SourceData::correctedRange (const NoteIndexSet& corrected, const std::vector<int32_t>& spans) const
{
    // The covered range of the set, widened to every written span so that the record can always undo them.
    auto [first, last] = framesOfNotes (corrected);
    // Spans are flat (first, end) pairs. A set covering 100 to 200 with a written span of 90 to
    // 120 gives 90 to 200.
    for (size_t k = 0; k + 1 < spans.size(); k += 2)
    {
        first = std::min (first, spans[k]);
        last = std::max (last, spans[k + 1]);
    }

    const auto frames = frameCount();
    first = std::clamp (first, 0, frames);
    // Using first as the lower bound keeps the range from reversing, so the copies into the record
    // stay valid.
    last = std::clamp (last, first, frames);
    return { first, last };
}
