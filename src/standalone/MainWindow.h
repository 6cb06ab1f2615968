#pragma once

#include "CorvaneApplication.h"
#include "NativeSizeLimits.h"
#include "StandaloneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class FileManagementPanel;

/** The program's only top-level window: a title bar drawn by the program's look with the menu bar
    inside it, the audio engine, and the document tabs as its content. It keeps its position, size
    and full-screen state in the settings. Message thread. */
class CorvaneApplication::MainWindow : public juce::DocumentWindow
{
public:
    /** extraDeviceType is offered to the audio engine (the fake device of tests). */
    MainWindow (const juce::String& title, WindowLookAndFeel& look,
                std::unique_ptr<juce::AudioIODeviceType> extraDeviceType = nullptr);
    ~MainWindow() override;

    /** Closes every document through its save prompt; quits only when none was cancelled. */
    void closeButtonPressed() override;

    void resized() override;
    void moved() override;

    /** While constructed: the windowed rectangle (while full screen, the one it returns to) and
        the full-screen state. */
    void saveWindowState();

    /** The rectangle the window has when not full screen. */
    juce::Rectangle<int> windowedBounds();

    /** Whether any document is modified: the title gets a mark while one is (this system's
        window peers show no edited state of their own), and the native peer is told too. */
    void setDocumentEdited (bool edited);
    bool isDocumentEdited() const noexcept   { return documentEdited; }

    static constexpr const char* editedMark = " *";

    FileManagementPanel& getPanel() const noexcept   { return *fileManagementPanel; }

    /** Ends the program once every document is closed; the framework's quit by default. */
    std::function<void()> quitProgram;

    static constexpr const char* xKey = "WindowX";
    static constexpr const char* yKey = "WindowY";
    static constexpr const char* widthKey = "WindowWidth";
    static constexpr const char* heightKey = "WindowHeight";
    static constexpr const char* fullscreenKey = "Fullscreen";

    WindowLookAndFeel* const lookAndFeel;
    juce::PropertySet* const settings;
    StandaloneProcessor processor;
    FileManagementPanel* fileManagementPanel = nullptr;
    juce::ApplicationCommandManager commandManager;
    juce::MenuBarComponent menuBar;
    bool constructed = false;

private:
    const juce::String title;
    bool documentEdited = false;

    void restoreWindowState();
    void restoreFullScreen (juce::Rectangle<int> windowed);
    void publishSizeLimits();

    NativeSizeLimits nativeSizeLimits;
    bool fullScreenWhenShown = false;
    void setProgramIcon();
    bool isWindowFullScreen() const;
};
