// The session's output path: what leaves the track rings and the preview ring for an output block.
// Runs on the audio thread (plug-ins) or the device thread (standalone); allocates nothing.

#include "session/EditingSession.h"

#include "analysis/GlobalThreadPool.h"
#include "resynthesis/PlaybackRingBuffer.h"
#include "resynthesis/TrackRenderState.h"

#include <cmath>

namespace
{
    // Fills an output block from the track rings and waits in short steps while a ring is behind.
    // fillOutputBlock holds renderLockB and calls readTrackOutput per track, which reads under
    // that track's own lock; standalone output then gets its gain, the preview and the peak. A
    // read that comes up short asks for processing and sleeps until the ready event or the step's
    // end. In a plug-in's realtime render that waiting stops at a budget taken from the block
    // length. The mean of the positions read becomes the play time.
    constexpr int waitStepMs = 2;

    double millisecondsSince (int64_t startTicks)
    {
        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks) * 1000.0;
    }

    /** The running mean of the ring positions read, in seconds. */
    struct PositionMean
    {
        // Positions count output samples, so the rate turns them into seconds. It must be above
        // zero, which both readers check before they get here.
        void add (int64_t position, double outputRate) noexcept
        {
            sum += static_cast<double> (position) / outputRate;
            ++reads;
        }

        bool any() const noexcept    { return reads > 0; }
        // Divides by the number of reads, so ask any() first. A long read weighs as much as a
        // short one.
        float mean() const noexcept  { return static_cast<float> (sum / reads); }

        double sum = 0.0;
        int32_t reads = 0;
    };
}

// How long a block may wait for samples: 512 samples at 48000 Hz last 10.67 ms, 90 % of that is
// 9.6, less the reserve leaves 7.6 ms. For 64 samples the result is negative (1.2 - 2), so the
// first check already finds the budget spent and no wait takes place.
double EditingSession::outputBudgetMs (int32_t blockSize, double outputRate) noexcept
{
    constexpr double budgetShare = 0.9;
    constexpr double budgetReserveMs = 2.0;
    return outputRate > 0.0 ? blockSize / outputRate * 1000.0 * budgetShare - budgetReserveMs : 0.0;
}

void EditingSession::fillOutputBlock (const juce::AudioSourceChannelInfo& range, int32_t hostSample,
                                     const std::vector<HostObject>* regions)
{
    {
        const juce::ScopedLock lockB (renderLockB);

        if (regions == nullptr)
        {
            for (const auto& entry : trackRenderers)
                readTrackOutput (range, entry.first, hostSample);
        }
        else
        {
            // A region without a clip yet, such as one still queued, adds nothing.
            for (const auto region : *regions)
                if (const auto found = regionToClipId.find (region); found != regionToClipId.end())
                    readTrackOutput (range, found->second, hostSample);
        }
    }

    // Once per block, not once per track: the preview, the volume and the meter.
    if (isStandalone())
    {
        // The main voice's own volume is already in the rendered frames, and the preview's gain
        // holds the bar's volume: it joins after the gain.
        auto& buffer = *range.buffer;
        buffer.applyGain (outputVolume.load());
        mixPreviewSound (range);

        // The peak is taken from sample 0 to the end of the range, cut to the buffer's length so
        // that getMagnitude stays inside it.
        const int count = std::min (buffer.getNumSamples(), range.startSample + range.numSamples);
        outputPeak = buffer.hasBeenCleared() || buffer.getNumChannels() == 0 || count <= 0
                         ? 0.0f
                         : buffer.getMagnitude (0, 0, count);
    }
}

