#include "PreviewRendering.h"

#include "analysis/GlobalThreadPool.h"
#include "analysis/SignalProcessing.h"
#include "model/Clip.h"
#include "model/EngineGeometry.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "resynthesis/FrameRenderHelpers.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/ResynthesisEngine.h"
#include "resynthesis/SecondChannelThreadJob.h"
#include "resynthesis/TrackFrameRenderer.h"
#include "resynthesis/TrackRenderState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float levelFloor = 0.0001f;
    constexpr float semitonesPerOctave = 12.0f;

    float semitoneRatio (float semitones) noexcept
    {
        return std::pow (2.0f, semitones / semitonesPerOctave);
    }
}

PreviewRendering::PreviewRendering (PlaybackRingBuffer* ring, juce::CriticalSection* ringLock,
                                    juce::WaitableEvent* ringReady)
    : juce::Thread (juce::String()),
      previewRing (ring),
      previewRingLock (ringLock),
      previewRingReady (ringReady)
{
}

PreviewRendering::~PreviewRendering()
{
    signalThreadShouldExit();
    wakeEvent.signal();
    stopThread (-1);

    if (hasEngines() && releaseEngines != nullptr)
        releaseEngines();
}

void PreviewRendering::prepare (ResynthesisEngine& mainEngine, ResynthesisEngine& secondEngine, const Request& request,
                                std::function<void()> releaseEnginesWhenDestroyed)
{
    const juce::ScopedLock lock (previewLock);

    releaseEngines = std::move (releaseEnginesWhenDestroyed);
    sharedMainEngine = &mainEngine;
    sharedSecondEngine = &secondEngine;
    trackState = request.trackState;
    clip = request.clip;
    source = request.source;
    secondChannel = source != nullptr && source->channelsDiffer;
    startFrame = currentFrame = request.startFrame;
    endFrame = request.endFrame;
    volume = request.volume;
    mainPitchShift = request.mainPitchShift;
    mainFormantShift = request.mainFormantShift;
    pan = request.pan;
    outputSampleRate = request.outputSampleRate;
    framesRendered = 0;

    // The message thread may move the clip while the preview plays; the preview keeps the
    // placement it started with.
    if (clip != nullptr)
        placement = { clip->start, clip->sourceStart, clip->singleStretch() };

    if (source != nullptr && ! source->rawPitch.empty())
    {
        const auto [lowest, highest] = std::minmax_element (source->rawPitch.begin(), source->rawPitch.end());
        sharedMainEngine->setFundamentalRange (*lowest, *highest);
        sharedSecondEngine->setFundamentalRange (*lowest, *highest);
    }

    sharedMainEngine->reset();
    sharedSecondEngine->reset();

    const int32_t hop = source != nullptr ? source->baseHopSize : EngineGeometry::hopSize;
    frameQueue.assign (queuedFrames, { hop, hop });

    if (trackState != nullptr && trackState->sampleRate != outputSampleRate && outputSampleRate > 0.0)
        resampler.setRatio (static_cast<float> (trackState->sampleRate / outputSampleRate));

    resampler.reset();

    {
        const juce::ScopedLock ringLock (*previewRingLock);
        previewRing->clear();
    }

    idle = false;
    stopRequested = false;
}

void PreviewRendering::start()
{
    if (isThreadRunning())
        setPriority (threadPriority);
    else
        startThread (threadPriority);
}

void PreviewRendering::requestStop()
{
    stopRequested = true;
    wakeEvent.signal();
}

void PreviewRendering::setFrameRange (int32_t first, int32_t last)
{
    const juce::ScopedLock lock (previewLock);
    startFrame = first;
    endFrame = std::max (first, last);

    if (currentFrame < startFrame || currentFrame > endFrame)
        currentFrame = startFrame;
}

bool PreviewRendering::stop()
{
    requestStop();
    waitForThreadToExit (-1);

    const juce::ScopedLock lock (previewLock);
    const bool heldEngines = sharedMainEngine != nullptr;
    trackState = nullptr;
    clip = nullptr;
    source = nullptr;
    sharedMainEngine = nullptr;
    sharedSecondEngine = nullptr;
    releaseEngines = nullptr;
    framesRendered = 0;
    return heldEngines;
}

void PreviewRendering::run()
{
    while (! threadShouldExit())
    {
        if (previewRing->getFill() < minimumAhead || stopRequested)
        {
            idle = false;

            if (! renderNextFrame())
                break;

            continue;
        }

        idle = true;
        wakeEvent.wait (idleWaitMs);
    }

    idle = false;
}

bool PreviewRendering::hasEngines() const
{
    const juce::ScopedLock lock (previewLock);
    return sharedMainEngine != nullptr;
}

int32_t PreviewRendering::getFramesRendered() const
{
    const juce::ScopedLock lock (previewLock);
    return framesRendered;
}

