#include "MainComponent.h"

#include "model/EditRecord.h"
#include "ui/trackpanel/TrackPanel.h"

void MainComponent::setProcessingRegions (const std::vector<float>& flatRanges)
{
    processingRegions.set (flatRanges);
}

std::vector<float> MainComponent::processingRegionValues() const
{
    return processingRegions.committedValues();
}

void MainComponent::removeProcessingRegion (float a, float b, bool record)
{
    const auto before = processingRegions.remove (a, b);

    if (record)
    {
        auto step = EditRecord::processingRegion ({ a, b }, before);
        step.newValues = processingRegionValues();
        model.pushHistory ({ step }, -1);
    }

    repaintRegionViews();
}

void MainComponent::addProcessingRegion (float start, float end)
{
    processingRegions.add (start, end);
    repaintRegionViews();
}

void MainComponent::mergeProcessingRegions()
{
    processingRegions.merge();
}

void MainComponent::repaintRegionViews()
{
    if (trackPanel != nullptr)
    {
        trackPanel->repaintPanel();
        trackPanel->repaintTimeBar();
    }
}
