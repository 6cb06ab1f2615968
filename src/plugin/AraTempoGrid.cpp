#include "plugin/AraTempoGrid.h"

#include "platform/ara/TempoConverters.h"

#include <cmath>

namespace
{
    /** The events of one content type, each step skipped once the one before it failed. */
    template <typename Event>
    std::vector<Event> readEvents (ara::ContentAccessController& host, ara::HostRef context, ara::ContentType type,
                                   bool& readerExists)
    {
        std::vector<Event> events;
        readerExists = false;

        if (! host.isMusicalContextContentAvailable (context, type))
            return events;

        host.getMusicalContextContentGrade (context, type);
        auto* reader = host.createMusicalContextContentReader (context, type, nullptr);

        if (reader == nullptr)
            return events;

        readerExists = true;
        const auto count = host.getContentReaderEventCount (reader);

        for (int64_t i = 0; i < count; ++i)
            if (const auto* data = static_cast<const Event*> (host.getContentReaderDataForEvent (reader, i)))
                events.push_back (*data);

        host.destroyContentReader (reader);
        return events;
    }
}

AraTempoGrid AraTempoGrid::read (ara::ContentAccessController* host, ara::HostRef context, double length)
{
    AraTempoGrid grid;
    grid.length = float (length);

    if (host == nullptr)
        return grid;

    bool tempoReader = false, signatureReader = false;
    grid.tempoEntries = readEvents<ara::ContentTempoEntry> (*host, context, ara::ContentType::tempoEntries, tempoReader);
    const auto signatures = readEvents<ara::ContentBarSignature> (*host, context, ara::ContentType::barSignatures,
                                                                  signatureReader);

    const ara::TempoConverter tempo (grid.tempoEntries);
    const ara::BarSignaturesConverter bars (signatures);

    if (! tempo.isValid() || ! bars.isValid() || ! std::isfinite (length))
        return grid;

    const auto firstBeat = std::ceil (bars.getBeatForQuarter (tempo.getQuarterForTime (0.0)));
    const auto numeratorAtStart = bars.getBarSignatureForQuarter (tempo.getQuarterForTime (0.0)).numerator;
    const auto lastBeat = std::floor (bars.getBeatForQuarter (tempo.getQuarterForTime (length))) + numeratorAtStart;

    if (! std::isfinite (firstBeat) || ! std::isfinite (lastBeat))
        return grid;

    const auto count = std::min<double> (double (maxBeatCount), lastBeat - firstBeat + 1.0);

    for (int64_t i = 0; i < int64_t (count); ++i)
    {
        const auto q = bars.getQuarterForBeat (firstBeat + double (i));
        const auto time = float (tempo.getTimeForQuarter (q));
        const bool barStart = bars.getPositionInBar (q) == 0;
        grid.beatTimes.push_back (time);

        if (barStart)
            grid.barTimes.push_back (time);

        grid.barStarts.push_back (barStart);
    }

    return grid;
}

double AraTempoGrid::timeForQuarter (double quarterPosition) const
{
    return ara::TempoConverter (tempoEntries).getTimeForQuarter (quarterPosition);
}
