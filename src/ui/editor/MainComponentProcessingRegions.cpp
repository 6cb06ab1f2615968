#include "MainComponent.h"

#include "ui/trackpanel/TrackPanel.h"

void MainComponent::mergeProcessingRegions()
{
    session.processingRegions.merge();
}

void MainComponent::processingRegionsChanged()
{
    repaintRegionViews();
}

void MainComponent::repaintRegionViews()
{
    if (trackPanel != nullptr)
    {
        getTrackPanelServices()->repaintPanel();
        getTrackPanelServices()->repaintTimeBar();
    }
}
