#pragma once

#include "model/Note.h"

#include <cstdint>

/** The selected notes that move together with a timing marker at the end of noteIndex: before
    gets the run of selected indices directly below it, after the index itself and the run
    directly above it. Both stay empty when the index is not selected. */
void collectAdjacentSelection (const NoteIndexSet& selection, int32_t noteIndex, NoteIndexSet& before, NoteIndexSet& after);
