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
    return session.isAraMode() && araTrack != nullptr && araTrack->isInHostDocument() ? araTrack : nullptr;
}

const ProjectIdentifier* MainComponent::ownerId() const noexcept
{
    return session.isStandalone() ? nullptr : session.ownerKey;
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

    if (session.isStandalone() || editorManager == nullptr)
        return others;

    for (auto* editor : editorManager->editors)
        if (editor != this && ! editor->getSession().isStandalone() && editor->getSession().isAraMode() == session.isAraMode()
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

    if (session.isStandalone())
        return;

    // A plain plug-in forgets its own cached entries too; an ARA track leaves its own alone.
    if (! session.isAraMode())
        forgetOtherInstance (this);

    for (auto* other : otherTracks())
        other->forgetOtherInstance (this);
}

void MainComponent::refreshOtherInstances()
{
    ++otherInstanceRefreshes;

    if (session.isStandalone())
        return;

    if (session.isAraMode())
    {
        if (auto* track = documentTrack())
            track->refreshOtherTracks();
        else if (session.hostContentServices != nullptr)
            session.hostContentServices->refreshAllTracks();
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
