#pragma once

#include <memory>

/** Tells the window manager the size limits of a native top-level window.

    The framework writes the window's size hints on every move and resize with its position and
    size only, which drops the limits it published before; a window manager then lets the user
    make the window smaller than its own resize corner allows. This writes the limits back,
    keeping the other hints. Linux (X11) only; elsewhere it does nothing. */
class NativeSizeLimits
{
public:
    NativeSizeLimits();
    ~NativeSizeLimits();

    /** nativeHandle is the peer's handle; sizes in physical pixels. False when not published. */
    bool publish (void* nativeHandle, int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
