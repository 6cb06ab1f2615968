#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

class SourceData;

/** Multiplies length samples from start of the buffer's first channelCount channels by the rising
    (fadeIn) or falling half of a periodic Hann window of 2 x length values, marking the buffer not
    clear. Nothing happens for a negative start or a range beyond the buffer's end. */
void applyHannFade (juce::AudioBuffer<float>& buffer, int32_t start, int32_t length, bool fadeIn, int32_t channelCount);

/** Value k of a periodic Hann window of 2 x halfLength values, rising over k < halfLength. */
float hannFadeValue (int32_t k, int32_t halfLength) noexcept;

/** Linear resampling of sourceCount values to destinationCount values: value k is read at
    sourceCount / destinationCount x k, and the last source value holds beyond it. An empty source
    gives zeros. */
void resampleCurveLinear (const float* source, float* destination, int32_t sourceCount, int32_t destinationCount);

/** Means over a frame and the two before it (as many as exist) of the curves every voice's
    synthesis follows: the fundamental (rawPitch), pitch, originalPitch and formantShift. */
struct RecentFrameMeans
{
    float rawPitch = 0.0f;
    float pitch = 0.0f;
    float originalPitch = 0.0f;
    float formantShift = 0.0f;
};

RecentFrameMeans recentFrameMeans (const SourceData& source, int32_t frame) noexcept;
