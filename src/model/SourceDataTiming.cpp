/*
 * Moves timing markers by changing the time and hop of the frames around them. The backup arrays
 * and the backup time shift hold the committed state, and a preview computes the live values from
 * them plus the whole delta, so repeated previews do not add up. A commit changes the backups as
 * well and wraps the change in a TimingRecord, which must be built before the backups change and
 * pushed afterwards. The selected notes next to the marker widen the span of frames that takes up
 * the move. The limits are computed separately; the two moving methods do not apply them to delta.
 */
#include "SourceData.h"

#include "model/AdjacentSelection.h"
#include "model/DocumentModel.h"

#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <limits>

namespace
{
    constexpr int32_t minimumHop = SourceData::smallestFrameHop;
    constexpr float unlimited = std::numeric_limits<float>::max();

    bool isNote (const SourceData& source, int32_t index) noexcept
    {
        return index >= 0 && static_cast<size_t> (index) < source.notes.size();
    }

    // The index must have passed isNote, because it is used here without a check.
    const Note& noteAt (const SourceData& source, int32_t index)
    {
        return source.notes[static_cast<size_t> (index)];
    }

    /** The notes that move with the marker, each present in the source. */
    struct AdjacentNotes
    {
        AdjacentNotes (const SourceData& source, const NoteIndexSet& selection, int32_t noteIndex)
        {
            collectAdjacentSelection (selection, noteIndex, before, after);

            // Drops indices the source does not have, so the two searches below can call noteAt on
            // what remains. Erasing returns the following iterator, so the loop steps on by itself
            // only when it keeps an entry.
            for (auto* run : { &before, &after })
                for (auto it = run->begin(); it != run->end();)
                    it = isNote (source, *it) ? std::next (it) : run->erase (it);
        }

        // The start passed in is the result for an empty run. With start 100 and run notes
        // beginning at 60 and 80 it returns 60.
        int32_t lowestFirstFrame (const SourceData& source, const NoteIndexSet& run, int32_t start) const
        {
            for (auto index : run)
                start = std::min (start, noteAt (source, index).firstFrame);
            return start;
        }

        int32_t highestEndFrame (const SourceData& source, const NoteIndexSet& run, int32_t end) const
        {
            for (auto index : run)
                end = std::max (end, noteAt (source, index).endFrame);
            return end;
        }

        NoteIndexSet before, after;
    };

    /** The hop range of the backup hops over [first, end); (0, 0) when empty. */
    std::pair<int32_t, int32_t> hopRange (const std::vector<int32_t>& hops, int32_t first, int32_t end)
    {
        first = std::max (first, 0);
        end = std::min (end, static_cast<int32_t> (hops.size()));

        // Without this exit, minmax_element would return the end iterator of an empty range, which
        // must not be dereferenced.
        if (end <= first)
            return { 0, 0 };

        const auto [low, high] = std::minmax_element (hops.begin() + first, hops.begin() + end);
        return { *low, *high };
    }

    /** (hop room) x (frame count) / rate. The product is taken in 64 bits: for long sources the
        32-bit product would overflow. */
    float limitOf (int32_t hopRoom, int32_t frames, float rate)
    {
        // A room of 40 samples per hop over 120 frames at 48000 Hz gives 4800 / 48000 = 0.1
        // seconds.
        return static_cast<float> (static_cast<int64_t> (hopRoom) * static_cast<int64_t> (frames)) / rate;
    }

    template <typename Value>
    std::vector<Value> tailFrom (const std::vector<Value>& values, int32_t first, int32_t end)
    {
        const auto size = static_cast<int32_t> (values.size());
        // The start is clamped first, so it is a valid lower bound for the end. A reversed or
        // outlying range gives an empty vector: 12 to 15 of 10 values becomes 10 to 10.
        first = std::clamp (first, 0, size);
        end = std::clamp (end, first, size);
        return { values.begin() + first, values.begin() + end };
    }

