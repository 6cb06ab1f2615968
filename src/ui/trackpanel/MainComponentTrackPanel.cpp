// What the editor tells its track panel of itself.

#include "ui/editor/ControlBar.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

void MainComponent::setRunMode (RunMode newMode)
{
    session.setRunMode (newMode);

    if (trackPanel != nullptr)
        trackPanel->runModeChanged();

    if (sideBar != nullptr)
        sideBar->runModeChanged();
    if (controlBar != nullptr)
        controlBar->runModeChanged();
}
