// Editors of one document: finding each other, telling each other about changes, and repainting
// from any thread.

#include "MainComponent.h"

#include "session/HostContentServices.h"
#include "session/HostTrackServices.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
    /** Runs the work on the message thread: at once when already there, else posted, and then
        skipped when the editor is gone by the time it runs. */
    template <typename Work>
    void onMessageThread (MainComponent& editor, Work&& work)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            work (editor);
            return;
        }

        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (&editor),
                                          work = std::forward<Work> (work)]
                                         {
                                             if (auto* alive = safe.getComponent())
                                                 work (*alive);
                                         });
    }
}

HostTrackServices* MainComponent::documentTrack() const noexcept
{
    return isAraMode() && araTrack != nullptr && araTrack->isInHostDocument() ? araTrack : nullptr;
}

const ProjectIdentifier* MainComponent::ownerId() const noexcept
{
    return isStandalone() ? nullptr : ownerKey;
}

std::vector<MainComponent*> MainComponent::otherTracks() const
{
    std::vector<MainComponent*> others;

    // An ARA track's document is its controller's: its sequence tracks, in the controller's order.
    if (const auto* track = documentTrack())
    {
        for (auto* other : track->otherTrackEditors())
            if (auto* editor = dynamic_cast<MainComponent*> (other); editor != nullptr && editor != this)
                others.push_back (editor);
        return others;
    }

    auto* editorManager = MainComponentManager::getInstance();

    if (isStandalone() || editorManager == nullptr)
        return others;

    for (auto* editor : editorManager->editors)
        if (editor != this && ! editor->isStandalone() && editor->isAraMode() == isAraMode()
            && editor->ownerId() == ownerId())
            others.push_back (editor);

    return others;
}

void MainComponent::forgetOtherInstance (MainComponent* other)
{
    if (trackPanel != nullptr)
        trackPanel->forgetOtherEditor (other);
}

void MainComponent::notifyOtherInstances()
{
    ++otherInstanceNotices;

    if (isStandalone())
        return;

    // A plain plug-in forgets its own cached entries too; an ARA track leaves its own alone.
    if (! isAraMode())
        forgetOtherInstance (this);

    for (auto* other : otherTracks())
        other->forgetOtherInstance (this);
}

void MainComponent::refreshOtherInstances()
{
    ++otherInstanceRefreshes;

    if (isStandalone())
        return;

    if (isAraMode())
    {
        if (auto* track = documentTrack())
            track->refreshOtherTracks();
        else if (hostContentServices != nullptr)
            hostContentServices->refreshAllTracks();
        return;
    }

    for (auto* other : otherTracks())
        other->repaintTrackPanelAsync();
}

void MainComponent::notifyAndRepaint()
{
    onMessageThread (*this, [] (MainComponent& editor)
    {
        editor.notifyOtherInstances();

        if (editor.trackPanel != nullptr)
            editor.trackPanel->repaint();
    });
}

void MainComponent::repaintTrackPanelAsync()
{
    onMessageThread (*this, [] (MainComponent& editor)
    {
        if (editor.trackPanel != nullptr)
            editor.trackPanel->refreshTrackSwitcher();
    });
}
