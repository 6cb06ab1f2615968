#include "TrackPanel.h"

#include "ui/lookandfeel/BrightnessManager.h"

#include <cmath>

void TrackPanel::paint (juce::Graphics& g)
{
    g.fillAll (BrightnessManager::scaled (juce::Colour (backgroundColour)));
}

void TrackPanel::updateSize()
{
    const auto documentWidth = static_cast<int> (std::ceil (documentLength * pixelsPerSecond));
    setSize (std::max (viewport.getMaximumVisibleWidth(), documentWidth), std::max (viewport.getMaximumVisibleHeight(), 1));
}

void TrackPanel::applyZoomSliders (bool)
{
    repaint();
}

void TrackPanel::setPlayPosition (float seconds)
{
    if (seconds == playPosition)
        return;

    playPosition = seconds;
    repaint();
}

void TrackPanel::setPreviewPosition (float seconds)
{
    previewPosition = seconds;
}

void TrackPanel::refreshTrackSwitcher()
{
    trackSwitcherRefreshes.fetch_add (1);
    repaint();
}

void TrackPanel::forgetOtherEditor (const MainComponent* other)
{
    otherEditorCache.erase (other);
    repaint();
}
