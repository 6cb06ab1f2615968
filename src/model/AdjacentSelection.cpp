/*
 * Walks outwards from noteIndex until the first gap in the selection on each side, adding to the
 * sets without clearing them first.
 */
#include "AdjacentSelection.h"

#include <limits>

void collectAdjacentSelection (const NoteIndexSet& selection, int32_t noteIndex, NoteIndexSet& before, NoteIndexSet& after)
{
    if (selection.count (noteIndex) == 0)
        return;

    for (auto below = noteIndex; below > std::numeric_limits<int32_t>::min() && selection.count (below - 1) != 0; --below)
        before.insert (below - 1);

    for (auto above = noteIndex; selection.count (above) != 0; ++above)
    {
        after.insert (above);

        // Leaves before ++above would overflow.
        if (above == std::numeric_limits<int32_t>::max())
            break;
    }
}
