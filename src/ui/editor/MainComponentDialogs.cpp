/*
 * Builds the settings, shortcuts and about panels on first request, keeps them for reuse and shows
 * them as modal children of the editor. The show methods fetch a panel and pass it to
 * showModalPanel, which centres it, makes it modal and registers it as a listener to the editor;
 * closeModalPanel takes these steps back. Both set modalPanelShown before they call
 * commandStatusChanged, so that whatever reads the flag during that call finds the new state.
 */
#include "MainComponent.h"

#include "AboutPanel.h"
#include "SettingsPanel.h"
#include "ShortcutsPanel.h"
#include "persistence/GlobalPropertiesFile.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
bool isInnermostModal (const juce::Component& panel)
{
    // Index 0 is the modal component in front, so a panel with another modal one above it gives
    // false.
    return juce::ModalComponentManager::getInstance()->getModalComponent (0) == &panel;
}
}

juce::PropertiesFile& MainComponent::getDialogSettings() const
{
    return dialogSettings != nullptr ? *dialogSettings : getGlobalPropertiesFile();
}

SettingsPanel& MainComponent::getSettingsPanel()
{
    if (settingsPanel == nullptr)
        settingsPanel = std::make_shared<SettingsPanel> (*this, audioDeviceManager, getDialogSettings());
    return *settingsPanel;
}

ShortcutsPanel& MainComponent::getShortcutsPanel()
{
    if (shortcutsPanel == nullptr)
    {
        shortcutsPanel = std::make_shared<ShortcutsPanel> (*this, getDialogSettings());
        shortcutsPanel->onQuickHelpChanged = [this] (const ShortcutsPanel::QuickHelpList& list)
        {
            if (trackPanel != nullptr)
                trackPanel->setQuickHelpEntries (list);
        };
        // The host name, the menus and the side bar's options go in before rebuildEntries runs.
        shortcutsPanel->inputs.hostLimitationName = hostLimitationName();
        shortcutsPanel->takeMenusFromEditor();
        if (sideBar != nullptr)
            sideBar->passShortcutOptions (*shortcutsPanel);
        shortcutsPanel->rebuildEntries();
    }
    return *shortcutsPanel;
}

AboutPanel& MainComponent::getAboutPanel()
{
    if (aboutPanel == nullptr)
        aboutPanel = std::make_shared<AboutPanel> (*this);
    return *aboutPanel;
}

void MainComponent::showModalPanel (juce::Component& panel)
{
    if (isInnermostModal (panel))
        return;
    modalPanelShown = true;
    commandStatusChanged();
    panel.setCentrePosition (getWidth() / 2, getHeight() / 2);
    panel.setVisible (true);
    addChildComponent (panel);
    panel.toFront (false);
    // The last argument keeps JUCE from deleting the panel on dismissal, as a shared_ptr owns it.
    panel.enterModalState (true, nullptr, false);
    // Removing first leaves one registration however often the panel is shown.
    removeComponentListener (dynamic_cast<juce::ComponentListener*> (&panel));
    addComponentListener (dynamic_cast<juce::ComponentListener*> (&panel));
}

void MainComponent::showSettingsPanel()
{
    showModalPanel (getSettingsPanel());
}

void MainComponent::showShortcutsPanel()
{
    auto& panel = getShortcutsPanel();
    if (isInnermostModal (panel))
        return;
    // Undo and Redo carry their step names, and the key mappings may have changed.
    panel.takeMenusFromEditor();
    panel.rebuildEntries();
    // The size must be set before showModalPanel, which centres by it: a 400 x 300 panel in a 1000
    // x 600 editor lands at 300, 150.
    panel.setSize (ShortcutsPanel::openedSize (getHeight()).getWidth(), ShortcutsPanel::openedSize (getHeight()).getHeight());
    showModalPanel (panel);
}

void MainComponent::showAboutPanel()
{
    showModalPanel (getAboutPanel());
}

void MainComponent::closeModalPanel (juce::Component& panel)
{
    // With false this also finds a panel that lies under another modal one.
    if (panel.isCurrentlyModal (false))
        panel.exitModalState (0);

    if (auto* listener = dynamic_cast<juce::ComponentListener*> (&panel))
        removeComponentListener (listener);

    modalPanelShown = false;
    commandStatusChanged();
    removeChildComponent (&panel);
    panel.setVisible (false);
}
