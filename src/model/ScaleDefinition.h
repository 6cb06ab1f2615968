#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

/** A named scale: its semitone steps from one scale note to the next, starting at the key note. */
struct ScaleDefinition
{
    std::string name;
    std::vector<int32_t> intervals;   // adds up to 12
};

/** The 23 scales in their fixed order; an entry's position is its scale number. Built once before
    any editor exists and never changed, so readers need no lock. */
const std::vector<ScaleDefinition>& scaleDefinitions();

/** Builds the table now rather than on first use. */
void initScaleTable();

/** A copy of the whole table, in order. */
std::vector<ScaleDefinition> copyScaleTable();

/** True for a scale number of the table. Scale numbers from stored data or a host pass through here. */
bool isValidScaleIndex (int32_t scaleIndex) noexcept;

/** The pitch classes of the scale on root (0 = C). A root outside 0...11 is taken modulo 12 and an
    unknown scale number gives an empty set. */
std::set<int32_t> scaleNoteSet (int32_t root, int32_t scaleIndex);
