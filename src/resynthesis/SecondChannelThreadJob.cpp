#include "SecondChannelThreadJob.h"

#include "resynthesis/ResynthesisEngine.h"

#include <algorithm>

SecondChannelThreadJob::~SecondChannelThreadJob()
{
    if (hasRun || doneEvent == nullptr)
        return;

    // Dropped by a pool that shuts down: silent, and signalled, so the renderer's wait ends.
    if (output != nullptr && delayedLength > 0)
        std::fill (output, output + delayedLength, 0.0f);

    doneEvent->signal();
}

juce::ThreadPoolJob::JobStatus SecondChannelThreadJob::runJob()
{
    hasRun = true;

    if (engine != nullptr && input != nullptr && output != nullptr && fundamentalTrack != nullptr)
    {
        engine->multiResolutionFrame (input, fundamental, doubleBlock);
        engine->synthesiseFrame (output, meanFundamental * pitchFactor, pitchFactor, formantFactor, blockLength, timeRatio,
                                 highVoice, voiced, rateFactor, delayedLength, fundamentalTrack, 0.0f, overtoneGains);
    }

    if (doneEvent != nullptr)
        doneEvent->signal();

    return jobHasFinished;
}
