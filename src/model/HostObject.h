#pragma once

/** The identity of an object of the host integration (a playback region, an audio modification,
    an audio source, a transfer recording). The document side only stores and compares it; the
    host layer that made the object turns it back into its own type. */
using HostObject = void*;
