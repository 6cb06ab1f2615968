// The track panel's side of the automatic pitch correction panel and the harmony tool bar.

#include "TrackPanel.h"

#include "model/DocumentModel.h"
#include "model/ScaleDefinition.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/AutoPitchCorrectPanel.h"
#include "ui/sidepanels/HarmonizerControlBar.h"
#include "ui/sidepanels/SideBar.h"

// Creates the two overlays and controls when they appear. The correction panel is built hidden and
// becomes a child only when shown, and its visibility is the state that the other methods ask for.
// The harmony bar is a child from the start, and its visibility follows editMode each time it is
// laid out.
void TrackPanel::createSidePanelOverlays()
{
    autoPitchCorrectPanel = std::make_unique<AutoPitchCorrectPanel> (*this);
    autoPitchCorrectPanel->setVisible (false);

    harmonizerControlBar = std::make_unique<HarmonizerControlBar> (*this);
    addChildComponent (*harmonizerControlBar);
    layoutHarmonizerControlBar();
}

bool TrackPanel::autoPitchCorrectPanelShowing() const noexcept
{
    return autoPitchCorrectPanel != nullptr && autoPitchCorrectPanel->isVisible();
}

void TrackPanel::showAutoPitchCorrectPanel()
{
    if (autoPitchCorrectPanel == nullptr)
        return;

    autoPitchCorrectPanel->open (selection.getNumSelected());
    autoPitchCorrectPanel->setVisible (true);
    addAndMakeVisible (*autoPitchCorrectPanel);
    layoutOverlayControls();
    autoPitchCorrectPanel->toFront (false);

    // JUCE expects a component to be on screen before it takes the keyboard focus, and this panel
    // may itself be hidden.
    if (autoPitchCorrectPanel->isShowing())
        autoPitchCorrectPanel->grabKeyboardFocus();

    repaint();
}

void TrackPanel::setAutoPitchCorrectionEnabled (bool enabled)
{
    if (autoPitchCorrectPanel != nullptr)
        autoPitchCorrectPanel->setSnapToMidiEnabled (enabled);

    repaint();
}

void TrackPanel::cancelAutoPitchCorrection()
{
    // An empty selection stands for all items, so with nothing selected the correction is
    // cancelled on every one of them.
    std::set<int> items (selection.begin(), selection.end());
    if (items.empty())
        for (int i = 0; i < static_cast<int> (itemRects.size()); ++i)
            items.insert (i);

    if (model == nullptr)
        return;

    model->cancelAutoPitchCorrection (groupSelectionByTrack (items));
    // The lists are built from the model, so they have to follow the change and come before the
    // repaint.
    rebuildDisplayLists();
    repaint();

    if (owner != nullptr)
        owner->notifyOtherInstances();
}

bool TrackPanel::cancelVisibleAutoPitchCorrection()
{
    // False tells the caller that there was nothing to cancel.
    if (! autoPitchCorrectPanelShowing())
        return false;

    autoPitchCorrectPanel->cancel();
    return true;
}

std::pair<int, int> TrackPanel::selectedScaleChoice() const
{
    return owner != nullptr && owner->getSideBar() != nullptr ? owner->getSideBar()->selectedScale() : std::pair<int, int> { -1, -1 };
}

void TrackPanel::layoutHarmonizerControlBar()
{
    if (harmonizerControlBar == nullptr)
        return;

    constexpr int barWidth = 86, barHeight = 24, centreOffset = 59, barTop = 28;

    if (editMode != harmonyMode)
    {
        harmonizerControlBar->setVisible (false);
        return;
    }

    // Subtracting the panel's position keeps the bar in place in the view while the panel scrolls.
    // With a view width of 1000 and the panel at -300, x is 500 + 300 - 59 = 741, which is 441 in
    // the view. The bar therefore needs a new layout whenever the panel moves.
    harmonizerControlBar->setBounds (viewWidth() / 2 - getX() - centreOffset, barTop - getY(), barWidth, barHeight);
    harmonizerControlBar->setVisible (true);
    harmonizerControlBar->toFront (false);
}
