#pragma once

#include "platform/ara/AraTypes.h"

#include <vector>

namespace ara
{
    /** Seconds and quarter positions from a musical context's tempo entries: linear between
        neighbouring entries, extrapolated from the first or last pair outside them.
        It needs at least two entries with rising times and quarters; otherwise it is invalid and
        every conversion answers 0. */
    class TempoConverter
    {
    public:
        explicit TempoConverter (std::vector<ContentTempoEntry> entries);

        bool isValid() const noexcept { return valid; }
        double getTimeForQuarter (double quarterPosition) const noexcept;
        double getQuarterForTime (double timePosition) const noexcept;

    private:
        std::vector<ContentTempoEntry> entries;
        bool valid = false;
    };

    /** Beats and quarter positions from a musical context's bar signatures (a beat lasts
        4 / denominator quarters; each signature starts at a bar line; the first one also holds
        before its position). It needs at least one signature, all with positive numerators and
        denominators and rising positions; otherwise it is invalid and answers 0. */
    class BarSignaturesConverter
    {
    public:
        explicit BarSignaturesConverter (std::vector<ContentBarSignature> signatures);

        bool isValid() const noexcept { return valid; }
        double getBeatForQuarter (double quarterPosition) const noexcept;
        double getQuarterForBeat (double beatPosition) const noexcept;

        /** The signature in effect at the quarter position (the first one before it). */
        const ContentBarSignature& getBarSignatureForQuarter (double quarterPosition) const noexcept;

        /** The beat position within the bar at the quarter position, rounded, 0 at a bar line. */
        int32_t getPositionInBar (double quarterPosition) const noexcept;

    private:
        size_t indexForQuarter (double quarterPosition) const noexcept;
        size_t indexForBeat (double beatPosition) const noexcept;
        static double quartersPerBeat (const ContentBarSignature& s) noexcept { return 4.0 / double (s.denominator); }

        std::vector<ContentBarSignature> signatures;
        std::vector<double> startBeats;   // the beat position at which each signature starts
        bool valid = false;
    };
}
