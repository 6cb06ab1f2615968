// The main window under a real window manager: its size limits reach the manager, its control
// bar lays out at every size the manager allows, and full screen, size and position survive a
// restart.

#include "StandaloneFixtures.h"
#include "WindowManagerGui.h"

#include "support/TestPictures.h"

#include "persistence/GlobalPropertiesFile.h"
#include "standalone/FakeAudioIODeviceType.h"
#include "standalone/FileManagementPanel.h"
#include "standalone/MainWindow.h"
#include "ui/editor/ControlBar.h"
#include "ui/editor/MainComponent.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using MainWindow = CorvaneApplication::MainWindow;

    class StandaloneWindowManagerGui : public ::testing::Test
    {
    protected:
        std::unique_ptr<MainWindow> start()
        {
            auto window = std::make_unique<MainWindow> (
                "Pelinor", look, std::make_unique<FakeAudioIODeviceType> (juce::Array<double> { 44100.0 }, nullptr));
            window->quitProgram = [] {};
            EXPECT_TRUE (dispatchUntil ([&] { return window->isShowing() && WindowManagerGui::run ({ "xprop", "-id", WindowManagerGui::windowId (*window), "WM_STATE" }).contains ("Normal"); }, 200));
            return window;
        }

        /** Asks the window manager, as a user's drag of the border would, and waits until the window has its
            answer: the size given, else any change. The manager may answer in more than one step. */
        static void askManager (MainWindow& window, const juce::StringArray& xdotool, juce::Point<int> expectedSize = {})
        {
            const auto before = window.getBounds();
            auto command = juce::StringArray { "xdotool" };
            command.addArray (xdotool);
            WindowManagerGui::run (command);
            if (expectedSize.isOrigin())
            {
                dispatchUntil ([&] { return window.getBounds() != before; }, 200);
            }
            else
            {
                // On a heavily loaded machine a resize request was seen to go unanswered (the window
                // kept its earlier size for the whole wait); a user would drag again, so the request
                // is repeated while the deadline lasts.
                const auto hasSize = [&] { return window.getWidth() == expectedSize.x && window.getHeight() == expectedSize.y; };
                for (int attempt = 0; attempt < 4 && ! dispatchUntil (hasSize, 150); ++attempt)
                    WindowManagerGui::run (command);
            }
            dispatchUntil ([] { return false; }, 4);
        }

        /** A real click of the mouse through the X server, at the centre of the component. */
        static void clickOn (juce::Component& target)
        {
            const auto centre = target.getScreenBounds().getCentre();
            WindowManagerGui::run ({ "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" });
        }

        /** Where the right-hand group of the bar (volume, side bar) overlaps a control of the
            left-hand groups or a control leaves the bar; the groups' own pieces touch by design. */
        static juce::StringArray overlaps (ControlBar& bar)
        {
            juce::StringArray found;
            const juce::Component* right[] { &bar.volumeSlider, &bar.sideBarButton };

            for (auto* child : bar.getChildren())
            {
                if (! child->isVisible() || child->getBounds().isEmpty())
                    continue;

                if (! bar.getLocalBounds().contains (child->getBounds()))
                    found.add ("outside the bar: " + child->getBounds().toString());

                if (std::find (std::begin (right), std::end (right), child) != std::end (right))
                    continue;

                for (auto* r : right)
                    if (r->isVisible() && r->getBounds().intersects (child->getBounds()))
                        found.add (r->getBounds().toString() + " covers " + child->getBounds().toString());
            }

            return found;
        }

        WindowManagerGui manager;   // first: the framework opens the display it made
        StandaloneEnvironment environment;
        WindowLookAndFeel look;
    };
}

