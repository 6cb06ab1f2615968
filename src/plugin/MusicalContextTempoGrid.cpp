/*
 * Turns a host's tempo entries and bar signatures into beat times, bar flags and bar times. All
 * signatures share one running beat count: build takes each whole beat from beats to quarters
 * through the signatures, then from quarters to seconds through the tempo entries. The helpers
 * index without checking, so build tests its input with usable before it calls them.
 * timeForQuarter works from the stored entries alone and brings its own checks.
 */
#include "MusicalContextTempoGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
    using TempoEntry = MusicalContextTempoGrid::TempoEntry;
    using BarSignature = MusicalContextTempoGrid::BarSignature;

    /** Linear between neighbouring entries, extrapolated along the outer pairs. */
    double quarterAtTime (const std::vector<TempoEntry>& entries, double seconds)
    {
        size_t i = 0;

        // Stops at the last pair at the latest, so i + 1 stays in range and later times are
        // extrapolated. With entries (0 s, 0), (1 s, 2) and (3 s, 4), 2 s picks the second pair
        // and gives 3 quarters.
        while (i + 2 < entries.size() && entries[i + 1].seconds <= seconds)
            ++i;

        const auto& a = entries[i];
        const auto& b = entries[i + 1];
        return a.quarters + (b.quarters - a.quarters) / (b.seconds - a.seconds) * (seconds - a.seconds);
    }

    double timeAtQuarter (const std::vector<TempoEntry>& entries, double quarters)
    {
        size_t i = 0;

        // The same search on the quarter axis, which makes this the inverse of quarterAtTime for
        // strictly rising entries.
        while (i + 2 < entries.size() && entries[i + 1].quarters <= quarters)
            ++i;

        const auto& a = entries[i];
        const auto& b = entries[i + 1];
        return a.seconds + (b.seconds - a.seconds) / (b.quarters - a.quarters) * (quarters - a.quarters);
    }

    /** Beats counted across the signatures; a signature's beat is 4 / denominator quarters. */
    class SignatureBeats
    {
    public:
        explicit SignatureBeats (std::vector<BarSignature> list) : signatures (std::move (list))
        {
            std::stable_sort (signatures.begin(), signatures.end(),
                              [] (const BarSignature& a, const BarSignature& b) { return a.quarters < b.quarters; });
            // Counts as if the first denominator held from quarter 0: a first signature at quarter
            // 4 with denominator 8 starts at beat 8.
            double beats = signatures.front().quarters * signatures.front().denominator / 4.0;

            for (size_t i = 0; i < signatures.size(); ++i)
            {
                // The stretch up to a signature is measured in beats of the one before it. With
                // 4/4 at quarter 0, 6/8 at 8 and another signature at 11, the starts are beats 0,
                // 8 and 8 + 3 * 8 / 4 = 14.
                if (i > 0)
                    beats += (signatures[i].quarters - signatures[i - 1].quarters) * signatures[i - 1].denominator / 4.0;

                startBeats.push_back (beats);
            }
        }

        size_t indexAtQuarter (double quarters) const
        {
            size_t i = 0;
            // Quarters before the first signature also get index 0. Of several signatures at one
            // quarter the last in list order wins, which is why the sort is stable.
            while (i + 1 < signatures.size() && signatures[i + 1].quarters <= quarters)
                ++i;
            return i;
        }

        size_t indexAtBeat (double beat) const
        {
            size_t i = 0;
            while (i + 1 < signatures.size() && startBeats[i + 1] <= beat)
                ++i;
            return i;
        }

        double beatAtQuarter (double quarters) const
        {
            const auto i = indexAtQuarter (quarters);
            return startBeats[i] + (quarters - signatures[i].quarters) * signatures[i].denominator / 4.0;
        }

        double quarterAtBeat (double beat) const
        {
            const auto i = indexAtBeat (beat);
            return signatures[i].quarters + (beat - startBeats[i]) * 4.0 / signatures[i].denominator;
        }

        const BarSignature& at (size_t i) const   { return signatures[i]; }

    private:
        std::vector<BarSignature> signatures;
        std::vector<double> startBeats;
    };

    bool usable (const std::vector<TempoEntry>& entries, const std::vector<BarSignature>& signatures)
    {
        if (entries.size() < 2 || signatures.empty())
            return false;

        // Strict growth on both axes keeps the slopes free of zero divisors. The negated test also
        // rejects NaN, for which each comparison is false.
        for (size_t i = 1; i < entries.size(); ++i)
            if (! (entries[i].seconds > entries[i - 1].seconds && entries[i].quarters > entries[i - 1].quarters))
                return false;

        return std::all_of (signatures.begin(), signatures.end(), [] (const BarSignature& s)
        {
            return s.numerator > 0 && s.denominator > 0 && std::isfinite (s.quarters);
        });
    }
}

