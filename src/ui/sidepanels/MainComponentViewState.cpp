#include "ui/editor/MainComponent.h"

#include "ui/sidepanels/SideBar.h"
#include "ui/sidepanels/ViewState.h"
#include "ui/trackpanel/TrackPanel.h"

ViewState MainComponent::captureViewState() const
{
    ViewState state;
    state.sideBarShown = sideBarShown;
    state.sideBarScroll = sideBarViewport.getViewPositionY();

    if (const auto* panel = trackPanel.get())
    {
        state.scrollX = trackViewport.getViewPositionX();
        state.scrollY = trackViewport.getViewPositionY();
        state.horizontalZoom = panel->horizontalZoomSlider.getValue();
        state.verticalZoom = panel->verticalZoomSlider.getValue();
        state.amplitudeZoom = panel->amplitudeZoomSlider.getValue();
        state.editMode = panel->getEditMode();
        state.pitchTrackView = panel->pitchTrackView;
        state.colourRelativeToNote = panel->colourRelativeToNote;
        state.scaleDisplay = static_cast<uint8_t> (panel->scaleDisplay & 0xff);
        state.overviewShown = panel->overviewButton.getToggleState();
    }

    if (const auto* bar = sideBar.get())
    {
        state.beatsChosen = bar->beatsToggle.getToggleState();
        state.scaleChosen = ! bar->chromaticToggle.getToggleState();
        state.gridChoiceId = bar->gridComboBox.getSelectedId();
        state.doubleClickSnapChoiceId = bar->doubleClickSnapComboBox.getSelectedId();
    }

    return state;
}

void MainComponent::restoreViewState (const ViewState& state)
{
    if (trackPanel == nullptr)
        return;

    auto& panel = *trackPanel;
    panel.horizontalZoomSlider.setValue (state.horizontalZoom, juce::dontSendNotification);
    panel.verticalZoomSlider.setValue (state.verticalZoom, juce::dontSendNotification);
    panel.amplitudeZoomSlider.setValue (state.amplitudeZoom, juce::dontSendNotification);
    panel.setEditMode (state.editMode, false);
    panel.setViewStyle (state.pitchTrackView, state.colourRelativeToNote);
    panel.setScaleDisplay (state.scaleDisplay != 0);
    panel.overviewButton.setToggleState (state.overviewShown, juce::dontSendNotification);

    if (sideBar != nullptr)
    {
        // Through the controls, so that the side bar applies them as a click would.
        auto& bar = *sideBar;
        (state.beatsChosen ? bar.beatsToggle : bar.timeToggle).setToggleState (true, juce::sendNotificationSync);
        (state.scaleChosen ? bar.scaleToggle : bar.chromaticToggle).setToggleState (true, juce::sendNotificationSync);
        if (state.gridChoiceId > 0)
            bar.gridComboBox.setSelectedId (state.gridChoiceId, juce::sendNotificationSync);
        if (state.doubleClickSnapChoiceId > 0)
            bar.doubleClickSnapComboBox.setSelectedId (state.doubleClickSnapChoiceId, juce::sendNotificationSync);
    }

    sideBarShown = state.sideBarShown;
    overviewShown = state.overviewShown;
    resized();
    panel.applyZoomSliders (true);
    trackViewport.setViewPosition (state.scrollX, state.scrollY);
    sideBarViewport.setViewPosition (sideBarViewport.getViewPositionX(), state.sideBarScroll);
}
