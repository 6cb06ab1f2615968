#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The playback state of one clip of an editor, shared by the processing thread that renders it
    ahead and the audio thread that plays it. So far only what the document side needs to own and
    destroy render states with their clips; the render-ahead adds its positions, ring and readers. */
class TrackRenderState
{
public:
    TrackRenderState() = default;

    int32_t sourceId = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackRenderState)
};
