/*
 * Lays out and paints the harmony tool bar and carries its buttons' actions to the track panel.
 * The two tools form a radio group whose state is copied into the panel's harmonyAddsRanges flag,
 * while Clear and Expand edit the timeline row the panel names and then refresh its views.
 */
#include "HarmonizerControlBar.h"

#include "model/DocumentModel.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/trackpanel/TrackPanel.h"

HarmonizerControlBar::HarmonizerControlBar (TrackPanel& owningPanel) : trackPanel (owningPanel)
{
    for (juce::Button* button : std::initializer_list<juce::Button*> { &subtractToolButton, &addToolButton, &clearButton,
                                                                       &expandButton })
    {
        // Clicking a tool leaves the keyboard focus where it was, so key presses still reach the
        // component that had it.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    clearButton.onClick = [this] { clearClicked(); };
    expandButton.onClick = [this] { expandClicked(); };

    for (juce::Button* tool : std::initializer_list<juce::Button*> { &subtractToolButton, &addToolButton })
    {
        tool->setClickingTogglesState (true);
        tool->setRadioGroupId (toolRadioGroup);
        // The panel's drags read the tool choice; keep its flag in step with the radio group.
        tool->onStateChange = [this] { trackPanel.harmonyAddsRanges = addsRanges(); };
    }

    // Sent with a notification, and after the handlers are attached, so that the panel's flag
    // starts out as true together with the button.
    addToolButton.setToggleState (true, juce::sendNotification);

    subtractToolButton.setTooltip ("Subtract from Harmony Timeline with mouse dragging");
    addToolButton.setTooltip ("Add to Harmony Timeline with mouse dragging");
    clearButton.setTooltip ("Clear Harmony Timeline");
    expandButton.setTooltip ("Expand Harmony Timeline on the Arrangement");
}

void HarmonizerControlBar::clearClicked()
{
    // Without a model there is no timeline to edit, but the views are still refreshed below.
    if (trackPanel.model != nullptr)
        trackPanel.model->clearHarmonyTimeline (trackPanel.harmonyTimelineRow);

    timelineChanged();
}

void HarmonizerControlBar::expandClicked()
{
    if (trackPanel.model != nullptr)
        trackPanel.model->expandHarmonyTimeline (trackPanel.harmonyTimelineRow, true);

    timelineChanged();
}

void HarmonizerControlBar::timelineChanged()
{
    trackPanel.repaint();
    trackPanel.markOverviewDirty();
    trackPanel.viewChangedBroadcaster.sendChangeMessage();
}

void HarmonizerControlBar::resized()
{
    // Buttons 18 pixels wide placed 21 apart leave gaps of 3 pixels: 3, 24, 45, 66.
    constexpr int size = 18, y = 3;
    clearButton.setBounds (3, y, size, size);
    subtractToolButton.setBounds (24, y, size, size);
    addToolButton.setBounds (45, y, size, size);
    expandButton.setBounds (66, y, size, size);
}

void HarmonizerControlBar::paint (juce::Graphics& g)
{
    constexpr float corner = 4.0f;
    const auto area = getLocalBounds().toFloat();
    g.setColour (BrightnessManager::scaledKeepingAlpha (juce::Colour (fillColour)));
    g.fillRoundedRectangle (area, corner);
    g.setColour (BrightnessManager::scaled (juce::Colour (outlineColour)));
    // Half a pixel inwards, the one-pixel outline lies wholly within the bounds and is not clipped
    // at the edges.
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}
