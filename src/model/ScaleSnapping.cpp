/*
 * Moves a pitch to a nearby scale note and lists the scale notes within a range. The ascending
 * list that scaleNotesBetween returns has the order snapToScale needs for its binary search.
 */
#include "ScaleSnapping.h"

#include "model/ScaleDefinition.h"
#include "model/Semitones.h"

float snapToScale (float pitch, const std::vector<int32_t>& scaleNotes)
{
    if (scaleNotes.empty())
        return pitch;

    const auto lowest = static_cast<float> (scaleNotes.front());
    const auto highest = static_cast<float> (scaleNotes.back());

    if (pitch <= lowest)
        return lowest;

    if (pitch >= highest)
        return highest;

    // Binary search for the pair (t[m], t[m + 1]) that holds the pitch.
    size_t low = 0, high = scaleNotes.size() - 1;

    // The pitch lies from note low up to, but not at, note high; each pass keeps that true, so the
    // loop ends with two adjacent notes.
    while (high - low > 1)
    {
        const auto middle = low + (high - low) / 2;

        if (static_cast<float> (scaleNotes[middle]) <= pitch)
            low = middle;
        else
            high = middle;
    }

    const auto below = static_cast<float> (scaleNotes[low]);
    const auto above = static_cast<float> (scaleNotes[high]);
    // Between notes 60 and 62, a pitch of 60.9 gives 60 and 61.0 gives 62.
    return pitch - below < above - pitch ? below : above;
}

std::vector<int32_t> scaleNotesBetween (int32_t root, int32_t scaleIndex, int32_t lowestNote, int32_t highestNote)
{
    // scaleNoteSet would wrap an outside root into the octave, so it has to be refused here.
    if (root < 0 || root >= semitonesPerOctave || ! isValidScaleIndex (scaleIndex))
        return {};

    const auto pitchClasses = scaleNoteSet (root, scaleIndex);
    std::vector<int32_t> result;

    for (auto note = lowestNote; note <= highestNote; ++note)
        if (pitchClasses.count (pitchClassOf (note)) != 0)
            result.push_back (note);

    return result;
}
