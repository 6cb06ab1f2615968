/*
 * Analyses and synthesises one frame on an engine the job does not own, and reports the end
 * through an event on both the run path and the destroy path, so a waiting thread gets its signal
 * either way.
 */
#include "SecondChannelThreadJob.h"

#include "resynthesis/ResynthesisEngine.h"

#include <algorithm>

SecondChannelThreadJob::~SecondChannelThreadJob()
{
    if (hasRun || doneEvent == nullptr)
        return;

    // Dropped by a pool that shuts down: silent, and signalled, so the renderer's wait ends.
    if (output != nullptr && frame.delayedLength > 0)
        std::fill (output, output + frame.delayedLength, 0.0f);

    doneEvent->signal();
}

juce::ThreadPoolJob::JobStatus SecondChannelThreadJob::runJob()
{
    // Set before the work, so that the destructor neither clears the finished samples nor signals
    // a second time.
    hasRun = true;

    if (engine != nullptr && input != nullptr && output != nullptr && fundamentalTrack != nullptr)
    {
        engine->multiResolutionFrame (input, frame.fundamental, frame.doubleBlock);
        engine->synthesiseFrame (output, frame.meanFundamental * pitchFactor, pitchFactor, formantFactor, frame.blockLength,
                                 frame.timeRatio, frame.highVoice, frame.voiced, frame.rateFactor, frame.delayedLength,
                                 fundamentalTrack, 0.0f, frame.overtoneGains);
    }

    if (doneEvent != nullptr)
        doneEvent->signal();

    return jobHasFinished;
}
