/*
 * Renders one harmony voice of a frame and reports its end exactly once when resources is set.
 * runJob hands over to render, which turns the voice settings into factors, runs the engine into
 * channel 0, mirrors that into channel 1 and finishes with volume and pan. The hasRun flag ties
 * runJob to the destructor, so only one of them sends the signal.
 */
#include "HarmonizerThreadJob.h"

#include "model/Semitones.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/ResynthesisEngine.h"
#include "resynthesis/VoiceSettings.h"

#include <algorithm>

namespace
{
    constexpr float voiceFormantWeight = 0.5f;
    constexpr float percent = 100.0f;
}

HarmonizerThreadJob::~HarmonizerThreadJob()
{
    if (hasRun || resources == nullptr)
        return;

    // Dropped by a pool that shuts down: silent, and counted, so the renderer's wait ends.
    if (output != nullptr && frame.delayedLength > 0)
        output->clear (0, std::min (frame.delayedLength, output->getNumSamples()));

    resources->signalRenderJobDone();
}

float HarmonizerThreadJob::voicePitchFactor (float voicePitch, float editFactor) noexcept
{
    return semitoneRatio (voicePitch) * editFactor;
}

float HarmonizerThreadJob::voiceFormantFactor (float formantShift, float voiceFormants) noexcept
{
    // A voice setting above the notes' shift lowers the factor: shifts of 1 and 3 give (1 - 3) x
    // 0.5 = -1 semitone.
    return semitoneRatio ((formantShift - voiceFormants) * voiceFormantWeight);
}

juce::ThreadPoolJob::JobStatus HarmonizerThreadJob::runJob()
{
    // Set before the first return, so the destructor can't count this job a second time.
    hasRun = true;

    if (resources == nullptr)
        return jobHasFinished;

    if (settings != nullptr && engine != nullptr && output != nullptr && input != nullptr)
        render();

    // Comes last: the renderer may move on once the jobs are counted, so output must not be
    // touched after it.
    resources->signalRenderJobDone();
    return jobHasFinished;
}

void HarmonizerThreadJob::render()
{
    const float pitchFactor = voicePitchFactor (settings->pitch, pitchEditFactor);
    const float target = pitchFactor * frame.meanFundamental;
    const float formantFactor = voiceFormantFactor (meanFormantShift, settings->formants);

    // The track it returns is an input of synthesiseFrame, so this call has to come first.
    const float* track = engine->phaseVocoderFrame (input, frame.fundamental, pitchFactor, frame.timeRatio, frame.blockLength,
                                                    frame.restartPhase, frame.doubleBlock);
    engine->multiResolutionFrame (input, frame.fundamental, frame.doubleBlock);
    engine->synthesiseFrame (output->getWritePointer (0), target, pitchFactor, formantFactor, frame.blockLength,
                             frame.timeRatio, frame.highVoice, frame.voiced, frame.rateFactor, frame.delayedLength, track,
                             settings->phase, frame.overtoneGains);

    // Has to precede applyVolumeAndPan, which gives the two sides different gains.
    if (frame.delayedLength > 0 && output->getNumChannels() > 1)
        output->copyFrom (1, 0, *output, 0, 0, frame.delayedLength);

    applyVolumeAndPan();
}

void HarmonizerThreadJob::applyVolumeAndPan()
{
    // Only the first delayedLength samples are ever mixed: the synthesis leaves the rest of
    // channel 0 silent, and channel 1 holds a copy of that part alone.
    const int count = std::min (frame.delayedLength, output->getNumSamples());
    output->applyGain (0, count, settings->volume / percent);

    if (output->getNumChannels() < 2 || ! panVoice)
        return;

    // The louder side keeps gain 1; the other falls linearly to 0 at full pan.
    const float position = settings->pan / percent;
    // A pan of 50 gives position 0.5: left min (1, 0.5) = 0.5, right min (1, 1.5) = 1.
    output->applyGain (0, 0, count, std::min (1.0f, 1.0f - position));
    output->applyGain (1, 0, count, std::min (1.0f, 1.0f + position));
}