TEST_F (StandaloneWindowManagerGui, TheMinimumSizeReachesTheWindowManagerAndTheBarFitsAtEverySize)
{
    ASSERT_TRUE (manager.isRunning()) << "openbox (scripts/deps)";
    auto window = start();
    const auto id = WindowManagerGui::windowId (*window);

    // Every move and resize rewrites the hints; the limits must survive them.
    askManager (*window, { "windowmove", id, "60", "50" });
    askManager (*window, { "windowsize", id, "1200", "700" }, { 1200, 700 });
    const auto hints = WindowManagerGui::run ({ "xprop", "-id", id, "WM_NORMAL_HINTS" });
    EXPECT_TRUE (hints.contains ("program specified minimum size: 900 by 400")) << hints;
    EXPECT_TRUE (hints.contains ("program specified maximum size: 20000 by 20000")) << hints;

    // Smaller than the limits through the manager: it stops at them.
    askManager (*window, { "windowsize", id, "500", "300" }, { 900, 400 });
    EXPECT_EQ (window->getWidth(), 900);
    EXPECT_EQ (window->getHeight(), 400);
    auto& bar = *window->getPanel().getCurrentDocument()->getControlBar();
    writeTestPicture (WindowManagerGui::screenshot(), juce::File (PELINOR_TEST_OUTPUT_DIR).getChildFile ("window-minimum-size.png"));
    EXPECT_EQ (overlaps (bar).joinIntoString ("; "), juce::String()) << "at the minimum size";

    for (const int width : { 901, 960, 1024, 1280, 1600, 1900 })
    {
        askManager (*window, { "windowsize", id, juce::String (width), "600" }, { width, 600 });
        ASSERT_EQ (window->getWidth(), width);
        EXPECT_EQ (bar.getWidth(), window->getPanel().getCurrentDocument()->getWidth());
        EXPECT_EQ (overlaps (bar).joinIntoString ("; "), juce::String()) << "at width " << width;
    }

    writeTestPicture (WindowManagerGui::screenshot(), juce::File (PELINOR_TEST_OUTPUT_DIR).getChildFile ("window-wide.png"));
}

TEST_F (StandaloneWindowManagerGui, FullScreenSizeAndPositionSurviveARestart)
{
    ASSERT_TRUE (manager.isRunning()) << "openbox (scripts/deps)";
    auto& settings = getGlobalPropertiesFile();
    juce::Rectangle<int> firstWindowed;

    {
        // First start: centred; the user maximises it with the title bar's button and quits.
        auto window = start();
        firstWindowed = window->getBounds();
        // A click that reached nothing on a heavily loaded machine (the window untouched after the
        // wait) is given again, as a user would click again; a click that began to act is not.
        const auto maximised = [&] { return window->isFullScreen() && window->getWidth() == 1920; };
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto beforeClick = window->getBounds();
            clickOn (*window->getMaximiseButton());
            if (dispatchUntil ([&] { return maximised() || window->getBounds() != beforeClick; }, 60))
                break;
        }
        ASSERT_TRUE (dispatchUntil (maximised, 100))
            << window->isFullScreen() << " " << window->getBounds().toString();
    }

    {
        auto window = start();
        EXPECT_TRUE (window->isFullScreen()) << settings.getValue ("Fullscreen");
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 1920, 1080));
        writeTestPicture (WindowManagerGui::screenshot(), juce::File (PELINOR_TEST_OUTPUT_DIR).getChildFile ("window-restored-full-screen.png"));

        // Back from full screen: where it was on the first start.
        clickOn (*window->getMaximiseButton());
        ASSERT_TRUE (dispatchUntil ([&] { return ! window->isFullScreen() && window->getWidth() != 1920; }, 100));
        EXPECT_EQ (window->getBounds(), firstWindowed);

        // Moved and resized through the manager, then quit.
        const auto id = WindowManagerGui::windowId (*window);
        askManager (*window, { "windowsize", id, "1100", "700" }, { 1100, 700 });
        askManager (*window, { "windowmove", id, "130", "90" });
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (130, 90, 1100, 700));
    }

    auto window = start();
    EXPECT_FALSE (window->isFullScreen());
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (130, 90, 1100, 700));
}
