// The track panel's side of the automatic pitch correction panel and the harmony tool bar.

#include "TrackPanel.h"

#include "analysis/ScaleDefinition.h"
#include "model/DocumentModel.h"
#include "ui/editor/MainComponent.h"
#include "ui/sidepanels/AutoPitchCorrectPanel.h"
#include "ui/sidepanels/HarmonizerControlBar.h"
#include "ui/sidepanels/SideBar.h"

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
    std::set<int> items (selection.begin(), selection.end());
    if (items.empty())
        for (int i = 0; i < static_cast<int> (itemRects.size()); ++i)
            items.insert (i);

    if (model == nullptr)
        return;

    model->cancelAutoPitchCorrection (groupSelectionByTrack (items));
    rebuildDisplayLists();
    repaint();

    if (owner != nullptr)
        owner->notifyOtherInstances();
}

bool TrackPanel::cancelVisibleAutoPitchCorrection()
{
    if (! autoPitchCorrectPanelShowing())
        return false;

    autoPitchCorrectPanel->cancel();
    return true;
}

std::pair<int, int> TrackPanel::selectedScaleChoice() const
{
    // The side bar's key and scale are combo ids: 1 is "-", the entries start at 2.
    constexpr int firstEntryId = 2, noteCount = 12;

    if (owner == nullptr || owner->sideBar == nullptr)
        return { -1, -1 };

    const auto key = owner->sideBar->controls.keyNoteId - firstEntryId;
    const auto scale = owner->sideBar->controls.scaleId - firstEntryId;

    if (key < 0 || key >= noteCount || ! isValidScaleIndex (scale))
        return { -1, -1 };

    return { key, scale };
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

    harmonizerControlBar->setBounds (viewWidth() / 2 - getX() - centreOffset, barTop - getY(), barWidth, barHeight);
    harmonizerControlBar->setVisible (true);
    harmonizerControlBar->toFront (false);
}
