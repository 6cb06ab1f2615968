#pragma once

#include "resynthesis/ResynthesisEngine.h"

#include <memory>

/** A complete set of engines for one track at a time: the main voice and the second channel of a
    stereo source, each at the 4096 and the 8192 size. Engines are null until a source of the
    editor needs them, and a lane keeps them once built. */
class EngineLane
{
public:
    std::unique_ptr<ResynthesisEngine> mainEngine;                    // (4096, 256, 200)
    std::unique_ptr<ResynthesisEngine> secondChannelEngine;           // (4096, 256, 200)
    std::unique_ptr<ResynthesisEngine> mainEngineHighRate;            // (8192, 512, 400)
    std::unique_ptr<ResynthesisEngine> secondChannelEngineHighRate;   // (8192, 512, 400)

    ResynthesisEngine* mainEngineFor (bool useHighEngines) const noexcept
    {
        return useHighEngines ? mainEngineHighRate.get() : mainEngine.get();
    }

    ResynthesisEngine* secondChannelEngineFor (bool useHighEngines) const noexcept
    {
        return useHighEngines ? secondChannelEngineHighRate.get() : secondChannelEngine.get();
    }
};
