/*
 * Builds the program's window around one FileManagementPanel, remembers its place and size in the
 * settings and hands the size limits to the native window. The constructor restores the saved
 * rectangle before showing the window and goes full screen only afterwards. Later moves and
 * resizes publish the limits and save the state, which the constructed flag holds back during
 * setup and teardown. The close button lets the panel close its documents first and quits only
 * when none stayed open.
 */
#include "MainWindow.h"

#include "FileManagementPanel.h"
#include "WindowGeometry.h"
#include "persistence/GlobalPropertiesFile.h"
#include "ui/editor/UpdateChecker.h"
#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"

namespace
{
    const juce::Rectangle<int> menuBarBounds { 4, 4, 230, 20 };
    constexpr int minimumWidth = 900, minimumHeight = 400, maximumSize = 20000;
    constexpr int iconSize = 256;
}

CorvaneApplication::MainWindow::MainWindow (const juce::String& windowTitle, WindowLookAndFeel& look,
                                            std::unique_ptr<juce::AudioIODeviceType> extraDeviceType)
    : juce::DocumentWindow (windowTitle, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons, true),
      lookAndFeel (&look),
      settings (&getGlobalPropertiesFile()),
      processor (settings, std::move (extraDeviceType)),
      title (windowTitle)
{
    // The look keeps a plain pointer to the window, which the destructor takes back.
    lookAndFeel->documentWindow = this;
    quitProgram = [] { juce::JUCEApplication::quit(); };

    setLookAndFeel (lookAndFeel);
    setUsingNativeTitleBar (false);

    menuBar.setLookAndFeel (lookAndFeel);
    // The qualified call puts the bar on the window itself, next to the content component; the
    // window class has its own version that warns against doing so.
    Component::addAndMakeVisible (menuBar);
    menuBar.setBounds (menuBarBounds);

    BrightnessManager::registerComponent (this);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
    setWantsKeyboardFocus (false);

    fileManagementPanel = new FileManagementPanel (&processor, &commandManager, &menuBar, settings);
    fileManagementPanel->quitRequested = []
    {
        // Posted: the request comes from inside a close that is still unwinding.
        juce::MessageManager::callAsync ([] { if (auto* app = juce::JUCEApplication::getInstance()) app->systemRequestedQuit(); });
    };
    // From here the window owns the panel and takes its size from it, 1000 by 600 to begin with.
    // The plain pointer is kept only for calls.
    setContentOwned (fileManagementPanel, true);
    addKeyListener (commandManager.getKeyMappings());

    // Until the settings dialog shows it, a missing device is told on the console.
    if (const auto status = processor.deviceStatus(); status.isNotEmpty())
        juce::Logger::writeToLog (status);

    setResizable (true, false);
    // Comes before setVisible, so that the window appears in its saved place instead of jumping
    // there.
    restoreWindowState();
    setProgramIcon();
    setVisible (true);
    publishSizeLimits();

    if (fullScreenWhenShown)
        setFullScreen (true);

    // Set only now because the steps above also run resized() and moved(). A save from them, for
    // instance when the window takes the panel's size, would overwrite the stored rectangle before
    // it was read.
    constructed = true;

    if (auto* checker = UpdateChecker::getInstance())
        checker->startAutomaticCheck();
}

CorvaneApplication::MainWindow::~MainWindow()
{
    // Moves and resizes during teardown must no longer reach the settings.
    constructed = false;
    removeKeyListener (commandManager.getKeyMappings());
    BrightnessManager::unregisterComponent (this);

    // The panel outlives the menu bar, the command manager and the engine; it lets go of them now.
    menuBar.setModel (nullptr);
    commandManager.setFirstCommandTarget (nullptr);
    // The base class deletes the panel after this window's own members are gone, so its destructor
    // must find null pointers instead of them.
    fileManagementPanel->forgetWindowParts();

    menuBar.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    // Another window may have entered itself in the meantime; its pointer is left alone.
    if (lookAndFeel->documentWindow == this)
        lookAndFeel->documentWindow = nullptr;
}

void CorvaneApplication::MainWindow::closeButtonPressed()
{
    // One document that stays open keeps the window and the program running.
    if (! fileManagementPanel->closeAllDocuments())
        return;

    if (quitProgram != nullptr)
        quitProgram();
}

void CorvaneApplication::MainWindow::resized()
{
    juce::DocumentWindow::resized();
    publishSizeLimits();
    saveWindowState();
}

void CorvaneApplication::MainWindow::moved()
{
    juce::DocumentWindow::moved();
    publishSizeLimits();
    saveWindowState();
}

void CorvaneApplication::MainWindow::publishSizeLimits()
{
    // The limits belong to a native window, so without a peer there is nothing to publish them to.
    auto* peer = isOnDesktop() ? getPeer() : nullptr;
    auto* limits = getConstrainer();

    if (peer == nullptr || limits == nullptr)
        return;

    // The limits are kept in logical pixels and the native window counts physical ones: at a scale
    // of 1.5 the minimum of 900 by 400 becomes 1350 by 600.
    const auto scale = peer->getPlatformScaleFactor();
    const auto physical = [scale] (int size) { return juce::roundToInt (size * scale); };
    nativeSizeLimits.publish (peer->getNativeHandle(), physical (limits->getMinimumWidth()), physical (limits->getMinimumHeight()),
                              physical (limits->getMaximumWidth()), physical (limits->getMaximumHeight()));
}

