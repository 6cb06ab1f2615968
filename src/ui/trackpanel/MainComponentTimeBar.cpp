// The editor's side of the time ruler: a requested play position goes to the transport (or the
// ARA host), the cycle's state to the control bar, the playback and the host.

#include "ui/editor/MainComponent.h"

#include "session/HostTrackServices.h"
#include "ui/editor/ControlBar.h"

void MainComponent::timeBarChanged()
{
    const auto marker = timeBar.pendingMarkerTime;
    timeBar.pendingMarkerTime = -1.0f;

    // A cleared cycle is off, whatever the button said before.
    const auto on = timeBar.cycleOn && timeBar.hasCycle();
    session.cycleEnabled = on;
    if (controlBar != nullptr)
        controlBar->setCycleButtonOn (on);

    if (session.isAraMode())
    {
        auto* playback = hostPlaybackController();
        if (playback == nullptr)
            return;

        if (marker >= 0.0f)
            requestHostPlaybackPosition (marker);

        // The host only ever hears of a real range; no cycle is "cycle off", never a loop at -1000.
        if (timeBar.hasCycle()
            && (timeBar.cycleStart != session.hostTransport.loopStart.load() || timeBar.cycleEnd != session.hostTransport.loopEnd.load()))
            playback->requestSetCycleRange (timeBar.cycleStart, timeBar.cycleEnd - timeBar.cycleStart);
        if (on != session.hostTransport.loopOn.load())
            playback->requestEnableCycle (on);
        return;
    }

    // A plain plug-in follows its host's transport and cannot move it.
    if (marker >= 0.0f && ! session.pluginAttached)
        setPlayPositionFromRatio (marker, true, true, true);
}
