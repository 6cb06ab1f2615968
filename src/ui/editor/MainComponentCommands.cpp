// The editor as command target and menu model: what each command does, its live name, tick and
// enabled state, the menus and the plug-ins' burger popup.

#include "MainComponent.h"

#include "ControlBar.h"
#include "EditorCommands.h"
#include "SidePanelServices.h"
#include "session/DocumentPanelServices.h"
#include "ui/sidepanels/SideBar.h"
#include "ui/trackpanel/TrackPanel.h"

namespace
{
juce::String stepName (const DocumentModel& model, const EditRecord& record)
{
    return model.editKindName (record.kind, record.temporary);
}

// False when there is no track panel, so callers that go on to use the panel need their own null
// check. A press in progress holds off undo, redo, select all and mode changes.
bool mouseDownOnTrackPanel (const MainComponent& editor)
{
    return editor.getTrackPanel() != nullptr && editor.getTrackPanel()->isPressActive();
}

/** Runs later on the message thread, and not at all once the editor is gone. */
void postForEditor (MainComponent& editor, std::function<void (MainComponent&)> work)
{
    // The lambda holds the SafePointer by value. It turns null when the component is deleted,
    // whereas a captured reference would dangle by the time the message runs.
    juce::Component::SafePointer<MainComponent> safe (&editor);
    juce::MessageManager::callAsync ([safe, work = std::move (work)]
    {
        if (safe != nullptr)
            work (*safe);
    });
}
}

// Binds to the given manager, or to one of the editor's own when null is passed. The unbinding
// must come first: it needs the former manager's key mappings, and a former own manager is
// destroyed as soon as a new one is assigned below.
void MainComponent::bindCommands (juce::ApplicationCommandManager* managerToUse)
{
    unbindCommands();

    if (managerToUse == nullptr)
    {
        ownCommandManager = std::make_unique<juce::ApplicationCommandManager>();
        managerToUse = ownCommandManager.get();
    }

    commandManager = managerToUse;
    commandManager->registerAllCommandsForTarget (this);

    if (auto* sideBarTarget = dynamic_cast<juce::ApplicationCommandTarget*> (sideBar.get()))
        commandManager->registerAllCommandsForTarget (sideBarTarget);

    // The standalone window hears the keys itself and points the manager at the shown document.
    if (! session.isStandalone())
    {
        commandManager->setFirstCommandTarget (this);
        addKeyListener (commandManager->getKeyMappings());
    }
}

// Does nothing when no manager is bound, so repeated calls are fine. It only lets go of the
// manager: an own one stays allocated until it is replaced or the editor goes.
void MainComponent::unbindCommands()
{
    if (commandManager == nullptr)
        return;

    if (! session.isStandalone())
    {
        removeKeyListener (commandManager->getKeyMappings());

        // A shared manager may have been pointed at another target since, and that one must keep
        // its place.
        if (commandManager->getFirstCommandTarget (0) == this)
            commandManager->setFirstCommandTarget (nullptr);
    }

    commandManager = nullptr;
}

void MainComponent::commandStatusChanged()
{
    // Counted even while no manager is bound.
    commandStatusChanges.fetch_add (1);

    // Both only post their refresh.
    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
    menuItemsChanged();
}

//==============================================================================
juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    // The side bar answers for the View toggles once it is a command target.
    return dynamic_cast<juce::ApplicationCommandTarget*> (sideBar.get());
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray (EditorCommands::commandsFor (session.getRunMode()));
}

// The fixed description is filled in first, then the live state goes on top: the step name is
// appended to the short name, and ticks and the active flag follow the editor. An id that describe
// refuses gets no live state.
void MainComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (! EditorCommands::describe (commandID, result))
        return;

    const auto& history = session.model.getHistory();
    // Index of the step that undo would take back, or -1 when there is none. With three records,
    // index 2 allows only undo, index -1 only redo, and index 0 both.
    const auto index = session.model.getHistoryIndex();

    switch (commandID)
    {
        case EditorCommands::undo:
            result.shortName += stepName (session.model, session.model.currentEditRecord());
            // A pitch drawing in progress has steps of its own before the document's.
            result.setActive ((! history.empty() && index >= 0) || (trackPanel != nullptr && trackPanel->hasDrawingStepToUndo()));
            break;

        case EditorCommands::redo:
            result.shortName += stepName (session.model, session.model.nextEditRecord());
            // The cast keeps the comparison signed. Against an unsigned size, -1 would turn into a
            // huge number and redo would be off after everything had been undone.
            result.setActive (index < (int32_t) history.size() - 1 || (trackPanel != nullptr && trackPanel->hasDrawingStepToRedo()));
            break;

        case EditorCommands::noteView:
        case EditorCommands::pitchTrackView:
            // One comparison serves both commands: with the pitch track hidden, noteView compares
            // false with false and is ticked, while pitchTrackView is not.
            if (trackPanel != nullptr)
                result.setTicked (trackPanel->showsPitchTrack() == (commandID == EditorCommands::pitchTrackView));
            break;

        default:
            if (const auto mode = EditorCommands::editModeOf (commandID); mode >= 0 && trackPanel != nullptr)
                result.setTicked (trackPanel->getEditMode() == mode);
            break;
    }

    // Has to stay after the switch, because undo and redo set their active flag there and would
    // switch themselves on again under a modal panel.
    if (modalPanelShown)
        result.setActive (false);
}