// The native window is asked first; the framework's own state answers only when there is no peer.
bool CorvaneApplication::MainWindow::isWindowFullScreen() const
{
    if (auto* peer = getPeer())
        return peer->isFullScreen();

    return isFullScreen();
}

void CorvaneApplication::MainWindow::saveWindowState()
{
    if (! constructed || settings == nullptr)
        return;

    const bool fullScreen = isWindowFullScreen();
    const auto windowed = windowedBounds();

    // While full screen the rectangle it returns to is kept, so that a window that was full
    // screen from the first start on still has one.
    if (! windowed.isEmpty())
    {
        settings->setValue (xKey, windowed.getX());
        settings->setValue (yKey, windowed.getY());
        settings->setValue (widthKey, windowed.getWidth());
        settings->setValue (heightKey, windowed.getHeight());
    }

    // Stored even when no rectangle could be read, so the flag follows the window while the older
    // rectangle remains.
    settings->setValue (fullscreenKey, fullScreen);
}

juce::Rectangle<int> CorvaneApplication::MainWindow::windowedBounds()
{
    if (! isWindowFullScreen())
        return getBounds();

    // The framework keeps the rectangle to return to; its state text is the one way to read it.
    const auto state = getWindowStateAsString().fromFirstOccurrenceOf ("fs ", false, false).upToFirstOccurrenceOf (" frame", false, false);
    // From "fs 100 80 1000 600 frame ..." the text "100 80 1000 600" is left. Without the "fs "
    // mark the text is empty, and so is the rectangle, which saveWindowState then does not store.
    return juce::Rectangle<int>::fromString (state);
}

void CorvaneApplication::MainWindow::restoreWindowState()
{
    // No stored position means that no rectangle was saved yet: the window is centred at the size
    // it took from the panel.
    if (! settings->containsKey (xKey))
    {
        centreWithSize (getWidth(), getHeight());

        if (settings->getBoolValue (fullscreenKey, false))
            restoreFullScreen (getBounds());

        return;
    }

    juce::Rectangle<int> saved (settings->getIntValue (xKey), settings->getIntValue (yKey),
                                settings->getIntValue (widthKey), settings->getIntValue (heightKey));
    juce::Array<juce::Rectangle<int>> userAreas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    for (const auto& display : displays.displays)
        userAreas.add (display.userArea);

    // The displays may have changed since the last run, so the rectangle is checked against their
    // present areas. Without a primary display it is used as stored.
    if (const auto* main = displays.getPrimaryDisplay())
        saved = WindowGeometry::keepOnScreen (saved, userAreas, main->userArea);

    if (settings->getBoolValue (fullscreenKey, false))
    {
        restoreFullScreen (saved);
    }
    else
    {
        setFullScreen (false);
        setBoundsConstrained (saved);
    }
}

void CorvaneApplication::MainWindow::restoreFullScreen (juce::Rectangle<int> windowed)
{
    // Full screen only once shown: the window manager then knows the rectangle to return to,
    // and so does the framework.
    setBoundsConstrained (windowed);
    // Only noted here; the constructor acts on it after setVisible.
    fullScreenWhenShown = true;
}

void CorvaneApplication::MainWindow::setProgramIcon()
{
    auto* peer = getPeer();

    if (peer == nullptr)
        return;

    // A note head on a staff line: the program's mark, drawn rather than shipped.
    juce::Image icon (juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g (icon);
    const auto area = icon.getBounds().toFloat().reduced (iconSize * 0.08f);
    g.setColour (juce::Colour (Palette::grey2D));
    g.fillRoundedRectangle (area, iconSize * 0.18f);
    g.setColour (juce::Colour (Palette::iconRose));
    g.fillEllipse (area.getCentreX() - 60.0f, area.getCentreY() - 20.0f, 90.0f, 64.0f);
    // The stem ends 20 pixels below the centre, at 148 of 256, within the head that spans 108 to
    // 172, so the two shapes join without a gap.
    g.fillRect (area.getCentreX() + 22.0f, area.getY() + 30.0f, 10.0f, area.getCentreY() - area.getY() - 10.0f);
    peer->setIcon (icon);
}

void CorvaneApplication::MainWindow::setDocumentEdited (bool edited)
{
    // The panel reports after every change and every removed document, so the same answer often
    // comes twice; only a real change touches the title.
    if (edited == documentEdited)
        return;

    documentEdited = edited;
    // Built from the stored title and not from the current name, so the mark can never be added
    // twice.
    setName (edited ? title + editedMark : title);

    if (auto* peer = getPeer())
        peer->setDocumentEditedStatus (edited);
}
