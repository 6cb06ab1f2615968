// The editor's undo history panel, which the control bar opens under its history button.

#include "ui/editor/MainComponent.h"
#include "ui/editor/SidePanelServices.h"

#include "ui/editor/ControlBar.h"
#include "ui/sidepanels/UndoRedoHistory.h"

void MainComponent::createUndoRedoHistory()
{
    auto& bar = *controlBar;
    auto panel = std::make_unique<UndoRedoHistory> (&bar, &bar.historyButton, this, trackPanel.get());
    auto* history = panel.get();

    // The click on the button that closed the panel must not open it again.
    panel->storeReopenGuard = [&bar] (bool reopenGuard) { bar.historyClosedByClick = reopenGuard; };
    bar.prepareHistory = [history] { history->updateLayout(); };
    bar.history = history;
    bar.ownedHistory = std::move (panel);
}

namespace
{
    UndoRedoHistory* historyOf (const ControlBar* bar)
    {
        return bar != nullptr ? dynamic_cast<UndoRedoHistory*> (bar->history) : nullptr;
    }
}

void MainComponent::closeUndoRedoHistory()
{
    if (auto* history = historyOf (controlBar.get()); history != nullptr && history->getParentComponent() != nullptr)
        UndoRedoHistory::closePanel (*history, false);

    if (sidePanelServices != nullptr)
        sidePanelServices->closeUndoHistory();
}

void MainComponent::refreshUndoRedoHistory()
{
    // The panel itself does nothing while closed.
    if (auto* history = historyOf (controlBar.get()))
        history->refresh();
}
