/*
 * Takes the host's transport state for a block, moves it forward for later chunks and tests
 * whether the host jumped. JUCE reports most values as optional, so a missing one leaves its field
 * at the default.
 */
#include "HostPosition.h"

#include "plugin/TransportEntry.h"

#include <cstdlib>

HostPosition HostPosition::read (juce::AudioPlayHead* playHead, double sampleRate)
{
    HostPosition position;

    if (playHead == nullptr)
        return position;

    const auto info = playHead->getPosition();

    if (! info.hasValue())
        return position;

    if (const auto bpm = info->getBpm())
        position.bpm = *bpm;

    if (const auto signature = info->getTimeSignature())
    {
        position.numerator = signature->numerator;
        position.denominator = signature->denominator;
    }

    if (const auto samples = info->getTimeInSamples())
    {
        position.signedSamplePosition = *samples;
        position.samplePosition = std::max<int64_t> (0, *samples);
    }

    // Uses the clamped position set just above, so a pre-roll reads as 0 seconds.
    position.seconds = sampleRate > 0.0 ? static_cast<double> (position.samplePosition) / sampleRate : 0.0;

    if (const auto quarters = info->getPpqPosition())
        position.quarterNotes = *quarters;

    if (const auto loop = info->getLoopPoints())
    {
        position.loopStart = loop->ppqStart;
        position.loopEnd = loop->ppqEnd;
    }

    position.playing = info->getIsPlaying();
    position.looping = info->getIsLooping();
    return position;
}

HostPosition HostPosition::advancedBy (int32_t samples, double sampleRate) const noexcept
{
    auto later = *this;
    later.signedSamplePosition += samples;
    // Clamped again from the signed value: -300 advanced by 512 gives 212, where advancing the
    // clamped 0 would give 512.
    later.samplePosition = std::max<int64_t> (0, later.signedSamplePosition);

    if (sampleRate > 0.0)
    {
        later.seconds = static_cast<double> (later.samplePosition) / sampleRate;
        // At 48 kHz and 120 BPM, 24000 samples are 0.5 s, or 1 quarter. The loop end is not
        // considered.
        later.quarterNotes += samples / sampleRate * bpm / 60.0;
    }

    return later;
}

bool HostPosition::isJump (int32_t hostSample, int32_t expected, int32_t lastHostSample, bool playing) noexcept
{
    if (! (hostSample != lastHostSample || playing))
        return false;

    // Two's-complement wrap without signed overflow; a wrapped difference of exactly -2^31 only
    // arises against the "none" mark, which counts as a jump unless the host is at 0.
    if (expected == TransportEntry::none)
        return hostSample != 0;

    // Expected 2147483647 against a wrapped host sample of -2147483644 gives 5, no jump. A
    // difference of 10 still passes; 11 is a jump.
    const auto wrapped = static_cast<int32_t> (static_cast<uint32_t> (hostSample) - static_cast<uint32_t> (expected));
    return std::llabs (static_cast<int64_t> (wrapped)) > jumpTolerance;
}
