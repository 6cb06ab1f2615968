// The track panel's beat grid: from the project tempo, or from the host's tempo map of a plug-in
// instance that follows its host.

#include "TrackPanel.h"

#include "model/HostTempoMap.h"
#include "session/HostTrackServices.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/BeatGrid.h"

BeatGrid TrackPanel::getBeatGrid() const
{
    auto grid = hostBeatGrid();
    grid.setSnapDivision (gridSettings.gridDivision);
    return grid;
}

std::vector<double> TrackPanel::beatGridSnapTimes() const
{
    const auto grid = getBeatGrid();
    return { grid.snapTimes.begin(), grid.snapTimes.end() };
}

BeatGrid TrackPanel::hostBeatGrid() const
{
    const auto mode = owner != nullptr ? owner->getSession().getRunMode() : RunMode::standalone;
    const auto followsHost = gridSettings.useHostTempo && (mode == RunMode::plugin || mode == RunMode::ara);

    if (! followsHost)
        return beatGridFromTempo (gridSettings.tempo, gridSettings.beatsPerBar, static_cast<float> (gridSettings.beatUnit), documentLength);

    // Under ARA the host's musical context gives the grid; a track outside a document has none.
    if (mode == RunMode::ara)
    {
        if (owner->getAraTrack() == nullptr)
            return {};

        auto host = owner->getAraTrack()->documentBeatGrid();
        return { std::move (host.beatTimes), std::move (host.barTimes), std::move (host.barStarts), {} };
    }

    const auto key = owner->ownerId();
    {
        const juce::ScopedReadLock lock (hostTempoMapLock);
        if (HostTempoMap::exists (key))
            if (const auto* map = HostTempoMap::find (key); map->gridEnd >= documentLength)
                return { map->beatTimes, map->barTimes, map->barFlags, {} };
    }

    const juce::ScopedWriteLock lock (hostTempoMapLock);
    auto& entry = hostTempoMaps[key];   // created here under the lock when missing, never replaced
    if (entry == nullptr)
        entry = std::make_unique<HostTempoMap>();

    auto* map = entry.get();
    if (documentLength > map->gridEnd)
    {
        map->gridEnd = documentLength;
        map->rebuildGrid();
    }

    return { map->beatTimes, map->barTimes, map->barFlags, {} };
}
