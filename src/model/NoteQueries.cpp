/*
 * Turns a set of note indices into frame spans or relative positions. The set is split into runs
 * of neighbouring indices; one query intersects the frames of each run with the source's unvoiced
 * segments, the other scales the notes to their run. Both deal with the temporary note before any
 * splitting, because its index is no position in the note list. The other indices must lie inside
 * that list.
 */
#include "NoteQueries.h"

#include "model/SourceData.h"

#include <algorithm>

namespace
{
    constexpr int32_t sibilantWidening = 4;

    /** Frame range (smallest first frame, largest end frame) of each run of consecutive notes. */
    std::vector<std::pair<int32_t, int32_t>> runFrameRanges (const SourceData& source, const NoteIndexSet& notes)
    {
        if (notes.count (temporaryNoteIndex) != 0)
            return { { source.temporarySegment.attackEnd, source.temporarySegment.releaseStart } };

        std::vector<std::pair<int32_t, int32_t>> ranges;

        for (const auto& [firstIndex, lastIndex] : consecutiveNoteRuns (notes))
        {
            std::pair<int32_t, int32_t> range { source.notes[static_cast<size_t> (firstIndex)].firstFrame,
                                                source.notes[static_cast<size_t> (firstIndex)].endFrame };

            // Takes the extremes over the whole run, so the range also holds where a later note
            // ends before an earlier one.
            for (int32_t k = firstIndex; k <= lastIndex; ++k)
            {
                const auto& note = source.notes[static_cast<size_t> (k)];
                range.first = std::min (range.first, note.firstFrame);
                range.second = std::max (range.second, note.endFrame);
            }

            ranges.push_back (range);
        }

        return ranges;
    }
}

std::vector<std::pair<int32_t, int32_t>> consecutiveNoteRuns (const NoteIndexSet& notes)
{
    std::vector<std::pair<int32_t, int32_t>> runs;

    for (auto index : notes)
    {
        // The set is ascending, so comparing with the last run is enough: 1, 2, 3, 7 gives (1, 3)
        // and (7, 7).
        if (! runs.empty() && runs.back().second + 1 == index)
            runs.back().second = index;
        else
            runs.push_back ({ index, index });
    }

    return runs;
}

std::vector<std::pair<int32_t, int32_t>> frameRangesOfNotes (const SourceData& source, const NoteIndexSet& notes, bool exact)
{
    const auto& unvoiced = source.unvoicedSegments;
    std::vector<bool> taken (unvoiced.size(), false);
    std::vector<std::pair<int32_t, int32_t>> spans;

    for (const auto& [runStart, runEnd] : runFrameRanges (source, notes))
    {
        for (size_t k = 0; k < unvoiced.size(); ++k)
        {
            const auto [first, last] = unvoiced[k];

            // Both comparisons are strict, so a segment that only touches the edge of the run is
            // left out.
            if (runStart < last && first < runEnd && ! taken[k])
            {
                taken[k] = true;
                std::pair<int32_t, int32_t> span { std::max (first, runStart), std::min (last, runEnd) };

                // Widening comes after clipping and may therefore leave the run: run 10 to 50 and
                // segment 40 to 60 clip to (40, 50), then widen to (36, 54) if the source has at
                // least 55 frames. Widened spans can overlap and are not merged.
                if (! exact)
                    span = { std::max (span.first - sibilantWidening, 0),
                             std::min (span.second + sibilantWidening, source.frameCount() - 1) };

                spans.push_back (span);
            }

            if (first > runEnd)
                break;   // the ranges are in frame order
        }
    }

    return spans;
}

std::map<int32_t, std::pair<float, float>> notePositionsInRuns (const SourceData& source, const NoteIndexSet& notes)
{
    if (! notes.empty() && *notes.begin() == temporaryNoteIndex)
        return { { temporaryNoteIndex, { 0.0f, 1.0f } } };

    std::map<int32_t, std::pair<float, float>> positions;

    for (const auto& [firstIndex, lastIndex] : consecutiveNoteRuns (notes))
    {
        const int32_t origin = source.notes[static_cast<size_t> (firstIndex)].firstFrame;
        int32_t span = source.notes[static_cast<size_t> (lastIndex)].endFrame - origin;
        // Keeps the divisions below away from zero when the run covers no frames.
        if (span <= 0)
            span = 1;

        for (int32_t k = firstIndex; k <= lastIndex; ++k)
        {
            const auto& note = source.notes[static_cast<size_t> (k)];
            // Notes 100 to 150 and 150 to 200 in one run give (0, 0.5) and (0.5, 1).
            positions[k] = { static_cast<float> (note.firstFrame - origin) / static_cast<float> (span),
                             static_cast<float> (note.endFrame - origin) / static_cast<float> (span) };
        }
    }

    return positions;
}