bool MainComponent::perform (const InvocationInfo& info)
{
    // A copy of the id, which the posted close or quit captures; info itself does not last until
    // then.
    const auto id = info.commandID;

    switch (id)
    {
        case EditorCommands::aboutPelinor: showAboutPanel(); break;
        case EditorCommands::settings:     showSettingsPanel(); break;

        case EditorCommands::open:
            if (fileManagementPanel != nullptr)
                fileManagementPanel->showOpenDialog();
            break;

        case EditorCommands::close:
        case EditorCommands::quit:
            // These two run at once and in every run mode; outside the standalone program the
            // command does nothing more.
            resetTransientState();
            closeUndoRedoHistory();

            // Posted: the close deletes this editor, which is still inside its key or menu handling.
            if (session.isStandalone())
                postForEditor (*this, [id] (MainComponent& editor)
                {
                    // Looked up again when the message runs, since the panel may have gone or
                    // dropped this document in the meantime.
                    auto* panel = editor.fileManagementPanel;

                    if (panel == nullptr || ! panel->holdsDocument (&editor))
                        return;

                    if (id == EditorCommands::close)
                        panel->closeDocumentOf (editor);
                    else
                        panel->requestQuit();
                });
            break;

        case EditorCommands::save:
        case EditorCommands::saveAs:
            // The document panel also files the saved project among the recent ones.
            if (fileManagementPanel != nullptr && fileManagementPanel->holdsDocument (this))
                fileManagementPanel->saveDocumentOf (*this, id == EditorCommands::saveAs);
            else if (id == EditorCommands::save)
                saveProject();
            else
                showSaveProjectDialog();
            break;

        case EditorCommands::audioExport: showExportDialog(); break;
        case EditorCommands::midiExport:  exportMidi(); break;
        case EditorCommands::undo:        undoOneStep(); break;
        case EditorCommands::redo:        redoOneStep(); break;

        case EditorCommands::selectAllNotes:
            if (trackPanel == nullptr || mouseDownOnTrackPanel (*this) || session.isTransferRecording())
                break;

            if (const auto mode = trackPanel->getEditMode();
                mode == TrackPanel::pitchAmplitudeMode || mode == TrackPanel::timingMode)
            {
                // The index into the inactive flags is also the value put into the selection.
                // Flags of false, true, false add items 0 and 2. Whatever was selected before
                // stays selected.
                for (int item = 0; item < (int) trackPanel->getItemInactive().size(); ++item)
                    if (! trackPanel->getItemInactive()[(size_t) item])
                        trackPanel->getLassoSelection().addToSelection (item);
                trackPanel->repaint();
            }
            break;

        case EditorCommands::deleteNotes:
            resetTransientState();
            closeUndoRedoHistory();
            if (trackPanel != nullptr)
                trackPanel->deleteSelectedNotes();
            // Comes after the deletion so that the other instances refresh from the changed notes.
            refreshOtherInstances();
            break;

        case EditorCommands::noteView:
        case EditorCommands::pitchTrackView:
            if (trackPanel != nullptr)
            {
                // The view style call sets two things at once, so the present colour setting is
                // handed back unchanged.
                trackPanel->setViewStyle (id == EditorCommands::pitchTrackView, trackPanel->coloursRelativeToNote());
                commandStatusChanged();
            }
            break;

        case EditorCommands::keyboardShortcuts: showShortcutsPanel(); break;
        case EditorCommands::downloadManual:    openOnlineManual(); break;

        default:
            if (const auto mode = EditorCommands::editModeOf (id); mode >= 0 && trackPanel != nullptr
                                                                   && ! mouseDownOnTrackPanel (*this))
            {
                // Notes +/- is temporary while N is held and it was entered from Pitch/Amplitude.
                const bool temporary = mode == TrackPanel::notesPlusMinusMode && keyState.isKeyDown ('N')
                                       && trackPanel->getEditMode() == TrackPanel::pitchAmplitudeMode;
                // The temporary flag has to be worked out before this call, as it depends on the
                // mode being left. Holding N in Pitch/Amplitude gives true; choosing the mode from
                // a menu without N, or coming from the timing mode, gives false.
                trackPanel->setEditMode (mode, temporary);
                commandStatusChanged();
            }
            break;
    }

    // Unknown identifiers are swallowed as well.
    return true;
}

