// What the editor hands its side bar.

#include "ui/editor/MainComponent.h"

#include "plugin/PluginBase.h"
#include "ui/sidepanels/SideBar.h"

void MainComponent::followHostTempo()
{
    if (pluginBase == nullptr || sideBar == nullptr || ! pluginBase->hostTempoChanged())
        return;

    sideBar->setHostTempo (pluginBase->hostTempo.load(), pluginBase->hostNumerator.load(),
                           pluginBase->hostDenominator.load());
}
