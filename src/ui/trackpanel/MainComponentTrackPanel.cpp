// What the editor tells its track panel of itself.

#include "ui/editor/ControlBar.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/TrackPanel.h"

void MainComponent::setRunMode (RunMode newMode)
{
    runMode = newMode;

    if (trackPanel != nullptr)
        trackPanel->runModeChanged();

    if (controlBar != nullptr)
        controlBar->runModeChanged();
}
