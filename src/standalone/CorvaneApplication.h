#pragma once

#include "platform/InstanceChannel.h"
#include "plugin/SharedObjects.h"
#include "ui/lookandfeel/WindowLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The standalone program: it holds the process-wide shared objects for its whole life, runs as a
    single instance per user, owns the main window and opens the file its command line names. */
class CorvaneApplication : public juce::JUCEApplication
{
public:
    class MainWindow;

    CorvaneApplication();
    ~CorvaneApplication() override;

    const juce::String getApplicationName() override      { return applicationName; }
    const juce::String getApplicationVersion() override   { return applicationVersion; }

    /** The framework's own hand-over is empty on this system: the instance channel decides. */
    bool moreThanOneInstanceAllowed() override            { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** Opens the file the parameters name in the main window (a document type only). */
    void openCommandLineFile (const juce::String& commandLine);

    MainWindow* getMainWindow() const noexcept   { return mainWindow.get(); }

    static constexpr const char* applicationName = "Pelinor";
    static constexpr const char* applicationVersion = "1.0.16";

    /** Set (to anything) in the environment, the program plays through the fake output device. */
    static constexpr const char* fakeAudioVariable = "PELINOR_FAKE_AUDIO";

private:
    void openHandedOverPaths (const juce::StringArray& paths);

    SharedObjects::Holder sharedObjects;
    WindowLookAndFeel lookAndFeel;
    std::unique_ptr<MainWindow> mainWindow;
    InstanceChannel instanceChannel;
};
