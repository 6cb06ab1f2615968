#pragma once

#include "model/Note.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class SourceData;

/** The runs of consecutive indices of a note set, as (first index, last index), ascending. */
std::vector<std::pair<int32_t, int32_t>> consecutiveNoteRuns (const NoteIndexSet& notes);

/** The unvoiced (sibilant) spans inside the notes of the set, as (first frame, last frame): exact for
    painting, otherwise widened by 4 frames on each side. Spans follow the runs of consecutive
    notes, and an unvoiced range is reported for the first run that reaches it only. */
std::vector<std::pair<int32_t, int32_t>> frameRangesOfNotes (const SourceData& source, const NoteIndexSet& notes, bool exact);

/** Each note's start and end as fractions of the run of consecutive selected notes it belongs to. */
std::map<int32_t, std::pair<float, float>> notePositionsInRuns (const SourceData& source, const NoteIndexSet& notes);
