/*
 * Converts between seconds, quarters and beats by finding the segment a position falls in and
 * applying that segment's constant rate. Both constructors check the whole list once and store the
 * verdict; the conversions test it before they index, so a rejected list never reaches the
 * arithmetic. Lookups are linear scans from the front.
 */
#include "platform/ara/TempoConverters.h"

#include <cmath>

namespace ara
{
    TempoConverter::TempoConverter (std::vector<ContentTempoEntry> e) : entries (std::move (e))
    {
        valid = entries.size() >= 2;

        for (size_t i = 1; valid && i < entries.size(); ++i)
            valid = entries[i].timePosition > entries[i - 1].timePosition
                 && entries[i].quarterPosition > entries[i - 1].quarterPosition
                 && std::isfinite (entries[i].timePosition) && std::isfinite (entries[i].quarterPosition);

        // The loop starts at the second entry, so the first needs its own check for finite values.
        valid = valid && std::isfinite (entries[0].timePosition) && std::isfinite (entries[0].quarterPosition);
    }

    double TempoConverter::getTimeForQuarter (double q) const noexcept
    {
        if (! valid)
            return 0.0;

        size_t i = 0;

        // Stopping at the last but one entry keeps entries[i + 1] in range and extrapolates beyond
        // it. With (0 s, 0 q), (2 s, 4 q), (3 s, 8 q), quarter 6 uses the second pair: 2 + 1 / 4 *
        // 2 = 2.5 s.
        while (i + 2 < entries.size() && q >= entries[i + 1].quarterPosition)
            ++i;

        const auto& a = entries[i];
        const auto& b = entries[i + 1];
        return a.timePosition + (b.timePosition - a.timePosition) / (b.quarterPosition - a.quarterPosition) * (q - a.quarterPosition);
    }

    double TempoConverter::getQuarterForTime (double t) const noexcept
    {
        if (! valid)
            return 0.0;

        size_t i = 0;

        while (i + 2 < entries.size() && t >= entries[i + 1].timePosition)
            ++i;

        const auto& a = entries[i];
        const auto& b = entries[i + 1];
        return a.quarterPosition + (b.quarterPosition - a.quarterPosition) / (b.timePosition - a.timePosition) * (t - a.timePosition);
    }

    //==============================================================================
    BarSignaturesConverter::BarSignaturesConverter (std::vector<ContentBarSignature> s) : signatures (std::move (s))
    {
        valid = ! signatures.empty();

        for (size_t i = 0; valid && i < signatures.size(); ++i)
            valid = signatures[i].numerator > 0 && signatures[i].denominator > 0 && std::isfinite (signatures[i].position)
                 && (i == 0 || signatures[i].position > signatures[i - 1].position);

        if (! valid)
            return;

        // Beats are counted as if the first signature had held since quarter 0. With 4/4 at
        // quarter 0 and 6/8 at quarter 8 the starts are 0 and 8, and quarter 9 is beat 8 + 1 / 0.5
        // = 10.
        startBeats.push_back (signatures[0].position / quartersPerBeat (signatures[0]));

        for (size_t i = 1; i < signatures.size(); ++i)
            startBeats.push_back (startBeats.back()
                                  + (signatures[i].position - signatures[i - 1].position) / quartersPerBeat (signatures[i - 1]));
    }

    size_t BarSignaturesConverter::indexForQuarter (double q) const noexcept
    {
        size_t i = 0;

        while (i + 1 < signatures.size() && q >= signatures[i + 1].position)
            ++i;

        return i;
    }

    size_t BarSignaturesConverter::indexForBeat (double beat) const noexcept
    {
        size_t i = 0;

        while (i + 1 < startBeats.size() && beat >= startBeats[i + 1])
            ++i;

        return i;
    }

    double BarSignaturesConverter::getBeatForQuarter (double q) const noexcept
    {
        if (! valid)
            return 0.0;

        const auto i = indexForQuarter (q);
        return startBeats[i] + (q - signatures[i].position) / quartersPerBeat (signatures[i]);
    }

    double BarSignaturesConverter::getQuarterForBeat (double beat) const noexcept
    {
        if (! valid)
            return 0.0;

        const auto i = indexForBeat (beat);
        return signatures[i].position + (beat - startBeats[i]) * quartersPerBeat (signatures[i]);
    }

    const ContentBarSignature& BarSignaturesConverter::getBarSignatureForQuarter (double q) const noexcept
    {
        // Static, because a reference is returned and must outlive the call.
        static const ContentBarSignature fallback;
        return valid ? signatures[indexForQuarter (q)] : fallback;
    }

    int32_t BarSignaturesConverter::getPositionInBar (double q) const noexcept
    {
        if (! valid)
            return 0;

        const auto& s = getBarSignatureForQuarter (q);
        const auto beats = (q - s.position) * double (s.denominator) / 4.0;
        // The result of fmod keeps the sign of its dividend, so positions before the first
        // signature need the bar length added: in 3/4, -1 beat becomes 2.
        auto inBar = std::fmod (beats, double (s.numerator));

        if (inBar < 0.0)
            inBar += double (s.numerator);

        const auto rounded = static_cast<int32_t> (std::lround (inBar));
        // In 3/4, 2.9 beats round to 3, which is the next bar line and so answers 0.
        return rounded == s.numerator ? 0 : rounded;
    }
}
