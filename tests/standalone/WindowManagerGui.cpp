#include "WindowManagerGui.h"

#include "StandaloneFixtures.h"

WindowManagerGui::WindowManagerGui()
{
    if (! openbox.start (juce::StringArray { "openbox", "--sm-disable" }, 0))
        return;

    // Running once the root window names the manager's check window.
    running = dispatchUntil ([] { return run ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id"); }, 200);
}

WindowManagerGui::~WindowManagerGui()
{
    openbox.kill();
}

juce::String WindowManagerGui::run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut) )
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
