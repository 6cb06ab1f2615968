/*
 * Forwards menus, menu choices and command lookup to the document the panel currently shows. The
 * document is looked up on each call and not kept, so a tab change needs no update here. Without
 * one the bar is empty and choices are dropped.
 */
#include "StandaloneMenuModel.h"

#include "FileManagementPanel.h"
#include "ui/editor/MainComponent.h"

MainComponent* StandaloneMenuModel::document() const
{
    return panel.getCurrentDocument();
}

juce::StringArray StandaloneMenuModel::getMenuBarNames()
{
    auto* shown = document();
    return shown != nullptr ? shown->getMenuBarNames() : juce::StringArray();
}

juce::PopupMenu StandaloneMenuModel::getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName)
{
    auto* shown = document();
    return shown != nullptr ? shown->getMenuForIndex (topLevelMenuIndex, menuName) : juce::PopupMenu();
}

void StandaloneMenuModel::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (auto* shown = document())
        shown->menuItemSelected (menuItemID, topLevelMenuIndex);
}

juce::ApplicationCommandTarget* StandaloneMenuModel::getNextCommandTarget()
{
    return document();
}

void StandaloneMenuModel::applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    // The base class tells the menu bar first, which may highlight the item; the repaint has to
    // follow that.
    juce::MenuBarModel::applicationCommandInvoked (info);

    if (info.invocationMethod == juce::ApplicationCommandTarget::InvocationInfo::fromMenu && panel.menuBar != nullptr)
        panel.menuBar->repaint();
}
