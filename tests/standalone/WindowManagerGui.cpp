#include "WindowManagerGui.h"

#include "StandaloneFixtures.h"

#include <cstdlib>

namespace
{
    /** One display with its window manager per test process, ended with the process: the
        framework keeps the display it opened for the whole run. */
    struct Session
    {
        Session()
        {
            // A display of its own: tests that run at the same time each have their window manager.
            if (! display.start (juce::StringArray { "Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp" },
                                 juce::ChildProcess::wantStdOut))
                return;

            juce::String number;
            for (char c = 0; display.readProcessOutput (&c, 1) == 1 && c != '\n';)
                number << c;

            if (number.trim().isEmpty())
                return;

            setenv ("DISPLAY", (":" + number.trim()).toRawUTF8(), 1);

            if (! openbox.start (juce::StringArray { "openbox", "--sm-disable" }, 0))
                return;

            // Running once the root window names the manager's check window. A loaded machine
            // (the sanitizer builds run the suite in parallel) can take many seconds to start it.
            const auto deadline = juce::Time::getMillisecondCounter() + 60000;
            while (! running && openbox.isRunning() && juce::Time::getMillisecondCounter() < deadline)
            {
                running = WindowManagerGui::run ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id");
                if (! running)
                    juce::Thread::sleep (50);
            }
        }

        ~Session()
        {
            openbox.kill();
            display.kill();
        }

        juce::ChildProcess display, openbox;
        bool running = false;
    };

    Session& session()
    {
        static Session shared;
        return shared;
    }
}

WindowManagerGui::WindowManagerGui() : running (session().running) {}

juce::String WindowManagerGui::run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    const auto output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (10000) && process.getExitCode() == 0 ? output : juce::String();
}

juce::String WindowManagerGui::windowId (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? juce::String ((juce::uint64) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())) : juce::String();
}

juce::Image WindowManagerGui::screenshot()
{
    juce::TemporaryFile png (".png");
    run ({ "import", "-window", "root", png.getFile().getFullPathName() });
    return juce::ImageFileFormat::loadFrom (png.getFile());
}