    /** The Timing Change record of one commit: the backups over [first, end) before and after. */
    class TimingRecord
    {
    public:
        TimingRecord (const SourceData& source, int32_t noteIndex, int32_t firstSaved, int32_t endSaved, int32_t endFrame)
            : first (std::max (firstSaved, 0)), end (endSaved),
              record (EditRecord::timingChange (source.id, noteIndex, first, endFrame, source.timeShiftBackup))
        {
            // Copied from the backups, so the object must exist before the commit changes them.
            record.oldValues = tailFrom (source.frameTimesBackup, first, end);
            record.oldInts = tailFrom (source.frameHopsBackup, first, end);
        }

        // Call once, after the backups and the backup time shift have their new values. The record
        // is moved out, and without a model it is not passed on.
        void push (SourceData& source, int32_t focusClipId)
        {
            record.setTimeShiftAfter (source.timeShiftBackup);
            record.newValues = tailFrom (source.frameTimesBackup, first, end);
            record.newInts = tailFrom (source.frameHopsBackup, first, end);

            if (source.model != nullptr)
                source.model->commitTimingRecord (std::move (record), focusClipId);
        }

    private:
        // Must stay declared before the record: members are initialised in this order, and the
        // record's initialiser reads the clamped first frame.
        int32_t first, end;
        EditRecord record;
    };

    /** Moves the times of the frames from the frame on by delta: backups and live with commit,
        the live times from the backups otherwise. */
    void offsetTimesFrom (SourceData& source, int32_t first, float delta, bool commit)
    {
        // The hops stay as they are, since frames that move by the same amount keep their spacing.
        for (auto j = std::max (first, 0); j < source.frameCount(); ++j)
        {
            const auto i = static_cast<size_t> (j);

            if (commit)
            {
                source.frameTimesBackup[i] += delta;
                source.frameTimes.set (i, source.frameTimesBackup[i]);
            }
            else
            {
                source.frameTimes.set (i, source.frameTimesBackup[i] + delta);
            }
        }
    }

    void setDirtyRange (SourceData& source, int32_t first, int32_t last)
    {
        source.dirtyFirstFrame = first;
        source.dirtyLastFrame = last;
    }

    double samplesOf (float seconds, double sampleRate)
    {
        // The whole move is rounded to full samples before it is spread, so the hop increments can
        // add up to it exactly: 0.01 seconds at 44100 Hz is 441 samples.
        return static_cast<double> (roundHalfAway (static_cast<double> (seconds) * sampleRate));
    }
}

//==============================================================================
void SourceData::shiftFrameTimes (int32_t first, int32_t end, float offset, float step, double hopStep, bool commit)
{
    // The first frame moves by offset and each later one by step more, so frame first + k moves by
    // offset + k x step.
    float shift = offset;
    int32_t incrementSum = 0;

    for (auto j = first; j < end; ++j)
    {
        // Each increment rounds the running target, so the sum never drifts from round (k x hopStep).
        const auto k = static_cast<double> (j - first + 1);
        // With a hopStep of 2.4 over five frames the increments are 2, 3, 2, 3 and 2, together 12;
        // rounding 2.4 by itself each time would give only 10.
        const auto increment = roundHalfAway (k * hopStep - static_cast<double> (incrementSum));
        incrementSum += increment;

        // Frames outside the source are skipped, but the shift and the increment sum still
        // advance, so the frames inside get the same values as in the full ramp.
        if (0 <= j && j < frameCount())
        {
            const auto i = static_cast<size_t> (j);

            if (commit)
            {
                // A commit moves the backup and copies it to the live value. The preview branch
                // leaves the backup alone, so the next preview starts from the same base.
                frameTimesBackup[i] += shift;
                frameTimes.set (i, frameTimesBackup[i]);
                frameHopsBackup[i] += increment;
                frameHops.set (i, frameHopsBackup[i]);
            }
            else
            {
                frameTimes.set (i, frameTimesBackup[i] + shift);
                frameHops.set (i, frameHopsBackup[i] + increment);
            }
        }

        shift += step;
    }
}

// Drops a preview: times, hops and time shift return to the last committed state.
void SourceData::restoreTimingBackup()
{
    frameTimes.setAll (frameTimesBackup);
    frameHops.setAll (frameHopsBackup);
    timeShift = timeShiftBackup;
    dirtyFirstFrame = -1;
    dirtyLastFrame = -1;
}