void EditingSession::readTrackOutput (const juce::AudioSourceChannelInfo& range, int32_t clipId, int32_t hostSample)
{
    const auto found = trackRenderers.find (clipId);

    if (found == trackRenderers.end() || range.numSamples <= 0)
        return;

    auto& state = *found->second;
    auto& buffer = *range.buffer;
    const double outputRate = outputSampleRate.load();
    const int32_t blockSize = hostBlockSize.load();

    if (outputRate <= 0.0)
        return;

    // One host block in the track's own samples, rounded up: 512 at 48000 Hz is 471 samples of a
    // 44100 Hz track.
    const auto lead = static_cast<int32_t> (std::ceil (blockSize / outputRate * state.sampleRate));
    // True once the track's position is outside its range, with a block's lead before the start;
    // waiting for more would then be pointless. It takes the track's lock itself.
    const auto hasRunOut = [&]
    {
        const juce::ScopedLock sl (state.lock);
        return state.position < state.startSample - lead || state.position >= state.endSample;
    };

    PositionMean positions;
    int32_t offset = range.startSample;
    int32_t remaining = range.numSamples;

    // Call with state.lock held. It takes what the ring has, even if that is less than asked;
    // offset and remaining carry the rest over to the next pass.
    const auto readAvailable = [&]
    {
        const int32_t k = std::min (remaining, state.ring.getFill());

        if (k > 0)
        {
            positions.add (state.ring.read (buffer, offset, k, false), outputRate);
            offset += k;
            remaining -= k;
        }
    };

    if (isStandalone())
    {
        // There is no time budget here: the loop ends when the block is full, the track has run
        // out or the transport leaves state 1. The lock is given up before the wait so that the
        // ring is not blocked meanwhile.
        while (transportState.load() == 1)
        {
            {
                const juce::ScopedLock sl (state.lock);
                readAvailable();
            }

            if (hasRunOut() || remaining <= 0)
                break;

            requestProcessing (*this);
            state.readyEvent.wait (waitStepMs);
        }
    }
    else
    {
        // Only while the host is inside the track or at most one block before it.
        const double hostSeconds = hostSample / outputRate;

        // For a track from 10 s on and 512 samples at 48000 Hz, reading begins at host time 9.989
        // s. Outside the window the ring and the play time stay untouched.
        if (! (static_cast<double> (state.startSample) / state.sampleRate - blockSize / outputRate <= hostSeconds
               && hostSeconds < static_cast<double> (state.endSample) / state.sampleRate))
            return;

        const auto startTicks = juce::Time::getHighResolutionTicks();
        const double budget = outputBudgetMs (blockSize, outputRate);

        while (renderActive.load())
        {
            // During a pending seek nothing is read and the run-out test is skipped; the loop just
            // goes on asking and waiting.
            if (! state.seekPending.load())
            {
                {
                    const juce::ScopedLock sl (state.lock);
                    // ringPosition marks the end of the ring's content. With 10000 and a fill of
                    // 3000 the oldest sample is 7000, so a host at 7200 skips 200.
                    const int64_t ringStart = state.ringPosition - state.ring.getFill();

                    // Samples from before the host position would play late: they go.
                    if (hostSample > ringStart)
                        state.ring.skip (static_cast<int32_t> (std::min<int64_t> (hostSample - ringStart, PlaybackRingBuffer::capacity)));

                    readAvailable();
                }

                if (hasRunOut())
                    break;
            }

            if (remaining <= 0)
                break;

            // An offline render has no budget and waits for as long as renderActive holds.
            if (realtimeRendering.load() && millisecondsSince (startTicks) > budget)
            {
                // Never half a block: the whole output goes silent, the next block tries again.
                buffer.clear();
                break;
            }

            requestProcessing (*this);
            state.readyEvent.wait (waitStepMs);
        }
    }

    // Without a read the last play time stands.
    if (positions.any())
        currentPlayTime = positions.mean();
}

void EditingSession::mixPreviewSound (const juce::AudioSourceChannelInfo& range)
{
    if (! previewActive.load() || previewRing == nullptr || range.numSamples <= 0)
        return;

    auto& buffer = *range.buffer;
    const double outputRate = outputSampleRate.load();
    const auto startTicks = juce::Time::getHighResolutionTicks();
    const double budget = outputBudgetMs (hostBlockSize.load(), outputRate);
    const bool boundedWait = isPluginMode() && realtimeRendering.load();
    PositionMean positions;
    int32_t offset = range.startSample;
    int32_t remaining = range.numSamples;
    int32_t available = 0;

    {
        const juce::ScopedLock sl (previewRingLock);
        // Looked up ahead of the loop, so an empty ring costs the block no wait.
        available = previewRing->getFill();
    }

    // A pass that finds the ring empty waits once more and then ends the loop. With 512 wanted and
    // 300 there, 300 are read; if nothing follows, the last 212 get no preview.
    while (available > 0 && remaining > 0 && transportState.load() != 1 && outputRate > 0.0)
    {
        {
            const juce::ScopedLock sl (previewRingLock);
            available = previewRing->getFill();
            const int32_t k = std::min (remaining, available);

            if (k > 0)
            {
                positions.add (previewRing->read (buffer, offset, k, false), outputRate);
                offset += k;
                remaining -= k;
            }
        }

        if (remaining <= 0)
            break;

        if (boundedWait && millisecondsSince (startTicks) > budget)
        {
            buffer.clear();
            break;
        }

        previewRingReady.wait (waitStepMs);
    }

    if (positions.any())
        previewPlayTime = positions.mean();
}
