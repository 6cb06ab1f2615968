#pragma once

#include "StandaloneMenuModel.h"
#include "session/DocumentPanelServices.h"
#include "session/EditorMessage.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

class FileTabButton;
class MainComponent;
class StandaloneProcessor;

/** The standalone main window's content: one editor per open document, one shown at a time, with
    a strip of tabs above them from two documents on. It opens files (menu, recent files, command
    line, drag and drop), keeps the recent-files list, closes documents through their save prompt
    and asks the program to quit when the last one is closed through its tab. Message thread. */
class FileManagementPanel : public juce::Component,
                            public juce::Button::Listener,
                            public juce::FileDragAndDropTarget,
                            public DocumentPanelServices
{
public:
    FileManagementPanel (StandaloneProcessor* processor, juce::ApplicationCommandManager* commandManager,
                         juce::MenuBarComponent* menuBar, juce::PropertySet* settings);
    ~FileManagementPanel() override;

    /** A new, empty and selected document, registered with the audio engine. */
    MainComponent* addDocumentTab();

    /** Opens the path when its extension is a document type; ignores anything else. */
    void openFile (const juce::String& path);

    /** Loads the path into the only, still empty document, else into a new tab; a failed load
        leaves no new tab behind. Answers whether it loaded. */
    bool openDocument (const juce::String& path) override;

    void showOpenDialog() override;
    void addToRecentFiles (const juce::String& path);
    void updateTabNames();

    /** Closes the document after its save prompt; true when the user cancelled (it stays). */
    bool closeDocument (MainComponent* document, bool quitWhenNoneLeft);

    /** Closes every document from the first on; false at the first cancelled prompt. */
    bool closeAllDocuments();

    /** Tells the window that holds the panel whether any document is modified; the Async form
        may be called on any thread and does it on the message thread. */
    void updateDocumentEdited() override;
    void updateDocumentEditedAsync() override   { editedStateUpdate.triggerAsyncUpdate(); }
    bool isAnyDocumentModified() const;

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Whether the document is one of this panel's. */
    bool owns (const MainComponent* document) const;

    // DocumentPanelServices, for the documents' editors
    juce::Array<juce::File> recentDocumentFiles() const override;
    bool holdsDocument (const juce::Component* documentEditor) const override;
    void closeDocumentOf (juce::Component& documentEditor) override;
    void saveDocumentOf (juce::Component& documentEditor, bool asAnother) override;
    void requestQuit() override;

    /** Whether a file was opened into the document or it was saved: a project or a main audio path. */
    static bool hasFile (const MainComponent& document);

    /** The project path when there is one, else the main audio path. */
    static juce::String shownPath (const MainComponent& document);

    /** Saves the document (Save As with asAnother or without a project path); the saved file
        becomes a recent file and names its tab. */
    bool saveDocument (MainComponent& document, bool asAnother);

    /** Stand-ins for the documents' message boxes and file choosers, given to every document
        now and later (tests); null: the editor's own. */
    void setMessageHandlers (std::function<int (const EditorMessage&, juce::String& chosenPath)> messages,
                             std::function<juce::File (const FileQuestion&)> fileQuestions);

    /** Whether the lower-cased extension of the path is one of the nine document types (or one
        of the eleven a drag accepts, with the MIDI types). */
    static bool isDocumentPath (const juce::String& path);
    static bool isDraggablePath (const juce::String& path);

    const std::vector<std::unique_ptr<MainComponent>>& getDocuments() const noexcept { return documents; }
    const std::vector<std::unique_ptr<FileTabButton>>& getTabs() const noexcept       { return tabs; }
    MainComponent* getCurrentDocument() const noexcept                               { return currentDocument; }
    juce::Point<int> getDragPosition() const noexcept                                 { return dragPosition; }
    bool isDropIndicatorOn() const noexcept                                           { return dropIndicatorOn; }
    juce::Viewport& getTabViewport() noexcept                                         { return tabViewport; }

    /** Asks the program to quit (the application's quit request); tests count it. */
    std::function<void()> quitRequested;

    /** Whether the document still runs work that must end before it is deleted; null: none. */
    std::function<bool (MainComponent& document)> backgroundBusy;

    /** How long a close waits for that work, in steps of waitStepMs. */
    int maxWaitSteps = 2500;
    static constexpr int waitStepMs = 2;

    static constexpr const char* recentFilesKey = "RecentFiles";
    static constexpr int maxRecentFiles = 25;
    static constexpr int tabWidth = 140;
    static constexpr int tabHeight = 24;
    static constexpr int tabRadioGroup = 5001;
    static constexpr int initialWidth = 1000;
    static constexpr int initialHeight = 600;
    static constexpr const char* openDialogPatterns = "*.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3;*.vpf";

    /** The window lets go of its menu bar, command manager and engine before they go. */
    void forgetWindowParts() noexcept
    {
        menuModel.setApplicationCommandManagerToWatch (nullptr);

        processor = nullptr;
        commandManager = nullptr;
        menuBar = nullptr;
    }

    StandaloneProcessor* processor;
    juce::ApplicationCommandManager* commandManager;
    juce::MenuBarComponent* menuBar;
    juce::PropertySet* const settings;
    juce::RecentlyOpenedFilesList recentFiles;

private:
    void layOutDocuments();
    void selectDocument (MainComponent* document);
    void removeDocument (MainComponent* document);
    bool staysOpen (MainComponent& document);
    void noteSaved (const MainComponent& document);
    FileTabButton* tabOf (const MainComponent* document) const;
    MainComponent* documentOf (const juce::Component* documentEditor) const;

    juce::Viewport tabViewport;
    juce::Component tabStrip;
    std::vector<std::unique_ptr<FileTabButton>> tabs;
    std::vector<std::unique_ptr<MainComponent>> documents;
    std::function<int (const EditorMessage&, juce::String& chosenPath)> messageHandler;
    std::function<juce::File (const FileQuestion&)> fileQuestionHandler;
    juce::TooltipWindow toolTip { this };
    MainComponent* currentDocument = nullptr;
    juce::Point<int> dragPosition { -1, -1 };
    bool dropIndicatorOn = false;
    StandaloneMenuModel menuModel { *this };

    struct EditedStateUpdate : juce::AsyncUpdater
    {
        explicit EditedStateUpdate (FileManagementPanel& p) : panel (p) {}
        ~EditedStateUpdate() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { panel.updateDocumentEdited(); }
        FileManagementPanel& panel;
    };
    EditedStateUpdate editedStateUpdate { *this };

    JUCE_DECLARE_NON_COPYABLE (FileManagementPanel)
};
