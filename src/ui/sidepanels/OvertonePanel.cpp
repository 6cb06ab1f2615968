/*
 * Keeps itself lined up with a track panel and shows a cached image. Moves pass both ways: the
 * track panel's listener call sets this panel's bounds, and moved() passes this panel's x back.
 */
#include "OvertonePanel.h"

#include "ui/trackpanel/TrackPanel.h"

OvertonePanel::OvertonePanel (TrackPanel* followedTrackPanel)
    : juce::Thread ({}), trackPanel (followedTrackPanel)
{
    if (trackPanel != nullptr)
        trackPanel->addComponentListener (this);
}

OvertonePanel::~OvertonePanel()
{
    if (trackPanel != nullptr)
        trackPanel->removeComponentListener (this);

    cancelPendingUpdate();
    stopThread (-1);
}

void OvertonePanel::componentMovedOrResized (juce::Component& component, bool, bool)
{
    // The panel keeps its own y. Setting the bounds may call moved(), which then finds both x
    // values equal and stops, so the two do not chase each other.
    setBounds (component.getX(), getY(), component.getWidth(), panelHeight);
    repaint();
}

void OvertonePanel::moved()
{
    // A horizontal scroll of the overtone area scrolls the track panel with it.
    if (trackPanel != nullptr && trackPanel->getX() != getX())
        trackPanel->setTopLeftPosition (getX(), trackPanel->getY());
}

void OvertonePanel::resized()
{
    // A timeout of -1 waits until the thread has ended, so the old run is over before a new one
    // starts.
    stopThread (-1);

    if (isShowing())
        startThread();
}

void OvertonePanel::paint (juce::Graphics& g)
{
    const juce::ScopedLock lock (imageLock);

    if (paintedImage.isValid())
        g.drawImageAt (paintedImage, 0, 0);
}

void OvertonePanel::setImage (juce::Image newImage)
{
    {
        const juce::ScopedLock lock (imageLock);
        paintedImage = std::move (newImage);
    }

    triggerAsyncUpdate();
}

void OvertonePanel::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = -1;
    repaint();
}

void OvertonePanel::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        selection.clear();

    repaint();
}
