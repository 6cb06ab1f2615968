// The session's playback members: render-ahead into the track rings, the background track, seeks and
// the resampling ratios.

#include "session/EditingSession.h"

#include "analysis/GlobalThreadPool.h"
#include "dsp/SignalProcessing.h"
#include "model/Clip.h"
#include "model/EngineGeometry.h"
#include "resynthesis/FrameRenderHelpers.h"
#include "resynthesis/RenderResources.h"
#include "resynthesis/TrackRenderState.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double bufferedSeconds = EngineGeometry::ringTargetSeconds;   // what a ring holds ahead of the audio thread
    constexpr int32_t largestLeadInGap = 32768;

    int64_t toOutputSamples (int64_t trackSamples, double trackRate, double outputRate)
    {
        return std::llround (static_cast<double> (trackSamples) * outputRate / trackRate);
    }

    /** The most output samples one rendered block can give: an edited frame is at most half the
        analysis block long. */
    int32_t largestBlockOutput (const TrackRenderState& state, double outputRate)
    {
        const int32_t input = std::max (state.hop, state.blockSize / 2);

        if (state.sampleRate == outputRate)
            return input;

        return std::max (state.resampler.maximumOutputFor (input),
                         static_cast<int32_t> (std::ceil (input * outputRate / state.sampleRate)) + Resampler::taps);
    }

    bool isInRange (const TrackRenderState& state, int64_t margin)
    {
        return state.active.load() && state.startSample - margin <= state.position && state.position <= state.endSample + margin;
    }
}

int32_t EditingSession::ringTargetFor (const TrackRenderState& state, double outputRate)
{
    // 0.18 s plus one block would overflow the ring from about 176 kHz on.
    const int32_t wanted = roundHalfAway (outputRate * bufferedSeconds);
    return std::max (0, std::min (wanted, PlaybackRingBuffer::capacity - largestBlockOutput (state, outputRate)));
}

//==================================================================================================
int64_t EditingSession::renderAhead()
{
    if (! renderActive.load())
        return 1000;

    const juce::ScopedLock renderLock (renderLockA);
    const double outputRate = outputSampleRate.load();
    const int32_t outputBlock = std::max (0, hostBlockSize.load());
    double result = 1.0;

    // Elsewhere the ring target could be 0 and nothing would ever fill the ring.
    if (! EngineGeometry::isSupportedRate (outputRate))
        return 1000;

    auto& lanesTaken = renderResources->lanesTaken;
    lanesTaken.assign (renderResources->engineLanes.size(), 0);
    const auto laneCount = static_cast<int32_t> (renderResources->engineLanes.size());
    const auto marginOf = [&] (const TrackRenderState& state)
    {
        return static_cast<int32_t> (std::ceil (outputBlock / outputRate * state.sampleRate));
    };

    for (auto& [clipId, owned] : trackRenderers)
    {
        auto& state = *owned;
        TrackRenderState::SeekRequest request;

        if (state.takeSeekRequest (request))
            seekTracks (request.requester, request.track, request.position, request.stop, request.fade, request.display);

        if (! isInRange (state, marginOf (state)) || state.lane >= laneCount)
            state.lane = -1;
        else if (state.lane >= 0)
            lanesTaken[static_cast<size_t> (state.lane)] = 1;
    }

    for (auto& [clipId, owned] : trackRenderers)
    {
        auto& state = *owned;

        // A seek by an earlier track may have moved this one.
        if (! isInRange (state, marginOf (state)))
        {
            state.lane = -1;
            continue;
        }

        if (state.lane < 0)
        {
            const auto freeLane = std::find (lanesTaken.begin(), lanesTaken.end(), 0);

            if (freeLane == lanesTaken.end())
                continue;

            *freeLane = 1;
            state.lane = static_cast<int32_t> (freeLane - lanesTaken.begin());
        }

        const int32_t target = ringTargetFor (state, outputRate);

        if (state.ring.getFill() < target && renderActive.load() && ! renderTrackAhead (state, clipId, outputRate))
            return 0;

        // A ring held short of 0.18 s (high rates) counts as well buffered once it is full.
        const double headroomShortfall = std::max (0.0, bufferedSeconds - target / outputRate);
        result = std::min (result, state.ring.getFill() / outputRate + headroomShortfall);

        if (state.seekPending.load())
            return 0;
    }

    return static_cast<int64_t> (std::llround (result * 1000.0));
}

