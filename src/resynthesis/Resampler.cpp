/*
 * Converts a stream of samples from one rate to another, piece by piece, with two buffers that
 * swap roles by direction. Going down, the input buffer is a linear strip with filter history in
 * front and the filtered buffer is a ring the interpolator reads; going up, the input buffer is
 * the ring and the filtered buffer is the strip. Both paths share the read and write positions,
 * the count of unread samples and the fraction, so a ratio change must go through reset before
 * either path runs.
 */
#include "Resampler.h"

#include "dsp/SignalProcessing.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int32_t heldBack = 2;   // keeps interpolation from reading past the newest sample
}

Resampler::Resampler (bool isStereo)
    : stereo (isStereo)
{
    // Clears the buffers in full once; reset later clears only the filter history.
    inputBuffer.clear();
    filteredBuffer.clear();
    historyBuffer.clear();
    setRatio (1.0f);
    // The ratio starts at 0, so the stored 1.0 counts as a change and builds the first kernel.
    applyPendingRatio();
}

void Resampler::setRatio (float newRatio) noexcept
{
    requestedRatio.store (newRatio, std::memory_order_release);
}

void Resampler::applyPendingRatio() noexcept
{
    const float wanted = requestedRatio.load (std::memory_order_acquire);
    // Written as a negated comparison so that NaN is rejected along with zero and negative ratios.
    if (wanted == ratio || ! (wanted > 0.0f))
        return;

    ratio = wanted;
    fillLowPassKernel (taps, std::min (ratio, 1.0f / ratio), kernel.data());
    reset();
}

void Resampler::reset() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        // Only the history in front of a strip needs zeroing: with the available count at 0, ring
        // samples are overwritten before they are read.
        inputBuffer.clear (c, 0, taps);
        filteredBuffer.clear (c, 0, taps);
    }

    writeIndex = readIndex = available = 0;
    fraction = 0.0f;
    // The delay is half the kernel in samples of the rate the filter runs at. Going down that is
    // the input rate, so it is divided by the ratio: 16 input samples at ratio 2 are 8 output
    // samples.
    latencyToDrop = ratio > 1.0f ? static_cast<int32_t> (std::round (static_cast<float> (taps) * 0.5f / ratio)) : taps / 2;
}

int32_t Resampler::maximumOutputFor (int32_t count) const noexcept
{
    // The smaller of the current and the pending ratio gives the larger output, so the bound also
    // holds if the next conversion switches.
    const float r = std::min (ratio, requestedRatio.load (std::memory_order_relaxed));
    return static_cast<int32_t> (std::ceil (static_cast<float> (count + available + heldBack) / r)) + 1;
}

float Resampler::filterAt (const float* samples) noexcept
{
    // Products first, then their sum: the two vector steps the filter is made of.
    juce::FloatVectorOperations::multiply (scratch.data(), samples, kernel.data(), taps);

    float sum = 0.0f;
    for (const auto p : scratch)
        sum += p;
    return sum;
}

float* Resampler::outputChannel (juce::AudioBuffer<float>& output, int channel) const noexcept
{
    return channel < channelsInUse() && channel < output.getNumChannels() ? output.getWritePointer (channel) : nullptr;
}

int32_t Resampler::producible (const juce::AudioBuffer<float>& output) const noexcept
{
    // Rounding up may consume more than has arrived: at ratio 8 with 6 available, one sample is
    // produced from slots 0 and 1, and the count falls to -2. The next input makes up the
    // difference.
    const auto wanted = static_cast<int32_t> (std::round (static_cast<float> (available - heldBack) / ratio));
    return std::clamp (wanted, 0, output.getNumSamples());
}

void Resampler::resampleLinear (int32_t count, const float* ring0, const float* ring1, float* out0, float* out1) noexcept
{
    int32_t next = (readIndex + 1) % ringSize;

    for (int32_t i = 0; i < count; ++i)
    {
        if (out0 != nullptr)
            out0[i] = (ring0[next] - ring0[readIndex]) * fraction + ring0[readIndex];
        if (stereo && out1 != nullptr)
            out1[i] = (ring1[next] - ring1[readIndex]) * fraction + ring1[readIndex];

        fraction += ratio;
        // A ratio above 1 can step several samples at once: from fraction 0 at ratio 2.5, two
        // samples are passed and 0.5 remains.
        while (fraction >= 1.0f)
        {
            readIndex = next;
            next = (next + 1) % ringSize;
            --available;
            fraction -= 1.0f;
        }
    }
}

