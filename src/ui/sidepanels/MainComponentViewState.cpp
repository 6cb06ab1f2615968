/*
 * Takes a snapshot of how the editor is being looked at (scroll positions, zoom, edit mode, side
 * bar choices) and puts it back later. Capturing reads the widgets and changes nothing. Restoring
 * first sets the controls silently, then lays the editor out, and scrolls last.
 */
#include "ui/editor/MainComponent.h"

#include "ui/sidepanels/SideBar.h"
#include "ui/sidepanels/ViewState.h"
#include "ui/trackpanel/TrackPanel.h"

ViewState MainComponent::captureViewState() const
{
    // Without a track panel or side bar, the matching fields keep the defaults of ViewState.
    ViewState state;
    state.sideBarShown = sideBarShown;
    state.sideBarScroll = sideBarViewport.getViewPositionY();

    if (const auto* panel = trackPanel.get())
    {
        state.scrollX = trackViewport.getViewPositionX();
        state.scrollY = trackViewport.getViewPositionY();
        state.horizontalZoom = panel->getHorizontalZoomSlider().getValue();
        state.verticalZoom = panel->getVerticalZoomSlider().getValue();
        state.amplitudeZoom = panel->getAmplitudeZoomSlider().getValue();
        state.editMode = panel->getEditMode();
        state.pitchTrackView = panel->showsPitchTrack();
        state.colourRelativeToNote = panel->coloursRelativeToNote();
        // The low byte is stored, but restoring asks only whether it is nonzero, so 1 and 3 come
        // back alike.
        state.scaleDisplay = static_cast<uint8_t> (panel->getScaleDisplay() & 0xff);
        state.overviewShown = panel->getOverviewButton().getToggleState();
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
    // Without a track panel nothing is restored, not even the side bar's part.
    if (trackPanel == nullptr)
        return;

    auto& panel = *trackPanel;
    panel.getHorizontalZoomSlider().setValue (state.horizontalZoom, juce::dontSendNotification);
    panel.getVerticalZoomSlider().setValue (state.verticalZoom, juce::dontSendNotification);
    panel.getAmplitudeZoomSlider().setValue (state.amplitudeZoom, juce::dontSendNotification);
    panel.setEditMode (state.editMode, false);
    panel.setViewStyle (state.pitchTrackView, state.colourRelativeToNote);
    panel.setScaleDisplay (state.scaleDisplay != 0);
    panel.getOverviewButton().setToggleState (state.overviewShown, juce::dontSendNotification);

    if (sideBar != nullptr)
    {
        sideBar->applyViewChoices ({ state.beatsChosen, state.scaleChosen, state.gridChoiceId,
                                     state.doubleClickSnapChoiceId });
    }

    sideBarShown = state.sideBarShown;
    overviewShown = state.overviewShown;
    // The order matters: a viewport limits its position to the size of its content, so the layout
    // and the zoom must have given the content its size before the scroll positions are set. Set
    // earlier, a far position could be cut short.
    resized();
    panel.applyZoomSliders (true);
    trackViewport.setViewPosition (state.scrollX, state.scrollY);
    sideBarViewport.setViewPosition (sideBarViewport.getViewPositionX(), state.sideBarScroll);
}
