#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/** Streaming two-channel sample-rate converter: a 32-tap windowed-sinc low-pass combined with
    linear interpolation. Downwards the signal is filtered, then interpolated; upwards (or at equal
    rates) interpolated, then filtered. State carries across blocks so they join without seams, and
    the filter delay is dropped once after every reset.

    One thread converts at a time. A new ratio may be set from another thread: it takes effect at the
    start of the next conversion, so a block in progress is never torn, and nothing allocates. */
class Resampler
{
public:
    static constexpr int32_t numChannels = 2;
    static constexpr int32_t ringSize = 32768;
    static constexpr int32_t taps = 32;

    explicit Resampler (bool stereo = true);

    /** Input samples per output sample (track rate / output rate). A different value rebuilds the
        kernel and resets the converter before the next conversion; the current value changes nothing. */
    void setRatio (float newRatio) noexcept;

    /** The ratio conversions currently run at (a pending new ratio shows after the next process). */
    float getRatio() const noexcept    { return ratio; }

    void reset() noexcept;

    /** Converts count input samples from inputStart and writes the produced samples to output from
        sample 0; returns how many were produced (possibly 0). An output shorter than
        maximumOutputFor (count) gets what fits; the rest stays for the next call. */
    int32_t process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                     int32_t inputStart, int32_t count);

    /** An upper bound of what process can produce from count input samples at the current ratio. */
    int32_t maximumOutputFor (int32_t count) const noexcept;

    /** The interpolation step: count samples out of the ring in the two given channels. */
    void resampleLinear (int32_t count, const float* ring0, const float* ring1, float* out0, float* out1) noexcept;

private:
    void applyPendingRatio() noexcept;
    int32_t processDown (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int32_t inputStart, int32_t count);
    int32_t processUp (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int32_t inputStart, int32_t count);
    int32_t dropLatency (juce::AudioBuffer<float>& output, int32_t produced) noexcept;
    float filterAt (const float* samples) noexcept;
    float* outputChannel (juce::AudioBuffer<float>& output, int channel) const noexcept;
    int32_t producible (const juce::AudioBuffer<float>& output) const noexcept;
    int32_t channelsInUse() const noexcept   { return stereo ? numChannels : 1; }

    bool stereo;
    float ratio = 0.0f;
    std::atomic<float> requestedRatio { 1.0f };
    juce::AudioBuffer<float> inputBuffer { numChannels, ringSize };
    juce::AudioBuffer<float> filteredBuffer { numChannels, ringSize };
    juce::AudioBuffer<float> historyBuffer { numChannels, taps };
    std::array<float, taps> kernel {};
    std::array<float, taps> scratch {};
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    int32_t available = 0;
    float fraction = 0.0f;
    int32_t latencyToDrop = 0;
};
