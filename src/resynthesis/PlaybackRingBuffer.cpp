/*
 * Moves blocks of audio into and out of a fixed circular store, keeping a timeline position beside
 * each slot. Both kinds of write go through writeRuns, which splits a block where the storage
 * ends, while read and skip take from the other end. The two indices are equal both when the ring
 * is empty and when it is full, so the fill count alone tells these apart. It is updated by a load
 * and a separate store, so two updates must not overlap.
 */
#include "PlaybackRingBuffer.h"

#include <algorithm>

PlaybackRingBuffer::PlaybackRingBuffer()
    : positionTable (static_cast<size_t> (capacity), 0)
{
    samples.clear();
}

template <typename CopyRun>
int32_t PlaybackRingBuffer::writeRuns (int32_t count, int64_t firstPosition, CopyRun&& copyRun)
{
    const int32_t n = std::clamp (count, 0, getFreeSpace());
    int32_t done = 0;

    while (done < n)
    {
        // A run stops at the end of the storage: with writeIndex at 32000 and n = 1000, 768
        // samples go to the tail and the next run puts 232 at slot 0.
        const int32_t run = std::min (n - done, capacity - writeIndex);
        copyRun (writeIndex, done, run);

        for (int32_t k = 0; k < run; ++k)
            positionTable[static_cast<size_t> (writeIndex + k)] = firstPosition + done + k;

        writeIndex = (writeIndex + run) % capacity;
        done += run;
    }

    fill.store (getFill() + n, std::memory_order_relaxed);
    return n;
}

int32_t PlaybackRingBuffer::write (const juce::AudioBuffer<float>& source, int32_t sourceStart, int32_t count, int64_t firstPosition)
{
    const int sourceChannels = source.getNumChannels();

    if (sourceChannels == 0 || sourceStart < 0)
        return 0;

    count = std::min (count, source.getNumSamples() - sourceStart);

    return writeRuns (count, firstPosition, [&] (int32_t slot, int32_t offset, int32_t run)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            samples.copyFrom (channel, slot, source, std::min (channel, sourceChannels - 1), sourceStart + offset, run);
    });
}

int32_t PlaybackRingBuffer::writeSilence (int32_t count, int64_t firstPosition)
{
    return writeRuns (count, firstPosition, [&] (int32_t slot, int32_t, int32_t run)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            samples.clear (channel, slot, run);
    });
}

int64_t PlaybackRingBuffer::read (juce::AudioBuffer<float>& destination, int32_t destinationStart, int32_t count, bool replace)
{
    const int32_t n = std::clamp (count, 0, std::min (getFill(), destination.getNumSamples() - destinationStart));
    // Looked up before readIndex moves. For n = 512 this is the position of the 257th sample; on
    // an empty ring it is whatever the slot at readIndex last held, initially 0.
    const int64_t middle = positionTable[static_cast<size_t> ((readIndex + n / 2) % capacity)];
    const int channels = std::min (destination.getNumChannels(), static_cast<int> (numChannels));

    if (n <= 0 || destinationStart < 0)
        return middle;

    for (int32_t done = 0; done < n;)
    {
        const int32_t run = std::min (n - done, capacity - readIndex);

        for (int channel = 0; channel < channels; ++channel)
        {
            // The flag speaks for the whole storage, so adding can be skipped: silence changes
            // nothing.
            if (samples.hasBeenCleared())
            {
                if (replace)
                    destination.clear (channel, destinationStart + done, run);
            }
            else if (replace)
            {
                destination.copyFrom (channel, destinationStart + done, samples, channel, readIndex, run);
            }
            else
            {
                destination.addFrom (channel, destinationStart + done, samples, channel, readIndex, run);
            }
        }

        readIndex = (readIndex + run) % capacity;
        done += run;
    }

    fill.store (getFill() - n, std::memory_order_relaxed);
    return middle;
}

int32_t PlaybackRingBuffer::skip (int32_t count) noexcept
{
    const int32_t n = std::clamp (count, 0, getFill());
    readIndex = (readIndex + n) % capacity;
    fill.store (getFill() - n, std::memory_order_relaxed);
    return n;
}

void PlaybackRingBuffer::clear() noexcept
{
    // Samples and positions stay in place; with a fill of 0 no read copies them, and later writes
    // replace them.
    writeIndex = 0;
    readIndex = 0;
    fill.store (0, std::memory_order_relaxed);
}
