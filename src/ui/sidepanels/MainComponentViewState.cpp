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
        state.pitchTrackView = panel->showsPitchTrack();
        state.colourRelativeToNote = panel->coloursRelativeToNote();
        state.scaleDisplay = static_cast<uint8_t> (panel->getScaleDisplay() & 0xff);
        state.overviewShown = panel->overviewButton.getToggleState();
    }

    if (const auto* bar = sideBar.get())
    {
        const auto choices = bar->viewChoices();
        state.beatsChosen = choices.beats;
        state.scaleChosen = choices.scale;
        state.gridChoiceId = choices.gridId;
        state.doubleClickSnapChoiceId = choices.doubleClickSnapId;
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
        sideBar->applyViewChoices ({ state.beatsChosen, state.scaleChosen, state.gridChoiceId,
                                     state.doubleClickSnapChoiceId });
    }

    sideBarShown = state.sideBarShown;
    overviewShown = state.overviewShown;
    resized();
    panel.applyZoomSliders (true);
    trackViewport.setViewPosition (state.scrollX, state.scrollY);
    sideBarViewport.setViewPosition (sideBarViewport.getViewPositionX(), state.sideBarScroll);
}