MusicalContextTempoGrid MusicalContextTempoGrid::build (const std::vector<TempoEntry>& entries,
                                                        const std::vector<BarSignature>& signatureList, double length)
{
    MusicalContextTempoGrid grid;
    // Length and entries are kept even when no beats follow, so timeForQuarter can still convert.
    grid.length = static_cast<float> (length);
    grid.tempoEntries = entries;

    // Damaged or too little host content: no beats rather than a division by zero.
    if (! usable (entries, signatureList) || ! (length >= 0.0))
        return grid;

    const SignatureBeats signatures (signatureList);
    const auto firstBeat = static_cast<int64_t> (std::ceil (signatures.beatAtQuarter (quarterAtTime (entries, 0.0))));
    const auto& opening = signatures.at (signatures.indexAtQuarter (quarterAtTime (entries, 0.0)));
    // The extra bar is counted with the signature in force at 0 s: an end at beat 120.5 and a
    // numerator of 4 give 124 as the last beat.
    const auto lastBeat = static_cast<int64_t> (std::floor (signatures.beatAtQuarter (quarterAtTime (entries, length))))
                          + opening.numerator;

    for (auto b = firstBeat; b <= lastBeat && b - firstBeat < maxBeats; ++b)
    {
        const double q = signatures.quarterAtBeat (static_cast<double> (b));
        const auto& signature = signatures.at (signatures.indexAtQuarter (q));
        const auto time = static_cast<float> (timeAtQuarter (entries, q));
        // fmod keeps the sign, so a beat before the first signature comes out negative: in 4/4, -1
        // becomes 3 after the correction below.
        auto inBar = std::fmod ((q - signature.quarters) * signature.denominator / 4.0, signature.numerator);

        if (inBar < 0.0)
            inBar += signature.numerator;

        // Rounding absorbs floating-point error. A remainder of 3.9999 in 4/4 rounds to 4, which
        // is why the numerator counts as a bar start as well as 0.
        auto position = static_cast<int64_t> (std::llround (inBar));
        const bool barStart = position == 0 || position == signature.numerator;

        grid.beatTimes.push_back (time);
        grid.barFlags.push_back (barStart);

        if (barStart)
            grid.barTimes.push_back (time);
    }

    return grid;
}

double MusicalContextTempoGrid::neededLength (double latestRegionEnd)
{
    // A latest region end of 20 s gives 60 + min(5, 6) = 65 s.
    const double floor = std::max (leastLength, latestRegionEnd);
    return floor + std::min (longestMargin, floor * marginShare);
}

double MusicalContextTempoGrid::timeForQuarter (double q) const noexcept
{
    if (tempoEntries.size() < 2)
        return 0.0;

    // The last pair is the default, used when no half-open interval below holds q.
    size_t pair = tempoEntries.size() - 2;

    for (size_t i = 0; i + 1 < tempoEntries.size(); ++i)
        if (tempoEntries[i].quarters <= q && q < tempoEntries[i + 1].quarters)
        {
            pair = i;
            break;
        }

    const auto& a = tempoEntries[pair];
    const auto& b = tempoEntries[pair + 1];

    // These entries may be ones that build found unusable, so a pair at the same quarter has to be
    // caught before the division.
    if (b.quarters == a.quarters)
        return a.seconds;

    return a.seconds + (b.seconds - a.seconds) / (b.quarters - a.quarters) * (q - a.quarters);
}