int32_t Resampler::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                            int32_t inputStart, int32_t count)
{
    applyPendingRatio();

    // The buffers hold one ring of samples, at the higher of the two rates; longer inputs go
    // through in pieces that fit.
    const auto fitting = static_cast<int32_t> (static_cast<float> (ringSize - 4 * taps) * std::min (ratio, 1.0f));
    // At ratio 0.1 a piece is 3264 input samples, about 32640 once interpolated, which still
    // leaves room for the history. The lower limit of 1 keeps the loop moving.
    const int32_t piece = std::clamp (fitting, 1, ringSize / 4);
    int32_t produced = 0;

    for (int32_t done = 0; done < count; done += piece)
    {
        const int32_t n = std::min (piece, count - done);
        // A view of the output's unused tail, so each piece lands directly behind the previous
        // one.
        juce::AudioBuffer<float> rest (output.getArrayOfWritePointers(), output.getNumChannels(), produced,
                                       output.getNumSamples() - produced);
        produced += ratio > 1.0f ? processDown (input, rest, inputStart + done, n)
                                 : processUp (input, rest, inputStart + done, n);
    }

    return produced;
}

int32_t Resampler::processDown (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                int32_t inputStart, int32_t count)
{
    for (int c = 0; c < channelsInUse(); ++c)
    {
        const int source = std::min (c, input.getNumChannels() - 1);
        inputBuffer.copyFrom (c, taps, input, source, inputStart, count);
    }

    for (int c = 0; c < channelsInUse(); ++c)
    {
        const auto* history = inputBuffer.getReadPointer (c);
        auto* ring = filteredBuffer.getWritePointer (c);
        int32_t slot = writeIndex;

        for (int32_t i = 0; i < count; ++i)
        {
            // The window covers the 32 samples before new sample i, so the history must sit
            // directly in front of the new input.
            ring[slot] = filterAt (history + i);
            slot = (slot + 1) % ringSize;
        }
    }

    // Advanced once, after both channels have written from the same start.
    writeIndex = (writeIndex + count) % ringSize;
    available += count;

    const int32_t produced = producible (output);
    if (produced > 0)
        resampleLinear (produced, filteredBuffer.getReadPointer (0), filteredBuffer.getReadPointer (1),
                        outputChannel (output, 0), outputChannel (output, 1));

    for (int c = 0; c < channelsInUse(); ++c)
    {
        // Goes through a separate buffer because the ranges overlap for short input: with a count
        // of 10, samples 10 to 41 move to 0 to 31.
        historyBuffer.copyFrom (c, 0, inputBuffer, c, count, taps);
        inputBuffer.copyFrom (c, 0, historyBuffer, c, 0, taps);
    }

    return dropLatency (output, produced);
}

int32_t Resampler::processUp (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                              int32_t inputStart, int32_t count)
{
    for (int c = 0; c < channelsInUse(); ++c)
    {
        const auto* source = input.getReadPointer (std::min (c, input.getNumChannels() - 1), inputStart);
        auto* ring = inputBuffer.getWritePointer (c);
        int32_t slot = writeIndex;

        for (int32_t i = 0; i < count; ++i)
        {
            ring[slot] = source[i];
            slot = (slot + 1) % ringSize;
        }
    }

    writeIndex = (writeIndex + count) % ringSize;
    available += count;

    const int32_t produced = producible (output);

    // Too little for the filter: keep the input for the next call.
    if (produced <= taps)
        return 0;

    resampleLinear (produced, inputBuffer.getReadPointer (0), inputBuffer.getReadPointer (1),
                    filteredBuffer.getWritePointer (0) + taps, filteredBuffer.getWritePointer (1) + taps);

    for (int c = 0; c < channelsInUse(); ++c)
    {
        const auto* interpolated = filteredBuffer.getReadPointer (c);
        if (auto* out = outputChannel (output, c))
            for (int32_t i = 0; i < produced; ++i)
                out[i] = filterAt (interpolated + i);

        // The newest taps samples are the next call's history.
        auto* history = filteredBuffer.getWritePointer (c);
        // The ranges may overlap, but a forward copy to a lower address reads each sample before
        // overwriting it.
        std::copy (history + produced, history + produced + taps, history);
    }

    return dropLatency (output, produced);
}

int32_t Resampler::dropLatency (juce::AudioBuffer<float>& output, int32_t produced) noexcept
{
    if (latencyToDrop <= 0 || produced <= 0)
        return produced;

    // The drop may span several calls: with 8 to drop, a first 5 samples vanish entirely and a
    // following 20 return 17.
    const int32_t dropped = std::min (latencyToDrop, produced);
    for (int c = 0; c < channelsInUse(); ++c)
        if (auto* out = outputChannel (output, c))
            std::copy (out + dropped, out + produced, out);

    latencyToDrop -= dropped;
    return produced - dropped;
}
