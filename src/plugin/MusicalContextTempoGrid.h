#pragma once

#include <cstdint>
#include <vector>

/** The beat and bar grid of one host musical context, made from the tempo entries and bar
    signatures the host publishes for it, and the conversion of quarter positions to seconds for
    the tracks of that context. The document controller keeps one per context under its tempo
    lock; its content readers supply the host's events.

    Without at least two tempo entries and one bar signature the grid is empty: the converters
    need two entries to tell a tempo, and a signature to tell a beat. */
class MusicalContextTempoGrid
{
public:
    struct TempoEntry
    {
        double seconds = 0.0;
        double quarters = 0.0;
    };

    struct BarSignature
    {
        int32_t numerator = 4;
        int32_t denominator = 4;
        double quarters = 0.0;   // where it starts; a signature starts at a bar line
    };

    /** Beats from the first at or after 0 s to one bar past length, in host order. */
    static MusicalContextTempoGrid build (const std::vector<TempoEntry>& tempoEntries,
                                          const std::vector<BarSignature>& signatures, double length);

    /** The length a document's grids need: its latest region end, at least 60 s, plus
        min(5 s, 10 % of that). */
    static double neededLength (double latestRegionEnd);

    /** Seconds at the quarter position: linear between the first pair of neighbouring entries
        around it, else along the last pair (also before the first entry); 0 with fewer than two
        entries. */
    double timeForQuarter (double quarters) const noexcept;

    std::vector<float> beatTimes;
    std::vector<float> barTimes;
    std::vector<bool> barFlags;
    std::vector<float> reservedTimes;   // kept empty
    float length = 0.0f;
    std::vector<TempoEntry> tempoEntries;

    static constexpr double leastLength = 60.0;
    static constexpr double longestMargin = 5.0;
    static constexpr double marginShare = 0.1;
    static constexpr int64_t maxBeats = int64_t { 1 } << 20;
};
