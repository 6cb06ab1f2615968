/*
 * Writes a window's minimum and maximum size into its X11 size hints, over a display connection
 * opened with the object and closed with it. A missing connection, a null handle or a failed
 * allocation ends the call with false before anything is written.
 */
#include "NativeSizeLimits.h"

#if defined (__linux__)
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>

// A connection of our own: hints are properties of the window on the server, whoever writes them.
struct NativeSizeLimits::Connection
{
    Display* display = XOpenDisplay (nullptr);
    ~Connection() { if (display != nullptr) XCloseDisplay (display); }
};

NativeSizeLimits::NativeSizeLimits() : connection (std::make_unique<Connection>()) {}
NativeSizeLimits::~NativeSizeLimits() = default;

bool NativeSizeLimits::publish (void* nativeHandle, int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight)
{
    auto* display = connection->display;

    if (display == nullptr || nativeHandle == nullptr)
        return false;

    const auto window = static_cast<::Window> (reinterpret_cast<uintptr_t> (nativeHandle));
    XSizeHints* hints = XAllocSizeHints();

    if (hints == nullptr)
        return false;

    long supplied = 0;
    // The present hints are read first because setting them replaces the whole property, and the
    // position and size hints would be lost.
    XGetWMNormalHints (display, window, hints, &supplied);
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = minimumWidth;
    hints->min_height = minimumHeight;
    hints->max_width = maximumWidth;
    hints->max_height = maximumHeight;
    XSetWMNormalHints (display, window, hints);
    XFree (hints);
    // Without the flush the request could wait in Xlib's output buffer.
    XFlush (display);
    return true;
}
#else
struct NativeSizeLimits::Connection {};
NativeSizeLimits::NativeSizeLimits() = default;
NativeSizeLimits::~NativeSizeLimits() = default;
bool NativeSizeLimits::publish (void*, int, int, int, int) { return false; }
#endif
