// The editor's side of the time ruler: a requested play position goes to the transport, the
// cycle's state to the control bar and the playback.

#include "ui/editor/MainComponent.h"

#include "ui/editor/ControlBar.h"

void MainComponent::timeBarChanged()
{
    const auto marker = timeBar.pendingMarkerTime;
    timeBar.pendingMarkerTime = -1.0f;

    // A plain plug-in follows its host's transport and cannot move it.
    if (marker >= 0.0f && ! pluginAttached)
        setPlayPositionFromRatio (marker, true, true, true);

    // A cleared cycle is off, whatever the button said before.
    const auto on = timeBar.cycleOn && timeBar.hasCycle();
    cycleEnabled = on;
    if (controlBar != nullptr)
        controlBar->setCycleButtonOn (on);
}
