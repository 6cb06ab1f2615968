#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FileManagementPanel;

/** The menu bar and the file and transport commands of the standalone program, acting on the
    selected document of its panel: File (Open, Open Recent, Save, Save As, Close, Quit) and
    Transport (Play/Pause, Stop). Message thread. */
class StandaloneMenuModel : public juce::MenuBarModel,
                            public juce::ApplicationCommandTarget
{
public:
    explicit StandaloneMenuModel (FileManagementPanel& panelToServe) noexcept : panel (panelToServe) {}

    enum CommandId
    {
        openFile = 0x2001,
        saveProject,
        saveProjectAs,
        closeDocument,
        quit,
        playPause,
        stopPlayback
    };

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** Open Recent lists the recent files that still exist, with ids from here on. */
    static constexpr int recentFileBaseId = 1000;

private:
    FileManagementPanel& panel;
};
