/*
 * Holds a fixed table of scales as semitone steps and turns a scale number plus a root into pitch
 * classes. The table lives in a function-local static that the first call fills; a namespace-level
 * constant makes that call during static initialisation, so later readers find it finished.
 * Numbers are checked by isValidScaleIndex before they index the table.
 */
#include "ScaleDefinition.h"

#include "model/Semitones.h"

namespace
{
    std::vector<ScaleDefinition> buildScaleTable()
    {
        // A row's place is its scale number, so inserting or moving rows changes what a stored
        // number selects. Rows with equal steps, such as Major and Ionian, still have separate
        // numbers.
        return {
            { "Major",            { 2, 2, 1, 2, 2, 2, 1 } },
            { "Minor",            { 2, 1, 2, 2, 1, 2, 2 } },
            { "Melodic Minor",    { 2, 1, 2, 2, 2, 2, 1 } },
            { "Harmonic Minor",   { 2, 1, 2, 2, 1, 3, 1 } },
            { "Pentatonic Major", { 2, 2, 3, 2, 3 } },
            { "Pentatonic Minor", { 3, 2, 2, 3, 2 } },
            { "Blues Major",      { 3, 2, 1, 1, 2, 3 } },
            { "Blues Minor",      { 3, 2, 1, 1, 3, 2 } },
            { "Augmented",        { 3, 1, 3, 1, 3, 1 } },
            { "Diminished",       { 2, 1, 2, 1, 2, 1, 2, 1 } },
            { "Whole Half",       { 2, 1, 2, 1, 2, 1, 2, 1 } },
            { "Half Whole",       { 1, 2, 1, 2, 1, 2, 1, 2 } },
            { "Whole Tone",       { 2, 2, 2, 2, 2, 2 } },
            { "Augmented Fifth",  { 2, 2, 1, 2, 1, 1, 2, 1 } },
            { "Japanese",         { 1, 4, 2, 1, 4 } },
            { "Oriental",         { 1, 3, 1, 1, 3, 1, 2 } },
            { "Ionian",           { 2, 2, 1, 2, 2, 2, 1 } },
            { "Dorian",           { 2, 1, 2, 2, 2, 1, 2 } },
            { "Phrygian",         { 1, 2, 2, 2, 1, 2, 2 } },
            { "Lydian",           { 2, 2, 2, 1, 2, 2, 1 } },
            { "Mixolydian",       { 2, 2, 1, 2, 2, 1, 2 } },
            { "Aeolian",          { 2, 1, 2, 2, 1, 2, 2 } },
            { "Locrian",          { 1, 2, 2, 1, 2, 2, 2 } },
        };
    }

    // Built during static initialisation, before any editor can ask for it.
    [[maybe_unused]] const bool tableBuiltAtStart = (initScaleTable(), true);
}

const std::vector<ScaleDefinition>& scaleDefinitions()
{
    static const std::vector<ScaleDefinition> table = buildScaleTable();
    return table;
}

void initScaleTable()
{
    scaleDefinitions();
}

std::vector<ScaleDefinition> copyScaleTable()
{
    return scaleDefinitions();
}

bool isValidScaleIndex (int32_t scaleIndex) noexcept
{
    return scaleIndex >= 0 && static_cast<size_t> (scaleIndex) < scaleDefinitions().size();
}

std::set<int32_t> scaleNoteSet (int32_t root, int32_t scaleIndex)
{
    if (! isValidScaleIndex (scaleIndex))
        return {};

    // Starting from 0 to 11 keeps the running note non-negative, so a plain % is enough in the
    // loop.
    int32_t note = pitchClassOf (root);
    std::set<int32_t> pitchClasses;

    // Root 2 in Major visits 2, 4, 6, 7, 9, 11 and 13, which wraps to 1. The last step leads back
    // to the root and is not inserted.
    for (const auto step : scaleDefinitions()[static_cast<size_t> (scaleIndex)].intervals)
    {
        pitchClasses.insert (note % semitonesPerOctave);
        note += step;
    }

    return pitchClasses;
}
