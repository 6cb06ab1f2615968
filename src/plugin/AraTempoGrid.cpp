/*
 * Turns a host's tempo entries and bar signatures into beat and bar times. read copies both lists
 * from the host and passes them to build, which checks them with isUsable before it makes the
 * library's converters. It then walks whole beats, converting each from beat to quarter to
 * seconds. timeForQuarter works later from the entries kept in the grid and repeats the check.
 */
#include "plugin/AraTempoGrid.h"

#include <ARA_Library/Utilities/ARATimelineConversion.h>

#include <cmath>

namespace
{
    /** The events of one content type, each step skipped once the one before it failed. */
    template <typename Event>
    std::vector<Event> readEvents (ARA::PlugIn::HostContentAccessController& host, ARA::ARAMusicalContextHostRef context,
                                   ARA::ARAContentType type)
    {
        std::vector<Event> events;

        if (! host.isMusicalContextContentAvailable (context, type))
            return events;

        host.getMusicalContextContentGrade (context, type);
        auto* reader = host.createMusicalContextContentReader (context, type, nullptr);

        if (reader == nullptr)
            return events;

        const auto count = host.getContentReaderEventCount (reader);

        // Events are copied by value, so the list outlives the content reader destroyed below. An
        // event without data is skipped.
        for (ARA::ARAInt32 i = 0; i < count; ++i)
            if (const auto* data = static_cast<const Event*> (host.getContentReaderDataForEvent (reader, i)))
                events.push_back (*data);

        host.destroyContentReader (reader);
        return events;
    }

    using TempoConverter = ARA::TempoConverter<std::vector<ARA::ARAContentTempoEntry>>;
    using BarSignaturesConverter = ARA::BarSignaturesConverter<std::vector<ARA::ARAContentBarSignature>>;
}

bool AraTempoGrid::isUsable (const std::vector<ARA::ARAContentTempoEntry>& entries)
{
    if (entries.size() < 2)
        return false;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Tested separately because comparisons with NaN are false: the order test below would let
        // it through.
        if (! std::isfinite (entries[i].timePosition) || ! std::isfinite (entries[i].quarterPosition))
            return false;

        // Equal neighbours fail as well: without a step in both time and quarters there is no
        // slope to interpolate with.
        if (i > 0 && (entries[i].timePosition <= entries[i - 1].timePosition
                      || entries[i].quarterPosition <= entries[i - 1].quarterPosition))
            return false;
    }

    return true;
}

bool AraTempoGrid::isUsable (const std::vector<ARA::ARAContentBarSignature>& signatures)
{
    if (signatures.empty())
        return false;

    for (size_t i = 0; i < signatures.size(); ++i)
    {
        const auto& s = signatures[i];

        // A positive numerator also matters to build, which uses it as a divisor.
        if (s.numerator <= 0 || s.denominator <= 0 || ! std::isfinite (s.position))
            return false;

        if (i > 0 && s.position <= signatures[i - 1].position)
            return false;
    }

    return true;
}

AraTempoGrid AraTempoGrid::read (const ARA::PlugIn::MusicalContext& context, double length)
{
    auto* host = context.getDocumentController()->getHostContentAccessController();

    if (host == nullptr)
    {
        AraTempoGrid grid;
        grid.length = float (length);
        return grid;
    }

    auto tempo = readEvents<ARA::ARAContentTempoEntry> (*host, context.getHostRef(), ARA::kARAContentTypeTempoEntries);
    const auto signatures = readEvents<ARA::ARAContentBarSignature> (*host, context.getHostRef(),
                                                                     ARA::kARAContentTypeBarSignatures);
    return build (std::move (tempo), signatures, length);
}

AraTempoGrid AraTempoGrid::build (std::vector<ARA::ARAContentTempoEntry> tempoEntries,
                                  const std::vector<ARA::ARAContentBarSignature>& signatures, double length)
{
    AraTempoGrid grid;
    grid.length = float (length);
    // Moved in before the checks, so an early return still carries the entries. From here on the
    // parameter is empty-handed and the grid's copy is the one to test.
    grid.tempoEntries = std::move (tempoEntries);

    if (! isUsable (grid.tempoEntries) || ! isUsable (signatures) || ! std::isfinite (length))
        return grid;

    const TempoConverter tempo (grid.tempoEntries);
    const BarSignaturesConverter bars (signatures);

    // Rounding up keeps beats before time 0 out: a start at beat 2.5 gives 3. At a steady 120 BPM
    // in 4/4 from quarter 0, a length of 10 s ends at beat 20; the added bar makes lastBeat 24, so
    // there are 25 beats, the last at 12 s.
    const auto firstBeat = std::ceil (bars.getBeatForQuarter (tempo.getQuarterForTime (0.0)));
    const auto numeratorAtStart = bars.getBarSignatureForQuarter (tempo.getQuarterForTime (0.0)).numerator;
    // The extra bar is as long as the signature at time 0 says, even if the signature changes
    // later.
    const auto lastBeat = std::floor (bars.getBeatForQuarter (tempo.getQuarterForTime (length))) + numeratorAtStart;

    if (! std::isfinite (firstBeat) || ! std::isfinite (lastBeat))
        return grid;

    // Limited while still a double, since a huge count might not fit the integer it is cast to.
    const auto count = std::min<double> (double (maxBeatCount), lastBeat - firstBeat + 1.0);

    for (int64_t i = 0; i < int64_t (count); ++i)
    {
        // Each beat comes from its index rather than from the beat before, so rounding errors do
        // not add up. In 3/4, a distance of 2.9999999 rounds to 3, and the modulo still makes it a
        // bar start.
        const auto q = bars.getQuarterForBeat (firstBeat + double (i));
        const auto time = float (tempo.getTimeForQuarter (q));
        // Beat positions are whole numbers; the distance from the bar start is exact up to rounding.
        const bool barStart = std::lround (bars.getBeatDistanceFromBarStartForQuarter (q))
                              % bars.getBarSignatureForQuarter (q).numerator == 0;
        grid.beatTimes.push_back (time);

        if (barStart)
            grid.barTimes.push_back (time);

        grid.barStarts.push_back (barStart);
    }

    return grid;
}

double AraTempoGrid::timeForQuarter (double quarterPosition) const
{
    if (! isUsable (tempoEntries))
        return 0.0;

    // A converter is made and the entries are scanned on each call, so the cost grows with their
    // number.
    return TempoConverter (tempoEntries).getTimeForQuarter (quarterPosition);
}
