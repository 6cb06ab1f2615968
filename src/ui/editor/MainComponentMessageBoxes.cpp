/*
 * Shows message boxes as children of the editor, either blocking or not. A non-blocking box is
 * owned by openMessageBoxes until it is removed or all boxes are closed. A blocking one belongs to
 * the showInfoWindow call that runs its loop, and blockingMessageBoxes only points to it. Both
 * lists exist so that boxes can be centred again after a resize and closed together with the
 * editor.
 */
#include "ui/editor/MainComponent.h"

#include "ui/editor/InfoWindow.h"
#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>

namespace
{
// In the standalone program the document window comes forward and, when the box would lie partly
// off screen, is fitted into the main display so that the box can be read and answered.
void bringStandaloneWindowToBox (juce::Component& editor, const InfoWindow& box)
{
    // An editor without a parent, or one that is not inside a resizable window, leaves nothing to
    // move.
    auto* parent = editor.getParentComponent();
    auto* window = parent != nullptr ? dynamic_cast<juce::ResizableWindow*> (parent->getTopLevelComponent()) : nullptr;

    if (window == nullptr || window == &editor)
        return;

    window->toFront (true);

    // User areas leave out task bars and docks. mainArea stays empty if no display is marked as
    // the main one.
    juce::RectangleList<int> userAreas;
    std::optional<juce::Rectangle<int>> mainArea;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        userAreas.add (display.userArea);
        if (display.isMain)
            mainArea = display.userArea;
    }

    const auto fitted = InfoWindow::windowBoundsToShowBox (window->getBounds(), box.getScreenBounds(), userAreas, mainArea);

    if (! fitted.has_value())
        return;

    // Going through the constrainer keeps the window's size limits in force. The four false values
    // say that no edge is being dragged.
    if (auto* constrainer = window->getConstrainer())
        constrainer->setBoundsForComponent (window, *fitted, false, false, false, false);
    else
        window->setBounds (*fitted);
}
}

// With runModalLoop the answer is the return value. Without it an empty result comes back at once,
// and the answer arrives later through the callback.
InfoWindowResult MainComponent::showInfoWindow (int type, const juce::String& title, const juce::String& message,
                                                bool runModalLoop, InfoWindow::ResultCallback callback)
{
    // A hover highlight would stay frozen under the box.
    if (trackPanel != nullptr)
    {
        trackPanel->clearHoverState();
        getTrackPanelServices()->repaintPanel();
    }

    auto box = std::make_unique<InfoWindow> (this, callback);
    box->setup (type, title, message);
    box->setCentrePosition (getWidth() / 2, getHeight() / 2);
    addAndMakeVisible (*box);

    // The box must already be a placed child of the editor, because its screen bounds decide
    // whether the window moves.
    if (session.isStandalone())
        bringStandaloneWindowToBox (*this, *box);

    if (! runModalLoop)
    {
        // The last false stops JUCE from deleting the box on dismissal, since openMessageBoxes
        // owns it.
        box->enterModalState (true, nullptr, false);
        openMessageBoxes.push_back (std::move (box));
        return {};
    }

    // Set before commandStatusChanged, so commands that are queried again already see the blocked
    // state.
    modalPanelShown = true;
    commandStatusChanged();
    blockingMessageBoxes.push_back (box.get());

    // The loop may outlive the editor: closing it ends the loop, and nothing of it is touched then.
    const juce::Component::SafePointer<MainComponent> alive (this);
    InfoWindowResult result;
   #if JUCE_MODAL_LOOPS_PERMITTED
    // Returns only once the box is dismissed. Where modal loops are not permitted, the result
    // keeps its default.
    result.result = box->runModalLoop();
   #endif
    // Valid even if the editor is gone, because this call owns the box.
    result.selectedPath = box->selectedPath;

    if (alive != nullptr)
    {
        blockingMessageBoxes.erase (std::remove (blockingMessageBoxes.begin(), blockingMessageBoxes.end(), box.get()),
                                    blockingMessageBoxes.end());
        removeChildComponent (box.get());
        // Boxes can nest: if a second one was opened during the first one's loop, ending the
        // second leaves one entry and the flag stays true.
        modalPanelShown = ! blockingMessageBoxes.empty();
        commandStatusChanged();
    }

    return result;
}

// Erasing the entry destroys a non-blocking box, so the caller's pointer is dead afterwards. A
// blocking box is not in that list; leaving its modal state ends the loop, and showInfoWindow
// finishes the cleanup.
void MainComponent::removeInfoWindow (InfoWindow* box, int result)
{
    if (box == nullptr)
        return;

    // The false asks whether the box is modal at all, so one lying beneath another is dismissed
    // too.
    if (box->isCurrentlyModal (false))
        box->exitModalState (result);

    removeChildComponent (box);

    const auto found = std::find_if (openMessageBoxes.begin(), openMessageBoxes.end(),
                                     [box] (const auto& open) { return open.get() == box; });

    if (found != openMessageBoxes.end())
        openMessageBoxes.erase (found);
}

void MainComponent::centreMessageBoxes()
{
    for (auto& box : openMessageBoxes)
        box->setCentrePosition (getWidth() / 2, getHeight() / 2);

    for (auto* box : blockingMessageBoxes)
        box->setCentrePosition (getWidth() / 2, getHeight() / 2);
}

// Blocking boxes are dismissed and detached but not deleted, as their showInfoWindow calls still
// own them.
void MainComponent::closeMessageBoxes()
{
    // Without their callbacks: what they would act on is going.
    for (auto* box : blockingMessageBoxes)
    {
        if (box->isCurrentlyModal (false))
            box->exitModalState (0);
        removeChildComponent (box);
    }
    // A showInfoWindow call that resumes later finds its box no longer listed, and its own erase
    // then does nothing.
    blockingMessageBoxes.clear();

    for (auto& box : openMessageBoxes)
    {
        if (box->isCurrentlyModal (false))
            box->exitModalState (0);
        removeChildComponent (box.get());
    }
    // This deletes the non-blocking boxes, so it has to follow the loop that ends their modal
    // state.
    openMessageBoxes.clear();
    modalPanelShown = false;
}

// There is no default case, so a new kind of message shows nothing until it gets a case here.
void MainComponent::showDeferredMessageBox (DeferredMessage message)
{
    switch (message)
    {
        case DeferredMessage::damagedData:          session.showDamagedDataMessage (false); break;
        case DeferredMessage::newerVersion:         session.showNewerVersionMessage (false); break;
        case DeferredMessage::missingSources:       reopenMissingSource (true, true); break;
        case DeferredMessage::missingTransferFiles: showMissingTransferFilesDialog(); break;
    }
}
