/*
 * Starts the standalone program, passes files to its window and takes the window down again. The
 * instance channel is asked first: a start whose role is handedOver quits without creating a
 * window, and a start that goes on builds one and opens its file. Paths from other starts arrive
 * on the channel's thread and are moved to the message thread before they touch the window. The
 * window may be null, so the methods that use it test for that.
 */
#include "CorvaneApplication.h"

#include "CommandLine.h"
#include "FakeAudioIODeviceType.h"
#include "FileManagementPanel.h"
#include "MainWindow.h"
#include "ui/lookandfeel/BrightnessManager.h"

CorvaneApplication::CorvaneApplication() = default;

CorvaneApplication::~CorvaneApplication()
{
    // Members are destroyed in reverse order, which would end the instance channel before the
    // window; the reset makes the window go first.
    mainWindow.reset();
}

void CorvaneApplication::initialise (const juce::String& commandLine)
{
    const auto path = CommandLine::documentPath (commandLine);
    const auto role = instanceChannel.start (path.isEmpty() ? juce::StringArray() : juce::StringArray (path),
                                             [] (const juce::StringArray& paths)
    {
        // The channel's thread: the paths are opened on the message thread, while the program runs.
        juce::MessageManager::callAsync ([paths]
        {
            // The application is looked up when the call runs, not captured, so a call that
            // arrives after its end does nothing.
            if (auto* app = dynamic_cast<CorvaneApplication*> (juce::JUCEApplication::getInstance()))
                app->openHandedOverPaths (paths);
        });
    });

    if (role == InstanceChannel::Role::handedOver)
    {
        // quit only asks the message loop to end, so the return is needed to keep the window from
        // being built.
        quit();
        return;
    }

    std::unique_ptr<juce::AudioIODeviceType> fakeDevice;

    if (juce::SystemStats::getEnvironmentVariable (fakeAudioVariable, {}).isNotEmpty())
        fakeDevice = std::make_unique<FakeAudioIODeviceType>();

    // Assigning alone would build the new window while the old one still exists.
    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow> (applicationName, lookAndFeel, std::move (fakeDevice));

    if (auto* brightness = BrightnessManager::getInstance())
        brightness->repaintAll();

    openCommandLineFile (commandLine);
}

void CorvaneApplication::shutdown()
{
    mainWindow.reset();
}

void CorvaneApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    openCommandLineFile (commandLine);
}

void CorvaneApplication::systemRequestedQuit()
{
    // With a window, quitting takes the same way as its close button.
    if (mainWindow != nullptr)
        mainWindow->closeButtonPressed();
    else
        quit();
}

void CorvaneApplication::openCommandLineFile (const juce::String& commandLine)
{
    if (const auto path = CommandLine::documentPath (commandLine); path.isNotEmpty() && mainWindow != nullptr)
        mainWindow->getPanel().openFile (path);
}

void CorvaneApplication::openHandedOverPaths (const juce::StringArray& paths)
{
    // Only paths arrive here, and each is opened as a file of a document type or not at all.
    if (mainWindow != nullptr)
        for (const auto& path : paths)
            mainWindow->getPanel().openFile (path);
}