// The command can be enabled and still do nothing here, because getCommandInfo does not look at
// the mouse press.
void MainComponent::undoOneStep()
{
    if (mouseDownOnTrackPanel (*this))
        return;

    undo (1);
    refreshUndoRedoHistory();
}

void MainComponent::redoOneStep()
{
    if (mouseDownOnTrackPanel (*this))
        return;

    redo (1);
    refreshUndoRedoHistory();
}

//==============================================================================
juce::StringArray MainComponent::getMenuBarNames()
{
    return EditorCommands::menuBarNames();
}

// Built afresh on each call, so the recent files and the registered commands are those of the
// moment. Without a bound manager the menu is empty.
juce::PopupMenu MainComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (commandManager == nullptr)
        return menu;

    for (const auto entry : EditorCommands::menuLayout (topLevelMenuIndex, session.getRunMode()))
    {
        if (entry == EditorCommands::separator)
        {
            menu.addSeparator();
        }
        else if (entry == EditorCommands::openRecent)
        {
            juce::PopupMenu recent;

            if (fileManagementPanel != nullptr)
            {
                const auto files = fileManagementPanel->recentDocumentFiles();

                // A missing file is skipped but keeps its number, so that menuItemSelected can
                // index the same list. If the second of three files is gone, the ids are base + 0
                // and base + 2.
                for (int i = 0; i < files.size(); ++i)
                    if (const auto& file = files.getReference (i); file.existsAsFile())
                        recent.addItem (EditorCommands::recentFileBaseId + i, file.getFileName());
            }

            // This submenu is not a command, so the modal rule in getCommandInfo does not reach it
            // and is applied here.
            menu.addSubMenu ("Open Recent", recent, ! modalPanelShown);
        }
        else if (commandManager->getCommandForID (entry) != nullptr)
        {
            // A View toggle appears once the side bar registers it.
            menu.addCommandItem (commandManager, entry);
        }
    }

    return menu;
}

// Handles only the recent files; command items are run by the manager.
void MainComponent::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (topLevelMenuIndex != EditorCommands::fileMenu || menuItemID < EditorCommands::recentFileBaseId
        || ! session.isStandalone() || fileManagementPanel == nullptr)
        return;

    const auto index = menuItemID - EditorCommands::recentFileBaseId;

    // The list is fetched again and may have become shorter since the menu was built, hence the
    // bound check.
    if (const auto files = fileManagementPanel->recentDocumentFiles(); index < files.size())
        fileManagementPanel->openDocument (files.getReference (index).getFullPathName());
}

//==============================================================================
juce::PopupMenu MainComponent::buildBurgerMenu()
{
    juce::PopupMenu burger;
    const auto names = getMenuBarNames();

    for (int index = 0; index < names.size(); ++index)
    {
        auto menu = getMenuForIndex (index, names[index]);
        const auto& name = names[index];

        if (name == "File" || name == "Edit" || name == "Help")
        {
            if (name == "Help")
                burger.addSeparator();

            // Each item is copied whole, so a command item still runs through its manager and Open
            // Recent stays a submenu.
            for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
                burger.addItem (items.getItem());

            // JUCE adds no separator straight after another, so this one and the one before Help
            // never double up.
            burger.addSeparator();
        }
        else
        {
            burger.addSubMenu (name, menu);
        }
    }

    return burger;
}

void MainComponent::showBurgerMenu (ControlBar& bar)
{
    juce::Component::SafePointer<MainComponent> safe (this);
    auto burger = buildBurgerMenu();

    // The editor's popup look; the popup holds it weakly, so an editor that goes first is safe.
    if (trackPanel != nullptr)
        burger.setLookAndFeel (&trackPanel->getPopupMenuLookAndFeel());

    burger.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&bar),
                                     [safe] (int result)
                                     {
                                         if (safe != nullptr)
                                             safe->burgerMenuResult (result);
                                     });
}

// Also runs when the menu is dismissed without a choice. The result is then 0, which resets the
// button and goes no further. The popup has no top-level index to report, so recent files are
// passed on as coming from the File menu.
void MainComponent::burgerMenuResult (int result)
{
    // The burger button shows the menu as open; it goes off with the menu.
    if (controlBar != nullptr)
        controlBar->burgerButton.setToggleState (false, juce::dontSendNotification);

    // Command items have run their command through the manager already.
    if (result >= EditorCommands::recentFileBaseId)
        menuItemSelected (result, EditorCommands::fileMenu);
}

void MainComponent::openOnlineManual()
{
    const juce::URL page (manualAddress());

    // When set, this callback takes the place of the system browser.
    if (openWebPage != nullptr)
        openWebPage (page);
    else
        page.launchInDefaultBrowser();
}
