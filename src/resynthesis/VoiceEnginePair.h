#pragma once

#include "resynthesis/ResynthesisEngine.h"

#include <memory>

/** The engines of one harmony voice in one lane: the 4096 engine, and the 8192 engine once a
    high-rate source is rendered offline. Each belongs to one render job at a time. */
class VoiceEnginePair
{
public:
    std::unique_ptr<ResynthesisEngine> engine;           // (4096, 256, 200)
    std::unique_ptr<ResynthesisEngine> engineHighRate;   // (8192, 512, 400), null until needed

    /** Whether the voice was rendered in the lane's previous frame. A voice that starts again
        (entering a timeline range, unmuted) resets its engine first, so that it does not play
        the frames it analysed when it last stopped. Rendering thread only. */
    bool rendering = false;

    /** The engine for the frame's engine size; may be null. */
    ResynthesisEngine* engineFor (bool useHighEngines) const noexcept
    {
        return useHighEngines ? engineHighRate.get() : engine.get();
    }
};
