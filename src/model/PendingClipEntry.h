#pragma once

#include "model/HostObject.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

/** A clip announced by the host side or by the analysis intake that waits in its editor until its
    source is in the model. Move-only: it may own the reader its render state will read. */
struct PendingClipEntry
{
    HostObject hostRegion = nullptr;         // the playback region or transfer object the clip shows
    HostObject audioModification = nullptr;  // when set, the source id comes from the editor's map
    double start = 0.0;                      // timeline range, seconds
    double end = 0.0;
    double sourceStart = 0.0;                // range inside the source, seconds
    double sourceEnd = 0.0;
    double stretch = 1.0;
    bool fadeIn = false;
    bool fadeOut = false;
    juce::OptionalScopedPointer<juce::AudioFormatReader> reader;   // handed on to the clip's render state
    int32_t sourceId = -1;                   // -1 when it comes from audioModification
    juce::String name;
    bool isTransfer = false;
    juce::String trackName;

    /** Replaces the times, stretch, fade flags and name of the region's entry, or appends an entry
        for the region when it has none. */
    static void update (std::vector<PendingClipEntry>& pending, HostObject region, double start, double end,
                        double sourceStart, double sourceEnd, double stretch, bool fadeIn, bool fadeOut,
                        const juce::String& name);
};
