/*
 * Renders a range of a clip's frames in a loop on its own thread and puts the audio in a ring for
 * playback. prepare takes the clip, settings and engines, start runs the loop, and stop waits for
 * its end and lets go of what prepare took. Each frame is read and scaled, synthesised, stretched
 * to its final length, enveloped, resampled if the rates differ, and written. previewLock is held
 * for the whole frame and the ring's lock is taken inside it, so a holder of the ring's lock must
 * not wait for previewLock.
 */
#include "PreviewRendering.h"

#include "analysis/GlobalThreadPool.h"
#include "dsp/SignalProcessing.h"
#include "model/Clip.h"
#include "model/EngineGeometry.h"
#include "model/SaturatingInt.h"
#include "model/SourceData.h"
#include "resynthesis/FrameRenderHelpers.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/ResynthesisEngine.h"
#include "resynthesis/TrackRenderState.h"

#include <algorithm>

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
    // The signal ends an idle wait early, and -1 waits without limit, because the thread uses this
    // object's members. After stop() the engines and the callback are already dropped, so the
    // callback runs here only for a preview that still holds its engines.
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

    // The range covers the whole source, not just the frames to play, so setFrameRange can move
    // the loop without setting it again.
    if (source != nullptr && ! source->rawPitch.empty())
    {
        const auto [lowest, highest] = std::minmax_element (source->rawPitch.begin(), source->rawPitch.end());
        sharedMainEngine->setFundamentalRange (*lowest, *highest);
        sharedSecondEngine->setFundamentalRange (*lowest, *highest);
    }

    sharedMainEngine->reset();
    sharedSecondEngine->reset();

    const int32_t hop = source != nullptr ? source->baseHopSize : EngineGeometry::hopSize;
    // mainVoiceFrame reads the queue before any frame has been added to it, so it starts filled
    // with plain hops.
    frameQueue.assign (queuedFrames, { hop, hop });

    // The ratio is input rate over output rate: 44100 into 48000 gives 0.91875. At equal rates
    // writeToRing bypasses the resampler.
    if (trackState != nullptr && trackState->sampleRate != outputSampleRate && outputSampleRate > 0.0)
        resampler.setRatio (static_cast<float> (trackState->sampleRate / outputSampleRate));

    resampler.reset();

    {
        const juce::ScopedLock ringLock (*previewRingLock);
        previewRing->clear();
    }

    idle = false;
    // A stop left over from an earlier run would turn the first new frame into the closing one.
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
    // Set before the signal, so that the woken loop sees it and renders the closing frame.
    stopRequested = true;
    wakeEvent.signal();
}

void PreviewRendering::setFrameRange (int32_t first, int32_t last)
{
    const juce::ScopedLock lock (previewLock);
    startFrame = first;
    // A last below first leaves a range of one frame: (10, 5) becomes 10 to 10. A current frame
    // still inside the new range is kept, so playback goes on without a jump.
    endFrame = std::max (first, last);

    if (currentFrame < startFrame || currentFrame > endFrame)
        currentFrame = startFrame;
}

