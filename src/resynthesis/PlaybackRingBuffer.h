#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

/** Finished two-channel audio at the output rate between the thread that renders a track ahead and
    the audio thread that plays it, with the timeline position (output-rate samples) of every slot.

    Not locked itself: the owner's lock guards every write, read and clear. The fill count may be
    peeked without it (it is only ever a moment's view). Writes never pass the free space and reads
    never pass the fill: what does not fit is not written, what is not there is not read. */
class PlaybackRingBuffer
{
public:
    static constexpr int32_t numChannels = 2;
    static constexpr int32_t capacity = 32768;

    PlaybackRingBuffer();

    /** Copies count samples of each channel from source (from sourceStart) in behind what the ring
        holds; slot k gets position firstPosition + k. A mono source fills both channels. Returns
        how many were written: at most the free space. */
    int32_t write (const juce::AudioBuffer<float>& source, int32_t sourceStart, int32_t count, int64_t firstPosition);

    /** As write, with silence. */
    int32_t writeSilence (int32_t count, int64_t firstPosition);

    /** Takes count samples (at most the fill) out into min(destination channels, 2) channels from
        destinationStart, copying when replace is set and adding otherwise. Returns the position of
        the middle of the block taken. */
    int64_t read (juce::AudioBuffer<float>& destination, int32_t destinationStart, int32_t count, bool replace);

    /** The position of the next sample a read takes; meaningful while the ring holds samples. */
    int64_t nextPosition() const noexcept    { return positionTable[static_cast<size_t> (readIndex)]; }

    /** Drops up to count samples from the front (at most the fill); returns how many went. */
    int32_t skip (int32_t count) noexcept;

    /** Empties the ring. */
    void clear() noexcept;

    int32_t getFill() const noexcept         { return fill.load (std::memory_order_relaxed); }
    int32_t getFreeSpace() const noexcept    { return capacity - getFill(); }

private:
    template <typename CopyRun>
    int32_t writeRuns (int32_t count, int64_t firstPosition, CopyRun&& copyRun);

    juce::AudioBuffer<float> samples { numChannels, capacity };
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    std::atomic<int32_t> fill { 0 };
    std::vector<int64_t> positionTable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackRingBuffer)
};