int32_t PreviewRendering::getCurrentFrame() const
{
    const juce::ScopedLock lock (previewLock);
    return currentFrame;
}

//==============================================================================
float PreviewRendering::inputGain (const SourceData& data, int32_t frame) noexcept
{
    const auto f = static_cast<size_t> (frame);
    const float gain = (data.level[f] + levelFloor) / (data.originalLevel[f] + levelFloor) * data.gain[f];

    // A NaN from damaged levels counts as the cap as well.
    return gain < maxInputGain ? gain : maxInputGain;
}

void PreviewRendering::applyEnvelope (juce::AudioBuffer<float>& frame, int32_t length, bool fadeIn, bool fadeOut,
                                      float frameVolume, float framePan) noexcept
{
    const auto n = std::min (length, frame.getNumSamples());

    if (n <= 0)
        return;

    const float channelGains[] { std::min (1.0f, 1.0f - framePan) * frameVolume,
                                 std::min (1.0f, 1.0f + framePan) * frameVolume };

    for (int channel = 0; channel < std::min (2, frame.getNumChannels()); ++channel)
    {
        auto* samples = frame.getWritePointer (channel);

        for (int32_t k = 0; k < n; ++k)
        {
            const float position = static_cast<float> (k) / static_cast<float> (length);

            if (fadeIn)
                samples[k] *= position;

            if (fadeOut)
                samples[k] *= 1.0f - position;
        }

        juce::FloatVectorOperations::multiply (samples, channelGains[channel], n);
    }
}

//==============================================================================
int32_t PreviewRendering::frameCount() const noexcept
{
    const size_t sizes[] = { source->level.size(), source->originalLevel.size(), source->gain.size(),
                             source->rawPitch.size(), source->originalPitch.size(), source->pitch.size(),
                             source->formantShift.size(), source->frameHops.size(), source->voiced.size(),
                             source->frameTimes.size() };
    return static_cast<int32_t> (*std::min_element (std::begin (sizes), std::end (sizes)));
}

bool PreviewRendering::canRender() const noexcept
{
    if (sharedMainEngine == nullptr || trackState == nullptr || clip == nullptr || source == nullptr)
        return false;

    if (secondChannel && sharedSecondEngine == nullptr)
        return false;

    // The shared engines take a normal block, or a high-rate block in double-block mode.
    const int32_t blockSize = source->analysisBlockSize;
    const int32_t engineBlock = (source->highRate ? 2 : 1) * sharedMainEngine->getBlockSize();

    return frameCount() > 0 && source->hopSize > 0 && blockSize == engineBlock
        && blockSize <= inputBlock.getNumSamples() && trackState->secondReader.getBlockSize() == blockSize;
}

void PreviewRendering::readInput (int32_t frame)
{
    auto& reader = trackState->secondReader;
    const int32_t blockSize = source->analysisBlockSize;

    if (reader.hasSource())
        reader.readBlock (inputBlock, frame * source->hopSize);
    else
        inputBlock.clear();

    const float g = inputGain (*source, frame);
    const float h = inputGain (*source, std::min (frame + 1, frameCount() - 1));
    const int channels = reader.hasSource() && reader.getNumChannels() > 1 ? 3 : 1;

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = inputBlock.getWritePointer (channel);

        for (int32_t k = 0; k < blockSize; ++k)
            samples[k] *= g + (h - g) * static_cast<float> (k) / static_cast<float> (blockSize);
    }
}