//==============================================================================
TimingStretchLimits SourceData::computeTimingStretchLimits (const NoteIndexSet& selection, int32_t noteIndex,
                                                            bool clipStart, int32_t frame) const
{
    // A clip start takes its boundary from the frame and needs no note. Otherwise a missing note
    // gives zero limits, that is, no room to move.
    if (! clipStart && ! isNote (*this, noteIndex))
        return {};

    const AdjacentNotes adjacent (*this, selection, noteIndex);
    const auto left = adjacent.lowestFirstFrame (*this, adjacent.before, clipStart ? frame : noteAt (*this, noteIndex).firstFrame);
    const auto boundary = clipStart ? frame : noteAt (*this, noteIndex).endFrame;
    const auto right = adjacent.highestEndFrame (*this, adjacent.after, boundary);
    const auto largestHop = largestFrameHop();
    const auto rate = static_cast<float> (sampleRate);

    // The change is spread evenly, so the tightest frame decides: the smallest hop limits
    // shrinking and the largest limits stretching.
    const auto [minLeft, maxLeft] = hopRange (frameHopsBackup, left, boundary);
    const auto [minRight, maxRight] = hopRange (frameHopsBackup, boundary, right);
    const auto leftFrames = std::max (boundary - left, 0);
    const auto rightFrames = std::max (right - boundary, 0);

    // A side without frames gets zero limits whatever hopRange returned, because the room is
    // multiplied by the frame count.
    TimingStretchLimits limits;
    limits.leftShrink = limitOf (minLeft - minimumHop, leftFrames, rate);
    limits.leftStretch = limitOf (largestHop - maxLeft, leftFrames, rate);
    limits.rightShrink = limitOf (minRight - minimumHop, rightFrames, rate);
    limits.rightStretch = limitOf (largestHop - maxRight, rightFrames, rate);

    // With the boundary on the last frame, the right side sets no bound to the move.
    if (boundary == frameCount() - 1)
    {
        limits.rightShrink = unlimited;
        limits.rightStretch = unlimited;
    }

    // A clip start moves earlier only while the time shift stays positive.
    if (clipStart)
    {
        limits.leftShrink = timeShiftBackup;
        limits.leftStretch = unlimited;
    }

    return limits;
}