bool PreviewRendering::stop()
{
    // The wait comes before the lock: the thread needs previewLock to render its closing frame, so
    // waiting with it held would deadlock.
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
        // A stop request overrides the fill check, so the faded closing frame is rendered even
        // when enough audio is ahead.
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
void PreviewRendering::applyEnvelope (juce::AudioBuffer<float>& frame, int32_t length, bool fadeIn, bool fadeOut,
                                      float frameVolume, float framePan) noexcept
{
    const auto n = std::min (length, frame.getNumSamples());

    if (n <= 0)
        return;

    const auto channelGains = sideGains (frameVolume, framePan);

    for (int channel = 0; channel < std::min (2, frame.getNumChannels()); ++channel)
    {
        auto* samples = frame.getWritePointer (channel);

        for (int32_t k = 0; k < n; ++k)
        {
            // Dividing by length, not n, makes a short buffer cut the ramp off rather than steepen
            // it. For length 4 a fade in gives 0, 0.25, 0.5, 0.75 and a fade out 1, 0.75, 0.5,
            // 0.25; a frame with both gets their product.
            const float position = static_cast<float> (k) / static_cast<float> (length);

            if (fadeIn)
                samples[k] *= position;

            if (fadeOut)
                samples[k] *= 1.0f - position;
        }

        juce::FloatVectorOperations::multiply (samples, channelGains[static_cast<size_t> (channel)], n);
    }
}

//==============================================================================
int32_t PreviewRendering::frameCount() const noexcept
{
    return std::min (mainVoiceFrameCount (*source), static_cast<int32_t> (source->frameTimes.size()));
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

AnalysisBlockChannels PreviewRendering::readInput (int32_t frame)
{
    auto& reader = trackState->secondReader;
    const auto channels = readAnalysisBlock (reader, inputBlock, frame * source->hopSize);

    // The preview scales its input by the level edits, not its output.
    const int32_t blockSize = source->analysisBlockSize;
    // The gain moves from this frame's level towards the next one's: from 1.0 to 0.5 over 1000
    // samples the step is -0.0005. The last frame has no successor, so h equals g and the gain
    // stays flat.
    const float g = levelGain (*source, frame);
    const float h = levelGain (*source, std::min (frame + 1, frameCount() - 1));
    const int scaledChannels = reader.hasSource() && reader.getNumChannels() > 1 ? 3 : 1;

    for (int channel = 0; channel < scaledChannels; ++channel)
        applyGainRamp (inputBlock.getWritePointer (channel), blockSize, g, (h - g) / static_cast<float> (blockSize));

    return channels;
}

MainVoiceFrame PreviewRendering::mainVoiceFrame (int32_t frame) const noexcept
{
    MainVoiceFrame::Settings settings;
    settings.pitchShift = mainPitchShift;
    settings.formantShift = mainFormantShift;
    settings.stretch = static_cast<float> (Clip::usableStretch (placement.stretch));
    settings.outputLimit = bufferLength;
    settings.maxBlock = maxBlockLength;
    settings.doubleBlock = source->highRate;

    auto voice = MainVoiceFrame (*source, frame, settings, frameQueue);
    // Only the first frame after prepare restarts the phase; a loop back to startFrame carries it
    // on, as framesRendered keeps counting.
    voice.job.restartPhase = framesRendered == 0;
    return voice;
}

float PreviewRendering::timeAtFrame (int32_t frame) const noexcept
{
    const auto last = static_cast<int32_t> (source->frameTimes.size()) - 1;
    const float t = source->frameTimes[static_cast<size_t> (std::clamp (frame, 0, last))] + source->timeShift.load();
    // Source time 3 with sourceStart 1, stretch 2 and start 10 lands at (3 - 1) x 2 + 10 = 14
    // seconds.
    return static_cast<float> ((static_cast<double> (t) - placement.sourceStart) * placement.stretch + placement.start);
}

void PreviewRendering::writeToRing (int32_t frame, int32_t finalLength)
{
    // Taken from the frame's own time rather than a running count, so the ring's positions jump
    // back when the range loops.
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

    // Read once, because another thread may set the flag during the frame. The fade out and the
    // return value then agree, and a stop that comes later gets a closing frame of its own.
    const bool closing = stopRequested;
    const int32_t frames = frameCount();
    const int32_t f = std::clamp (currentFrame, 0, frames - 1);
    currentFrame = f;

    const auto input = readInput (f);
    const auto voice = mainVoiceFrame (f);
    synthesiseMainVoice (voice, *sharedMainEngine, secondChannel ? sharedSecondEngine : nullptr, input, synthBuffer,
                         secondChannelDone);

    const int32_t finalLength = voice.delayedFrameLength;
    stretchFrame (synthBuffer, voice.job.delayedLength, frameBuffer, finalLength);
    applyEnvelope (frameBuffer, finalLength, framesRendered == fadeInFrame, closing, volume, pan);

    // Done after the voice is built and used, since mainVoiceFrame worked from the queue as it
    // stood before this frame.
    advanceFrameQueue (frameQueue, voice);

    writeToRing (f, finalLength);

    ++framesRendered;
    ++currentFrame;

    // endFrame is included: a range of 10 to 12 plays 10, 11, 12, then 10 again.
    if (currentFrame > endFrame)
        currentFrame = startFrame;

    return ! closing;
}
