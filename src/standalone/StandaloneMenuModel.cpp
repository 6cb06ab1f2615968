#include "StandaloneMenuModel.h"

#include "DocumentAudioSource.h"
#include "FileManagementPanel.h"
#include "ui/editor/MainComponent.h"

juce::StringArray StandaloneMenuModel::getMenuBarNames()
{
    return { "File", "Transport" };
}

juce::PopupMenu StandaloneMenuModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    auto* commands = panel.commandManager;

    if (topLevelMenuIndex == 0)
    {
        menu.addCommandItem (commands, openFile);

        juce::PopupMenu recent;
        const auto& list = panel.recentFiles;

        for (int i = 0; i < list.getNumFiles(); ++i)
            if (const auto file = list.getFile (i); file.existsAsFile())
                recent.addItem (recentFileBaseId + i, file.getFileName());

        menu.addSubMenu ("Open Recent", recent, recent.getNumItems() > 0);
        menu.addSeparator();
        menu.addCommandItem (commands, saveProject);
        menu.addCommandItem (commands, saveProjectAs);
        menu.addSeparator();
        menu.addCommandItem (commands, closeDocument);
        menu.addCommandItem (commands, quit);
    }
    else
    {
        menu.addCommandItem (commands, playPause);
        menu.addCommandItem (commands, stopPlayback);
    }

    return menu;
}

void StandaloneMenuModel::menuItemSelected (int menuItemID, int)
{
    const int index = menuItemID - recentFileBaseId;

    if (index >= 0 && index < panel.recentFiles.getNumFiles())
        panel.openDocument (panel.recentFiles.getFile (index).getFullPathName());
}

void StandaloneMenuModel::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ openFile, saveProject, saveProjectAs, closeDocument, quit, playPause, stopPlayback });
}

void StandaloneMenuModel::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const bool hasDocument = panel.getCurrentDocument() != nullptr;
    const auto ctrl = juce::ModifierKeys::commandModifier;

    switch (commandID)
    {
        case openFile:      result.setInfo ("Open...", "Opens an audio or project file", "File", 0);
                            result.addDefaultKeypress ('o', ctrl); break;
        case saveProject:   result.setInfo ("Save", "Saves the project", "File", 0);
                            result.addDefaultKeypress ('s', ctrl); result.setActive (hasDocument); break;
        case saveProjectAs: result.setInfo ("Save As...", "Saves the project to a new file", "File", 0);
                            result.setActive (hasDocument); break;
        case closeDocument: result.setInfo ("Close", "Closes the document", "File", 0);
                            result.addDefaultKeypress ('w', ctrl); result.setActive (hasDocument); break;
        case quit:          result.setInfo ("Quit", "Quits Pelinor", "File", 0);
                            result.addDefaultKeypress ('q', ctrl); break;
        case playPause:     result.setInfo ("Play/Pause", "Starts or pauses playback", "Transport", 0);
                            result.addDefaultKeypress (juce::KeyPress::spaceKey, 0); result.setActive (hasDocument); break;
        case stopPlayback:  result.setInfo ("Stop", "Stops and goes back to the start", "Transport", 0);
                            result.addDefaultKeypress (juce::KeyPress::backspaceKey, 0); result.setActive (hasDocument); break;
        default: break;
    }
}

bool StandaloneMenuModel::perform (const InvocationInfo& info)
{
    auto* document = panel.getCurrentDocument();
    juce::Component::SafePointer<FileManagementPanel> safePanel (&panel);

    switch (info.commandID)
    {
        case openFile:
            panel.showOpenDialog();
            return true;

        case saveProject:
        case saveProjectAs:
            if (document != nullptr && panel.owns (document))
                panel.saveDocument (*document, info.commandID == saveProjectAs);
            return true;

        case closeDocument:
            // Posted: the close deletes the document whose command is running.
            juce::MessageManager::callAsync ([safePanel, document]
            {
                if (safePanel != nullptr && safePanel->owns (document))
                    safePanel->closeDocument (document, true);
            });
            return true;

        case quit:
            juce::MessageManager::callAsync ([safePanel]
            {
                if (safePanel != nullptr && safePanel->quitRequested != nullptr)
                    safePanel->quitRequested();
            });
            return true;

        case playPause:
            if (document != nullptr)
                DocumentAudioSource::togglePlayback (*document);
            return true;

        case stopPlayback:
            if (document != nullptr)
                DocumentAudioSource::stopPlayback (*document);
            return true;

        default:
            return false;
    }
}