//==============================================================================
void SourceData::moveTiming (const NoteIndexSet& selection, int32_t noteIndex, bool clipStart, int32_t frame,
                             float delta, bool commit, int32_t focusClipId)
{
    if (! clipStart && ! isNote (*this, noteIndex))
        return;

    const AdjacentNotes adjacent (*this, selection, noteIndex);
    const auto samples = samplesOf (delta, sampleRate);

    if (clipStart)
    {
        // The frames from the clip start to the end of the run absorb the move, and the time shift
        // takes it up, so everything behind the run keeps its timeline position.
        frame = std::clamp (frame, 0, frameCount());
        const auto first = adjacent.lowestFirstFrame (*this, adjacent.after, frame);
        const auto end = adjacent.highestEndFrame (*this, adjacent.after, frame);
        // At least 1, so that an empty run does not divide by zero.
        const auto length = static_cast<float> (std::max (1, end - first));
        // The sign is reversed because the time shift already carries the move. With delta 0.2
        // over 100 frames the step is -0.002: the first frame keeps its source time, the frames
        // from the end on move by -0.2, and the time shift of +0.2 cancels that.
        const auto step = -delta / length;
        const auto hopStep = -samples / static_cast<double> (length);

        timeShift = timeShiftBackup + delta;

        if (commit)
        {
            // Saved up to the last frame and not just to the end of the run, as the tail's times
            // change too.
            TimingRecord record (*this, -1, first, frameCount(), end);
            shiftFrameTimes (first, end, 0.0f, step, hopStep, true);
            offsetTimesFrom (*this, end, -delta, true);
            // Has to come before push, which reads the backup as the time shift after the edit.
            timeShiftBackup += delta;
            timeShift = timeShiftBackup;
            record.push (*this, focusClipId);
        }
        else
        {
            shiftFrameTimes (first, end, 0.0f, step, hopStep, false);
            offsetTimesFrom (*this, end, -delta, false);
            setDirtyRange (*this, first, end);
        }

        return;
    }

    const auto& note = noteAt (*this, noteIndex);
    const auto first = adjacent.lowestFirstFrame (*this, adjacent.before, note.firstFrame);
    const auto boundary = note.endFrame;
    auto end = adjacent.highestEndFrame (*this, adjacent.after, boundary);

    // The end is exclusive, so a run that stops at the last frame would leave that frame behind;
    // it is taken in. With 1000 frames, an end of 999 becomes 1000.
    if (end == frameCount() - 1)
        end = frameCount();

    const auto leftLength = static_cast<float> (std::max (1, boundary - first));
    const auto rightLength = static_cast<float> (std::max (1, end - boundary));
    // A right side of a single frame only moves by delta and keeps its hop, as there is no span to
    // spread the change over.
    const auto rightHopStep = end - boundary > 1 ? -samples / static_cast<double> (rightLength) : 0.0;

    auto ramp = [&] (bool withCommit)
    {
        // The two ramps meet at the boundary, which moves by the full delta, while the frame at
        // the end stays put. With delta 0.1, 50 frames on the left and 25 on the right, the left
        // shift grows by 0.002 per frame and the right one falls by 0.004.
        shiftFrameTimes (first, boundary, 0.0f, delta / leftLength, samples / static_cast<double> (leftLength), withCommit);
        shiftFrameTimes (boundary, end, delta, -delta / rightLength, rightHopStep, withCommit);
    };

    if (commit)
    {
        // Saving first to end is enough, since the frames outside the two ramps do not change.
        TimingRecord record (*this, noteIndex, first, end, -1);
        ramp (true);
        record.push (*this, focusClipId);
    }
    else
    {
        ramp (false);
        setDirtyRange (*this, first, end);
    }
}

// Stretches only the frames before the marker. For a note, what follows moves along by the full
// delta; for a clip start, the later frames keep their source times and the time shift carries the
// move.
void SourceData::stretchTiming (const NoteIndexSet& selection, int32_t noteIndex, bool clipStart, int32_t frame,
                                float delta, bool commit, int32_t focusClipId)
{
    if (! clipStart && ! isNote (*this, noteIndex))
        return;

    if (clipStart)
        frame = std::clamp (frame, 0, frameCount());

    const AdjacentNotes adjacent (*this, selection, noteIndex);
    const auto first = adjacent.lowestFirstFrame (*this, adjacent.before, clipStart ? frame : noteAt (*this, noteIndex).firstFrame);
    const auto end = clipStart ? frame : noteAt (*this, noteIndex).endFrame;
    const auto length = static_cast<float> (std::max (1, end - first));
    const auto step = delta / length;
    const auto hopStep = samplesOf (delta, sampleRate) / static_cast<double> (length);

    if (clipStart)
        timeShift = timeShiftBackup + delta;

    if (commit)
    {
        // The range runs to the last frame because a note's stretch also moves the times behind
        // it.
        TimingRecord record (*this, clipStart ? -1 : noteIndex, first, frameCount(), clipStart ? 0 : end);
        shiftFrameTimes (first, end, 0.0f, step, hopStep, true);

        if (clipStart)
        {
            timeShiftBackup += delta;
            timeShift = timeShiftBackup;
        }
        else
        {
            offsetTimesFrom (*this, end, delta, true);
        }

        timeShiftBackup = timeShift;
        record.push (*this, focusClipId);
    }
    else
    {
        shiftFrameTimes (first, end, 0.0f, step, hopStep, false);

        if (clipStart)
        {
            setDirtyRange (*this, -1, -1);
        }
        else
        {
            offsetTimesFrom (*this, end, delta, false);
            // A note's stretch moves the whole tail, so the changed range reaches the last frame.
            setDirtyRange (*this, first, frameCount());
        }
    }
}
