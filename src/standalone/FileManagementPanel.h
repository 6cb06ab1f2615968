#pragma once

#include "DocumentClosePrompt.h"
#include "DocumentFiles.h"
#include "StandaloneMenuModel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <map>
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
                            public juce::FileDragAndDropTarget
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
    bool openDocument (const juce::String& path);

    void showOpenDialog();
    void addToRecentFiles (const juce::String& path);
    void updateTabNames();

    /** Closes the document after its save prompt; true when the user cancelled (it stays). */
    bool closeDocument (MainComponent* document, bool quitWhenNoneLeft);

    /** Closes every document from the first on; false at the first cancelled prompt. */
    bool closeAllDocuments();

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The files of a document of this panel, or null. */
    DocumentFiles* filesOf (const MainComponent* document);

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

    /** Shows a message to the user; tests collect them. */
    std::function<void (const juce::String& title, const juce::String& text)> showMessage;

    /** Saves and closes: the one save prompt of the program. */
    DocumentClosePrompt closePrompt;

    static constexpr const char* recentFilesKey = "RecentFiles";
    static constexpr int maxRecentFiles = 25;
    static constexpr int tabWidth = 140;
    static constexpr int tabHeight = 24;
    static constexpr int tabRadioGroup = 5001;
    static constexpr int initialWidth = 1000;
    static constexpr int initialHeight = 600;
    static constexpr const char* openDialogPatterns = "*.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3;*.vpf";

    /** The window lets go of its menu bar, command manager and engine before they go. */
    void forgetWindowParts() noexcept   { processor = nullptr; commandManager = nullptr; menuBar = nullptr; }

    StandaloneProcessor* processor;
    juce::ApplicationCommandManager* commandManager;
    juce::MenuBarComponent* menuBar;
    juce::PropertySet* const settings;
    juce::RecentlyOpenedFilesList recentFiles;

private:
    void selectDocument (MainComponent* document);
    void removeDocument (MainComponent* document);
    FileTabButton* tabOf (const MainComponent* document) const;

    juce::Viewport tabViewport;
    juce::Component tabStrip;
    std::vector<std::unique_ptr<FileTabButton>> tabs;
    std::vector<std::unique_ptr<MainComponent>> documents;
    std::map<const MainComponent*, DocumentFiles> files;
    juce::TooltipWindow toolTip { this };
    MainComponent* currentDocument = nullptr;
    juce::Point<int> dragPosition { -1, -1 };
    bool dropIndicatorOn = false;
    StandaloneMenuModel menuModel { *this };

    JUCE_DECLARE_NON_COPYABLE (FileManagementPanel)
};
