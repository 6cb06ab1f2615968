#pragma once

#include "analysis/GlobalThreadPoolJob.h"
#include "resynthesis/RenderJobFrame.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class ResynthesisEngine;

/** Renders the right channel of a stereo source's frame on a pool worker while the processing
    thread renders the left one. It has no phase vocoder step of its own: it follows the main
    voice's fundamental phase track, so both channels keep the same fundamental phase. It signals
    its event when it has finished, and also when it is destroyed without having run (a pool that
    shuts down), so the renderer's wait always ends.

    output is channel 1 of the lane's buffer, handed over as a plain pointer: the processing thread
    writes channel 0 of the same buffer meanwhile, and only it touches the buffer object. */
class SecondChannelThreadJob : public GlobalThreadPoolJob
{
public:
    SecondChannelThreadJob() = default;
    ~SecondChannelThreadJob() override;

    JobStatus runJob() override;

    ResynthesisEngine* engine = nullptr;
    RenderJobFrame frame;                     // restartPhase: the main voice's decision
    float pitchFactor = 1.0f;                 // the main voice's, pitch slider included
    float formantFactor = 1.0f;               // the main voice's
    const float* fundamentalTrack = nullptr;  // what the main voice's phase vocoder returned
    const float* input = nullptr;             // the right channel of the frame's block
    juce::WaitableEvent* doneEvent = nullptr;
    float* output = nullptr;                  // at least 4 x the engine's block size

private:
    bool hasRun = false;

    JUCE_DECLARE_NON_COPYABLE (SecondChannelThreadJob)
};
