#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

// The plug-in runs inside this process: its settings go to a temporary HOME, and its
// shared-objects events to a log file there, before the bundle is loaded for the first time.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    setenv ("PELINOR_SHARED_OBJECTS_LOG", home.getFile().getChildFile ("shared-objects.log").getFullPathName().toRawUTF8(), 1);

    // The bundle's library stays loaded to the end of the process. The framework's hosting unloads
    // it at shutdown, and the leak checker's scan at exit then walks the main thread's dynamic TLS
    // entry of the unloaded library and crashes on it.
    void* pinned = nullptr;
    for (const auto& library : juce::File (PELINOR_VST3_BUNDLE).getChildFile ("Contents")
                                   .findChildFiles (juce::File::findFiles, true, "*.so"))
        pinned = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NODELETE);
    if (pinned == nullptr)
        if (const auto* reason = dlerror())
            std::fprintf (stderr, "the bundle's library could not be loaded: %s\n", reason);

    // The framework's window code reads the window manager's atoms without creating them; a bare X
    // server (Xvfb) has none. Made here and held by a connection of our own for the run: the
    // server forgets its atoms when its last client leaves.
    XInitThreads();
    Display* atomKeeper = XOpenDisplay (nullptr);
    if (atomKeeper != nullptr)
        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (atomKeeper, name, False);

    const auto result = [] {
        const juce::ScopedJuceInitialiser_GUI juce;
        return RUN_ALL_TESTS();
    }();

    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);

    home.getFile().deleteRecursively();
    return result;
}
