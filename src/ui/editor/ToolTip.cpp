/*
 * Decides whether a component's tooltip may appear: getTipFor asks allowsTipFor, and a refusal
 * becomes an empty string, which the tooltip window treats as nothing to show.
 */
#include "ui/editor/ToolTip.h"

#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/sidepanels/SideBar.h"

ToolTip::ToolTip (juce::Component* parent, MainComponent* editorToFollow)
    : juce::TooltipWindow (parent, delayMs), mainComponent (editorToFollow)
{
    setLookAndFeel (&look);
}

ToolTip::~ToolTip()
{
    // The look is a member and is destroyed before the base class, which must not keep pointing at
    // it.
    setLookAndFeel (nullptr);
}

bool ToolTip::tipsSwitchedOn (const MainComponent* editor)
{
    // Registration is checked before the editor pointer is first dereferenced.
    return editor != nullptr && MainComponentManager::isRegistered (editor) && editor->getSideBar() != nullptr
           && editor->getSideBar()->showsTooltips();
}

bool ToolTip::alwaysShowsTip (const juce::Component& component)
{
    return component.getComponentID().contains (alwaysShowMarker);
}

bool ToolTip::allowsTipFor (const juce::Component& component) const
{
    // Suppression overrides the marker too.
    return ! suppressed && (tipsSwitchedOn (mainComponent) || alwaysShowsTip (component));
}

juce::String ToolTip::getTipFor (juce::Component& component)
{
    return allowsTipFor (component) ? juce::TooltipWindow::getTipFor (component) : juce::String();
}
