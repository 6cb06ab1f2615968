// The editor and the keyboard focus: taking it when the mouse comes in, letting go of held keys
// when it goes elsewhere.

#include "MainComponent.h"

#include "ui/sidepanels/SideBar.h"

namespace
{
    bool isInside (const juce::Component& editor, const juce::Component* component)
    {
        return component != nullptr && (component == &editor || editor.isParentOf (component));
    }
}

void MainComponent::mouseEnter (const juce::MouseEvent&)
{
    if (session.isStandalone() || sideBar == nullptr || ! sideBar->focusesOnMouseEnter())
        return;

    // The window's own controls (the track switcher beside the editor) keep a focus they have.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto* parent = getParentComponent();

    if (isInside (*this, focused) || ! isShowing())
        return;
    if (focused != nullptr && parent != nullptr && (focused == parent || focused->getParentComponent() == parent))
        return;

    grabKeyboardFocus();

    if (isInside (*this, juce::Component::getCurrentlyFocusedComponent()))
        startFocusNotice (juce::Time::getMillisecondCounter());
}

void MainComponent::startFocusNotice (juce::uint32 nowMilliseconds)
{
    focusNoticeStart = nowMilliseconds;
    focusNoticeFade = 1.0f;
    repaint();
}

void MainComponent::globalFocusChanged (juce::Component* focused)
{
    if (! isInside (*this, focused))
        endHeldKeys();
}
