/*
 * Sets up a clip's render state, converts its placement from seconds to samples, ends its old
 * sound on a seek and passes seek requests between threads. Placement goes through setRangeSeconds
 * into setRange, where the length of the source corrects the end. requestSeek writes a seek and
 * takeSeekRequest collects it; both touch seekRequest under lock, while seekPending can be tested
 * without it.
 */
#include "TrackRenderState.h"

#include "model/EngineGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
    // An owning pointer hands its reader over; otherwise the empty deleter leaves deletion to the
    // reader's owner, who must keep it alive as long as a state uses it.
    std::shared_ptr<juce::AudioFormatReader> toSharedSource (juce::OptionalScopedPointer<juce::AudioFormatReader> reader)
    {
        if (reader.willDeleteObject())
            return std::shared_ptr<juce::AudioFormatReader> (reader.release());

        return std::shared_ptr<juce::AudioFormatReader> (reader.get(), [] (juce::AudioFormatReader*) {});
    }
}

TrackRenderState::TrackRenderState (int32_t blockSizeToUse, int32_t hopToUse, double sampleRateToUse,
                                    juce::OptionalScopedPointer<juce::AudioFormatReader> sourceReader)
    : TrackRenderState (blockSizeToUse, hopToUse, sampleRateToUse, toSharedSource (std::move (sourceReader)))
{
}

TrackRenderState::TrackRenderState (int32_t blockSizeToUse, int32_t hopToUse, double sampleRateToUse,
                                    std::shared_ptr<juce::AudioFormatReader> sharedSource)
    : blockSize (blockSizeToUse),
      hop (hopToUse),
      sampleRate (sampleRateToUse),
      primingOffset (blockSizeToUse / 2 - hopToUse),
      primingEnd (primingOffset),
      reader (blockSizeToUse, hopToUse, sampleRateToUse),
      secondReader (blockSizeToUse, hopToUse, sampleRateToUse),
      source (std::move (sharedSource))
{
    blockBuffer.clear();

    if (source != nullptr)
    {
        reader.setSource (*source);
        secondReader.setSource (*source);
    }

    reader.prepare();
    secondReader.prepare();
    resampler.setRatio (1.0f);
}

TrackRenderState::TrackRenderState()
    : TrackRenderState (EngineGeometry::blockSize, EngineGeometry::hopSize, EngineGeometry::defaultSampleRate, std::shared_ptr<juce::AudioFormatReader>())
{
}

// source is declared last and would be destroyed before the readers, so the body makes them let go
// of it first.
TrackRenderState::~TrackRenderState()
{
    // The readers go while the source they read still exists.
    secondReader.release();
    reader.release();
}

std::unique_ptr<TrackRenderState> TrackRenderState::copyWithSource (std::shared_ptr<juce::AudioFormatReader> newSource) const
{
    auto copy = std::make_unique<TrackRenderState> (blockSize, hop, sampleRate, std::move (newSource));
    copy->sourceId = sourceId;
    copy->startSample = startSample;
    copy->endSample = endSample;
    copy->sourceOffset = sourceOffset;
    copy->sourceEndSample = sourceEndSample;
    copy->leadInSamples = leadInSamples;
    copy->framePosition = framePosition;
    // Taken over as computed from this state's source; only setRange derives it from the new one.
    copy->endPadding = endPadding;
    copy->fadeIn = fadeIn;
    copy->fadeOut = fadeOut;
    copy->isTransfer = isTransfer;
    copy->name = name;
    copy->resampler.setRatio (resampler.getRatio());
    return copy;
}

void TrackRenderState::setRangeSeconds (double start, double end, double sourceStart, double sourceEnd, double leadIn)
{
    startSample = samplesAt (start);
    sourceOffset = samplesAt (sourceStart);
    leadInSamples = std::max<int64_t> (0, samplesAt (leadIn));
    setRange (end, sourceEnd);
}

void TrackRenderState::setRange (double end, double sourceEnd)
{
    endSample = samplesAt (end);
    sourceEndSample = samplesAt (sourceEnd);

    // Keeps the modulo and division below from a zero hop; the end samples are already set.
    if (hop <= 0)
        return;

    const auto sourceLength = reader.getLengthAtTargetRate();
    endPadding = blockSize - static_cast<int32_t> (sourceLength % hop);

    // The analysis ends at the last whole hop of the source; a clip that reaches it plays the
    // source's last partial hop as well, so a render is as long as its input.
    const auto analysedEnd = sourceLength / hop * hop;
    // With hop 256, block 4096 and 100100 source samples, endPadding is 4096 - 4 = 4092 and
    // analysedEnd is 100096. A clip ending at 100098 gets a tail of 2; one ending at 100000 stays
    // as it is.
    const auto tail = sourceLength - std::max<int64_t> (sourceEndSample, analysedEnd);

    if (sourceEndSample >= analysedEnd && tail > 0)
    {
        endSample += tail;
        sourceEndSample = sourceLength;
    }
}

int64_t TrackRenderState::samplesAt (double seconds) const noexcept
{
    // Times come from edited or stored data: far beyond any document, or not finite, they stop.
    constexpr double largest = 1.0e15;
    const double samples = seconds * sampleRate;
    // Infinity and NaN give 0; large finite values stop at the limit, which fits in 64 bits.
    return std::isfinite (samples) ? static_cast<int64_t> (std::llround (std::clamp (samples, -largest, largest))) : 0;
}

void TrackRenderState::stopWithFadeOut (bool fade)
{
    if (! fade)
    {
        resampler.reset();
        ring.clear();
        return;
    }

    // blockBuffer serves as scratch from here on, so the block it held is lost.
    const int32_t n = std::min (ring.getFill(), hop);
    const int32_t first = ring.read (blockBuffer, 0, n, true) - n / 2;

    // Down to exactly 0 on the last sample, so nothing is left to click when the new sound starts.
    for (int channel = 0; channel < blockBuffer.getNumChannels(); ++channel)
    {
        auto* samples = blockBuffer.getWritePointer (channel);

        // Five samples get the gains 1, 0.75, 0.5, 0.25 and 0; a single one gets 0, which also
        // avoids dividing by n - 1 = 0.
        for (int32_t i = 0; i < n; ++i)
            samples[i] *= n > 1 ? 1.0f - static_cast<float> (i) / static_cast<float> (n - 1) : 0.0f;
    }

    resampler.reset();
    ring.clear();
    ring.write (blockBuffer, 0, n, first);
}

void TrackRenderState::requestSeek (const SeekRequest& request)
{
    const juce::ScopedLock sl (lock);
    // Overwrites a request not taken yet, so only the latest seek survives.
    seekRequest = request;
    seekPending.store (true, std::memory_order_release);
}

bool TrackRenderState::takeSeekRequest (SeekRequest& request)
{
    if (! seekPending.load (std::memory_order_acquire))
        return false;

    const juce::ScopedLock sl (lock);

    // Tested again because clearSeekRequest may have dropped the request before the lock was
    // taken.
    if (! seekPending.load (std::memory_order_relaxed))
        return false;

    request = seekRequest;
    seekPending.store (false, std::memory_order_relaxed);
    return true;
}

void TrackRenderState::clearSeekRequest()
{
    const juce::ScopedLock sl (lock);
    seekPending.store (false, std::memory_order_relaxed);
}