void PreviewRendering::synthesise (int32_t frame, int32_t blockLength, int32_t outputLength, float ratio)
{
    const auto f = static_cast<size_t> (frame);
    const auto means = recentFrameMeans (*source, frame);
    const float meanFundamental = means.rawPitch;
    const float pitchFactor = semitoneRatio (means.pitch - means.originalPitch + mainPitchShift);
    const float formantFactor = semitoneRatio (means.formantShift - mainFormantShift);
    const float target = meanFundamental * pitchFactor;
    const bool reset = framesRendered == 0;
    const bool voiced = source->voiced[f];
    const float rateFactor = source->rateFactor();

    const bool split = trackState->secondReader.hasSource() && trackState->secondReader.getNumChannels() > 1;
    const float* mix = inputBlock.getReadPointer (0);
    const float* left = split ? inputBlock.getReadPointer (1) : mix;
    const float* right = split ? inputBlock.getReadPointer (2) : mix;
    const float* voiceInput = secondChannel ? left : mix;

    // Both channel pointers are taken before the second-channel job starts: it writes channel 1
    // through its pointer while only this thread touches the buffer object.
    float* channel0 = synthBuffer.getWritePointer (0);
    float* channel1 = synthBuffer.getWritePointer (1);

    const float* track = sharedMainEngine->phaseVocoderFrame (voiceInput, source->rawPitch[f], pitchFactor, ratio,
                                                              blockLength, reset, source->highRate);

    if (secondChannel)
    {
        auto* job = new SecondChannelThreadJob();
        job->engine = sharedSecondEngine;
        job->frame.fundamental = source->rawPitch[f];
        job->frame.meanFundamental = meanFundamental;
        job->frame.timeRatio = ratio;
        job->frame.blockLength = blockLength;
        job->frame.delayedLength = outputLength;
        job->frame.restartPhase = reset;
        job->frame.highVoice = source->highVoice;
        job->frame.voiced = voiced;
        job->frame.doubleBlock = source->highRate;
        job->frame.rateFactor = rateFactor;
        job->pitchFactor = pitchFactor;
        job->formantFactor = formantFactor;
        job->fundamentalTrack = track;
        job->input = right;
        job->doneEvent = &secondChannelDone;
        job->output = channel1;

        // Straight to the pool's workers, outside the admission limit; here when there is no pool.
        if (! addJobToGlobalThreadPool (job, true, false))
        {
            job->runJob();
            delete job;
        }
    }

    sharedMainEngine->multiResolutionFrame (voiceInput, source->rawPitch[f], source->highRate);
    sharedMainEngine->synthesiseFrame (channel0, target, pitchFactor, formantFactor, blockLength, ratio,
                                       source->highVoice, voiced, rateFactor, outputLength, track, 0.0f);

    if (secondChannel)
        secondChannelDone.wait (-1);
}

void PreviewRendering::stretchToFrameBuffer (int32_t outputLength, int32_t finalLength)
{
    const int channels = secondChannel ? 2 : 1;

    for (int channel = 0; channel < channels; ++channel)
    {
        if (outputLength == finalLength)
            frameBuffer.copyFrom (channel, 0, synthBuffer, channel, 0, finalLength);
        else
            resampleCurveLinear (synthBuffer.getReadPointer (channel), frameBuffer.getWritePointer (channel),
                                 outputLength, finalLength);
    }

    if (! secondChannel)
        frameBuffer.copyFrom (1, 0, frameBuffer, 0, 0, finalLength);
}

float PreviewRendering::timeAtFrame (int32_t frame) const noexcept
{
    const auto last = static_cast<int32_t> (source->frameTimes.size()) - 1;
    const float t = source->frameTimes[static_cast<size_t> (std::clamp (frame, 0, last))] + source->timeShift.load();
    return static_cast<float> ((static_cast<double> (t) - placement.sourceStart) * placement.stretch + placement.start);
}

void PreviewRendering::writeToRing (int32_t frame, int32_t finalLength)
{
    const auto position = saturatingRound (outputSampleRate * static_cast<double> (timeAtFrame (frame)));
    const juce::AudioBuffer<float>* output = &frameBuffer;
    int32_t count = finalLength;

    if (trackState->sampleRate != outputSampleRate)
    {
        count = resampler.process (frameBuffer, resampledBuffer, 0, finalLength);
        output = &resampledBuffer;
    }

    {
        const juce::ScopedLock lock (*previewRingLock);
        previewRing->write (*output, 0, count, position);
    }

    previewRingReady->signal();
}

bool PreviewRendering::renderNextFrame()
{
    const juce::ScopedLock lock (previewLock);

    if (! canRender())
        return false;

    const bool closing = stopRequested;
    const int32_t frames = frameCount();
    const int32_t f = std::clamp (currentFrame, 0, frames - 1);
    currentFrame = f;

    readInput (f);

    // Stored hops and stretches can ask for any length: keep it inside the buffers.
    const float stretch = static_cast<float> (Clip::usableStretch (placement.stretch));
    const int32_t hop = source->hopSize;
    const int32_t frameLength = std::clamp (roundHalfAway (static_cast<float> (source->frameHops[static_cast<size_t> (f)]) * stretch),
                                            1, bufferLength);
    const int32_t blockLength = frameBlockLength (frameLength, hop, maxBlockLength);
    const float ratio = static_cast<float> (frameLength) / static_cast<float> (hop);
    const int32_t outputLength = std::clamp (frameQueue.front().first, 1, maxBlockLength);
    const int32_t finalLength = std::clamp (frameQueue.front().second, 1, bufferLength);

    synthesise (f, blockLength, outputLength, ratio);
    stretchToFrameBuffer (outputLength, finalLength);
    applyEnvelope (frameBuffer, finalLength, framesRendered == fadeInFrame, closing, volume, pan);

    frameQueue.pop_front();
    frameQueue.emplace_back (blockLength, frameLength);

    writeToRing (f, finalLength);

    ++framesRendered;
    ++currentFrame;

    if (currentFrame > endFrame)
        currentFrame = startFrame;

    return ! closing;
}