bool EditingSession::renderTrackAhead (TrackRenderState& state, int32_t clipId, double outputRate)
{
    // In the plug-ins the ring first gets silence up to the track start; the gap is written only as
    // far as the ring has room besides the block, the rest on later calls.
    if (! isStandalone() && state.position < state.startSample && state.startSample - state.position < largestLeadInGap)
    {
        const auto gap = static_cast<int32_t> (state.startSample - state.position);   // below largestLeadInGap
        const int32_t room = state.ring.getFreeSpace() - largestBlockOutput (state, outputRate);
        int32_t trackSamples = gap;
        auto ringSamples = static_cast<int32_t> (toOutputSamples (gap, state.sampleRate, outputRate));

        if (ringSamples > room)
        {
            trackSamples = static_cast<int32_t> (std::floor (std::max (0, room) * state.sampleRate / outputRate));
            ringSamples = std::min (std::max (0, room), static_cast<int32_t> (toOutputSamples (trackSamples, state.sampleRate, outputRate)));
        }

        {
            const juce::ScopedLock sl (state.lock);
            state.ring.writeSilence (ringSamples, state.ringPosition);
            state.position += trackSamples;
            state.ringPosition += ringSamples;
        }

        state.readyEvent.signal();

        if (trackSamples < gap)
            return true;
    }

    const int64_t keptRingPosition = state.ringPosition;
    int32_t count = state.hop;
    renderTrackBlock (&state, clipId, realtimeRendering.load(), state.blockBuffer, &count);
    count = std::clamp (count, 0, state.blockBuffer.getNumSamples());

    if (state.seekPending.load())
        return false;

    if (auto* background = renderParameters.getBackgroundSource())
        mixBackgroundTrack (state, state.blockBuffer, background, count);

    if (! startFadeDone.load())
    {
        for (int channel = 0; channel < 2; ++channel)
            state.blockBuffer.applyGainRamp (channel, 0, count, 0.0f, 1.0f);

        startFadeDone = true;
    }

    const int32_t skipped = std::min (std::max (0, state.skipSamples), count);
    state.skipSamples = 0;
    finishBlock (state, skipped, count - skipped, outputRate);

    if (! isPluginMode())
    {
        const float cycleStart = renderParameters.getCycleStart();
        const bool cycleOn = cycleEnabled.load() && cycleStart >= 0.0f;
        const int64_t cycleEnd = std::llround (static_cast<double> (renderParameters.getCycleEnd()) * outputRate);
        const int64_t cycleStartSample = std::max<int64_t> (0, std::llround (static_cast<double> (cycleStart) * outputRate));
        const bool beforeCycleEnd = cycleOn && keptRingPosition < cycleEnd;

        // The sound plays on out of the rings while the cycle start renders behind it.
        if (beforeCycleEnd && state.ringPosition >= cycleEnd)
            seekTracks (nullptr, -1, cycleStartSample, false, false, true);
        else if (state.position >= state.endSample && isLastEndingTrack (state))
        {
            if (beforeCycleEnd)
                seekTracks (nullptr, -1, cycleStartSample, false, false, true);
            else
            {
                flushResampler (state, outputRate);
                renderActive = false;
            }
        }
    }

    return true;
}

