#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FileManagementPanel;
class MainComponent;

/** The program's menu bar and first command target: it shows the menus of the selected document
    and passes every command on to it, so that the editor's command table is the only source of
    menus and keys. Message thread. */
class StandaloneMenuModel : public juce::MenuBarModel,
                            public juce::ApplicationCommandTarget
{
public:
    explicit StandaloneMenuModel (FileManagementPanel& panelToServe) noexcept : panel (panelToServe) {}

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override   { return false; }

    /** A command chosen from a menu may open a dialog or another program before the menu bar
        paints its item back to normal: the bar is painted again after it. */
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

private:
    MainComponent* document() const;

    FileManagementPanel& panel;
};
