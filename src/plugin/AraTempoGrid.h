#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The beat grid of one ARA musical context, read from the host's tempo entries and bar
    signatures: beat and bar times, one bar-start flag per beat, and the tempo entries themselves. */
struct AraTempoGrid
{
    std::vector<float> beatTimes;
    std::vector<float> barTimes;
    std::vector<bool> barStarts;
    std::vector<float> unused;          // the fourth curve of a grid; ARA grids leave it empty
    float length = 0.0f;
    std::vector<ARA::ARAContentTempoEntry> tempoEntries;

    /** A stretch of tempo so fast, or a length so long, that it would ask for more beats ends here. */
    static constexpr int64_t maxBeatCount = 1 << 20;

    /** Reads the context's content through the host (nothing without its content access) and
        builds the grid over [0, length] plus one bar. Without at least two usable tempo entries and
        one bar signature the grid has no beats; the tempo entries are kept as the host gave them. */
    static AraTempoGrid read (const ARA::PlugIn::MusicalContext& context, double length);
    static AraTempoGrid build (std::vector<ARA::ARAContentTempoEntry> tempo,
                               const std::vector<ARA::ARAContentBarSignature>& signatures, double length);

    /** Seconds at the quarter position, linear between the two entries around it (the last pair
        beyond them); 0 with fewer than two entries or entries that do not rise. */
    double timeForQuarter (double quarterPosition) const;

    /** What the converters of the ARA library need to be used at all: at least two tempo entries
        rising in time and quarters; at least one bar signature, positive and rising. */
    static bool isUsable (const std::vector<ARA::ARAContentTempoEntry>& entries);
    static bool isUsable (const std::vector<ARA::ARAContentBarSignature>& signatures);
};