void EditingSession::finishBlock (TrackRenderState& state, int32_t first, int32_t count, double outputRate)
{
    auto& block = state.blockBuffer;
    const int64_t begin = state.position;
    const int32_t hop = state.hop;
    const int channels = std::min (2, block.getNumChannels());

    for (int32_t i = 0; i < count; ++i)
    {
        const int64_t t = begin + i;
        float gain = 1.0f;

        if (state.fadeIn && t >= state.startSample && t < state.startSample + hop)
            gain *= hannFadeValue (static_cast<int32_t> (t - state.startSample), hop);

        if (state.fadeOut && t >= state.endSample - hop && t < state.endSample)
            gain *= hannFadeValue (static_cast<int32_t> (hop + t - (state.endSample - hop)), hop);

        if (t >= state.endSample)
            gain = 0.0f;

        if (gain != 1.0f)
            for (int channel = 0; channel < channels; ++channel)
                block.setSample (channel, first + i, block.getSample (channel, first + i) * gain);
    }

    if (state.sampleRate == outputRate || count == 0)
    {
        const juce::ScopedLock sl (state.lock);
        state.ring.write (block, first, count, state.ringPosition);
        state.position += count;
        state.ringPosition += count;
    }
    else
    {
        auto& resampledBlock = renderResources->resampledBlock;
        const int32_t produced = state.resampler.process (block, resampledBlock, first, count);
        const juce::ScopedLock sl (state.lock);
        state.ring.write (resampledBlock, 0, produced, state.ringPosition);
        state.position += count;
        state.ringPosition += produced;
    }

    state.readyEvent.signal();
}

void EditingSession::flushResampler (TrackRenderState& state, double outputRate)
{
    // Playback ends here: the converter still holds the last few samples before the end.
    if (state.sampleRate == outputRate)
        return;

    const int64_t stillMissing = toOutputSamples (state.endSample, state.sampleRate, outputRate) - state.ringPosition;

    if (stillMissing <= 0)
        return;

    const auto missing = static_cast<int32_t> (std::min<int64_t> (stillMissing, state.blockBuffer.getNumSamples()));
    const int32_t silence = std::min (state.blockBuffer.getNumSamples(),
                                      static_cast<int32_t> (std::ceil (missing * state.sampleRate / outputRate)) + 4 * Resampler::taps);
    state.blockBuffer.clear (0, silence);
    auto& resampledBlock = renderResources->resampledBlock;
    const int32_t produced = std::min (missing, state.resampler.process (state.blockBuffer, resampledBlock, 0, silence));

    {
        const juce::ScopedLock sl (state.lock);
        state.ringPosition += state.ring.write (resampledBlock, 0, produced, state.ringPosition);
    }

    state.readyEvent.signal();
}

bool EditingSession::isLastEndingTrack (const TrackRenderState& state) const
{
    // Playback ends with the last clip, wherever the others end.
    const double end = state.endSample / state.sampleRate;

    for (const auto& [clipId, other] : trackRenderers)
        if (other.get() != &state && other->endSample / other->sampleRate > end)
            return false;

    return true;
}

