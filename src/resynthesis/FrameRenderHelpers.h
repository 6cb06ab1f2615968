#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

class SourceData;

/** The largest gain a frame's level edit gives. */
constexpr float maxLevelGain = 20.0f;

/** The gain of a level edit: the edited level over the analysed one (each with a small floor)
    times the frame's gain, from 0 to maxLevelGain. Values that give no ratio (NaN, from damaged
    data) are silence. */
float levelGain (float level, float originalLevel, float gain) noexcept;

/** The gain of the level edit of a frame of the source. */
float levelGain (const SourceData& source, int32_t frame) noexcept;

/** Multiplies count samples by a gain that starts at start and grows by step a sample. */
void applyGainRamp (float* samples, int32_t count, float start, float step) noexcept;

/** The gains of the left and right side for a volume factor and a pan from -1 (left) to 1
    (right): the side panned away from falls linearly to 0, the other keeps the volume. */
std::array<float, 2> sideGains (double volume, double pan) noexcept;

/** Writes count samples into channels 0 and 1 of destination (those it has) from the first
    sourceCount samples of the same channels of source: copied when the counts agree, otherwise
    stretched by resampleCurveLinear. */
void stretchFrame (const juce::AudioBuffer<float>& source, int32_t sourceCount, juce::AudioBuffer<float>& destination,
                   int32_t count);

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
