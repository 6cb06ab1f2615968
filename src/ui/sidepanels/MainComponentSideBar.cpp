// What the editor hands its side bar.

#include "ui/editor/MainComponent.h"

#include "plugin/PluginBase.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

void MainComponent::followHostTempo()
{
    if (pluginBase == nullptr || sideBar == nullptr || ! pluginBase->hostTempoChanged())
        return;

    sideBar->setHostTempo (pluginBase->hostTempo.load(), pluginBase->hostNumerator.load(),
                           pluginBase->hostDenominator.load());
}

void MainComponent::ownerKeyChanged()
{
    if (sideBar != nullptr)
        sideBar->joinProject (false);

    if (trackPanel != nullptr)
        trackPanel->updateDocumentLength();
}

void MainComponent::midiReferenceInstalled()
{
    if (sideBar != nullptr)
        sideBar->midiReferenceImported();
}