//==================================================================================================
void EditingSession::mixBackgroundTrack (TrackRenderState& state, juce::AudioBuffer<float>& block,
                                        juce::PositionableAudioSource* backgroundSource, int32_t count)
{
    if (backgroundSource == nullptr || count <= 0)
        return;

    // Up to the background's last sample; a block that reaches past it gets what is left. The voice
    // keeps its cross-fader gain and the position advances past the end as well, so the voice does
    // not jump in level where the background ends.
    const auto length = backgroundSource->getTotalLength();
    const auto available = std::min<juce::int64> (count, length - state.backgroundPosition);
    const double x = renderParameters.getCrossFader() / 100.0;
    const int channels = std::min (2, block.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
        block.applyGain (channel, 0, count, static_cast<float> (std::min (1.0, 1.0 - x)));

    if (available <= 0)
    {
        state.backgroundPosition += count;
        return;
    }

    auto& backgroundBlock = renderResources->backgroundBlock;
    const auto n = static_cast<int> (std::min<juce::int64> (available, backgroundBlock.getNumSamples()));

    if (backgroundSource->getNextReadPosition() != state.backgroundPosition)
        backgroundSource->setNextReadPosition (state.backgroundPosition);

    juce::AudioSourceChannelInfo info (&backgroundBlock, 0, n);
    backgroundSource->getNextAudioBlock (info);

    const double gb = std::min (1.0, 1.0 + x);
    const double p = renderParameters.getBackgroundPan() / 100.0;
    const int secondChannel = renderParameters.getBackgroundChannels() > 1 ? 1 : 0;

    block.addFrom (0, 0, backgroundBlock, 0, 0, n, static_cast<float> (std::min (1.0, 1.0 - p) * gb));

    if (channels > 1)
        block.addFrom (1, 0, backgroundBlock, secondChannel, 0, n, static_cast<float> (std::min (1.0, 1.0 + p) * gb));

    state.backgroundPosition += count;
}

//==================================================================================================
void EditingSession::updateResamplingRatios()
{
    const double outputRate = outputSampleRate.load();

    if (outputRate <= 0.0)
        return;

    // setRatio only records the ratio; the converter takes it at its next block, so this is safe
    // on the audio thread while a processing thread converts.
    for (auto& [clipId, state] : trackRenderers)
        state->resampler.setRatio (static_cast<float> (state->sampleRate / outputRate));

    // The plug-ins call this for every audio block: there the audio thread never waits for the
    // renderer; a busy lock leaves the background to the next block.
    if (isPluginMode())
    {
        const juce::ScopedTryLock tryLock (renderLockA);

        if (tryLock.isLocked())
            prepareBackgroundTrack (outputRate);

        return;
    }

    const juce::ScopedLock renderLock (renderLockA);

    for (auto& [clipId, state] : trackRenderers)
    {
        const juce::ScopedLock sl (state->lock);
        state->resampler.reset();
        state->ring.clear();
    }

    prepareBackgroundTrack (outputRate);
}

void EditingSession::prepareBackgroundTrack (double outputRate)
{
    // Only when the source, the rate or the block size changed: preparing may allocate.
    auto* background = renderParameters.getBackgroundSource();
    const int32_t blockSize = std::max (1, hostBlockSize.load());

    if (background == nullptr || (background == backgroundPrepared.source && outputRate == backgroundPrepared.rate
                                  && blockSize == backgroundPrepared.blockSize))
        return;

    const auto position = background->getNextReadPosition();
    background->prepareToPlay (blockSize, outputRate);
    background->setNextReadPosition (position);
    backgroundPrepared = { background, outputRate, blockSize };
}

int32_t EditingSession::seekTracks (HostObject requester, int32_t clipId, int64_t position, bool stop, bool fade, bool display)
{
    const juce::ScopedLock renderLock (renderLockA);
    const double outputRate = outputSampleRate.load();

    if (outputRate <= 0.0)
        return 0;

    int32_t requesterClip = -1;

    if (requester != nullptr)
        if (const auto found = regionToClipId.find (requester); found != regionToClipId.end())
            requesterClip = found->second;

    for (auto& [id, state] : trackRenderers)
    {
        if (clipId != -1 && id != clipId)
            continue;

        if (requester != nullptr && id != requesterClip)
        {
            const int64_t trackPosition = std::llround (static_cast<double> (position) / outputRate * state->sampleRate);

            if (trackPosition >= state->startSample && trackPosition <= state->endSample)
                continue;
        }

        seekTrackRenderer (*state, model.findClip (id), position, outputRate, stop, fade, display);
    }

    // The background source needs no position here: each track reads it from its own
    // backgroundPosition, which the seek has just set.
    requestProcessing (*this);
    return 0;
}

void EditingSession::seekTrackRenderer (TrackRenderState& state, const Clip* clip, int64_t position, double outputRate,
                                       bool stop, bool fade, bool display)
{
    const juce::ScopedLock sl (state.lock);

    if (stop)
    {
        startFadeDone = ! fade;
        state.stopWithFadeOut (fade);
    }

    state.ringPosition = position;
    state.position = std::llround (static_cast<double> (position) / outputRate * state.sampleRate);
    state.backgroundPosition = state.position;

    const int64_t from = std::max (state.position, state.startSample);
    const int32_t hop = std::max (1, state.hop);
    const double seconds = static_cast<double> (from) / state.sampleRate;
    int32_t frame = 0;

    if (clip != nullptr && clip->frameAtTime (static_cast<float> (seconds)) >= 0)
    {
        // The frame that starts at or before the position, so the skip below never goes negative.
        frame = clip->frameAtTime (static_cast<float> (seconds));

        if (frame > 0 && clip->timeAtFrame (frame) > seconds + 0.5 / state.sampleRate)
            --frame;
    }
    else
    {
        frame = static_cast<int32_t> (std::max<int64_t> (0, state.sourceOffset + from - state.startSample) / hop);
    }

    state.framePosition = static_cast<int64_t> (frame) * hop;
    state.skipSamples = static_cast<int32_t> (std::max<int64_t> (0, (state.sourceOffset + from - state.startSample - state.framePosition) % hop));
    state.frameRunCount = 0;
    state.alignmentShift = 0;
    state.primingEnd = state.framePosition + state.primingOffset;
    state.active = true;
    state.lastAlignedFrame = -1;

    if (display)
        playHeadPosition = position;
}

void EditingSession::cloneTrackRenderer (int32_t fromClipId, int32_t toClipId)
{
    // Both render locks, in their order, from the look-up to the insertion: the audio thread walks
    // the map under renderLockB, the render-ahead under renderLockA. The model's callers hold them
    // already; taking them again here keeps a caller that does not from racing either thread.
    const ScopedRenderLocks locks (this);
    const auto found = trackRenderers.find (fromClipId);
    const auto* clip = model.findClip (toClipId);

    if (found == trackRenderers.end() || clip == nullptr)
        return;

    const auto& from = *found->second;
    auto state = std::make_unique<TrackRenderState> (from.blockSize, from.hop, from.sampleRate, from.getSharedSource());
    // The new clip's own source: a piece of a split clip plays a copy of its original's source,
    // which takes the piece's edits and outlives the original.
    state->sourceId = clip->sourceId;
    state->endPadding = from.endPadding;
    state->fadeIn = from.fadeIn;
    state->fadeOut = from.fadeOut;
    state->isTransfer = from.isTransfer;
    state->name = from.name;
    state->setRangeSeconds (clip->start, clip->effectiveEnd(), clip->sourceStart, clip->sourceEnd, clip->timeOffset());

    if (const double outputRate = outputSampleRate.load(); outputRate > 0.0)
        state->resampler.setRatio (static_cast<float> (state->sampleRate / outputRate));

    trackRenderers[toClipId] = std::move (state);
}

void EditingSession::restartTrackPlayback (HostObject requester, int32_t clipId, int64_t position)
{
    {
        const juce::ScopedLock lockB (renderLockB);

        // A plain plug-in seeks at once unless it plays in real time: then, as with ARA, the
        // processing thread performs the seek before it renders the track again, so the audio
        // thread never waits for a render pass.
        const bool seekNow = isPluginMode() && ! isAraMode()
                                 ? ! (renderActive.load() && realtimeRendering.load())
                                 : ! isAraMode();

        if (seekNow)
        {
            for (auto& [id, state] : trackRenderers)
                state->clearSeekRequest();

            seekTracks (requester, clipId, position, true, true, true);
        }
        else
        {
            // The processing thread may be rendering under renderLockA: leave the seek to it.
            // Each track records its own seek, so that one jump is performed once per track.
            for (auto& [id, state] : trackRenderers)
                if (clipId == -1 || id == clipId)
                    state->requestSeek ({ requester, id, position, true, true, true });
        }
    }

    requestProcessing (*this);
}

//==================================================================================================
void EditingSession::registerForProcessing()
{
    registerProcessingClient (*this);
}

void EditingSession::unregisterFromProcessing()
{
    unregisterProcessingClient (*this);
}
