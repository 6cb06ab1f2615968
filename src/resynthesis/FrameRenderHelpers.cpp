/*
 * Small calculations for rendering a frame: level and pan gains, ramps, fades, linear resampling
 * and averages over recent frames. The functions keep no state and work on the caller's buffers or
 * SourceData curves. Frame indices are not checked, so the caller must keep them inside the
 * curves.
 */
#include "FrameRenderHelpers.h"

#include "model/SourceData.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float twoPi = 6.283185307179586f;
    constexpr float levelFloor = 0.0001f;
}

float levelGain (float level, float originalLevel, float gain) noexcept
{
    // The floor keeps the division defined at an original level of 0: with both levels 0 the ratio
    // is the gain itself.
    const float ratio = (level + levelFloor) / (originalLevel + levelFloor) * gain;

    // std::clamp would turn an undefined ratio into a limit; it gets no gain instead.
    return std::isnan (ratio) ? 0.0f : std::clamp (ratio, 0.0f, maxLevelGain);
}

float levelGain (const SourceData& source, int32_t frame) noexcept
{
    const auto i = static_cast<size_t> (frame);
    return levelGain (source.level[i], source.originalLevel[i], source.gain[i]);
}

void applyGainRamp (float* samples, int32_t count, float start, float step) noexcept
{
    for (int32_t k = 0; k < count; ++k)
        samples[k] *= start + step * static_cast<float> (k);
}

std::array<float, 2> sideGains (double volume, double pan) noexcept
{
    // Only the side away from the pan is lowered: pan 0.5 at volume 1 gives 0.5 and 1, pan 0 gives
    // 1 and 1.
    return { static_cast<float> (std::min (1.0, 1.0 - pan) * volume),
             static_cast<float> (std::min (1.0, 1.0 + pan) * volume) };
}

void stretchFrame (const juce::AudioBuffer<float>& source, int32_t sourceCount, juce::AudioBuffer<float>& destination,
                   int32_t count)
{
    for (int channel = 0; channel < std::min ({ 2, source.getNumChannels(), destination.getNumChannels() }); ++channel)
    {
        if (sourceCount == count)
            destination.copyFrom (channel, 0, source, channel, 0, count);
        else
            resampleCurveLinear (source.getReadPointer (channel), destination.getWritePointer (channel), sourceCount, count);
    }
}

float hannFadeValue (int32_t k, int32_t halfLength) noexcept
{
    // The values makeHannWindow (2 x halfLength, periodic) gives, without building the window.
    return 0.5f * (1.0f - std::cos (twoPi * static_cast<float> (k) / static_cast<float> (2 * halfLength)));
}

void applyHannFade (juce::AudioBuffer<float>& buffer, int32_t start, int32_t length, bool fadeIn, int32_t channelCount)
{
    // The sum is formed in 64 bits so that it cannot overflow. A range outside the buffer leaves
    // the samples unchanged.
    if (start < 0 || length < 0 || static_cast<int64_t> (start) + length > buffer.getNumSamples())
        return;

    // A fade-out starts at the peak of the window. For length 4 the factors are 0, 0.146, 0.5,
    // 0.854 in and 1, 0.854, 0.5, 0.146 out, which add up to 1 at each sample.
    const int32_t offset = fadeIn ? 0 : length;
    const int channels = std::min (channelCount, buffer.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel, start);

        for (int32_t k = 0; k < length; ++k)
            samples[k] *= hannFadeValue (offset + k, length);
    }
}

void resampleCurveLinear (const float* source, float* destination, int32_t sourceCount, int32_t destinationCount)
{
    if (destinationCount <= 0)
        return;

    if (sourceCount <= 0)
    {
        std::fill (destination, destination + destinationCount, 0.0f);
        return;
    }

    const double ratio = static_cast<double> (sourceCount) / static_cast<double> (destinationCount);
    const int32_t last = sourceCount - 1;
    int32_t j = 0;

    for (int32_t k = 0; k < destinationCount; ++k)
    {
        const double a = ratio * k;

        // The index only moves forward, as a grows with k. Resampling {0, 1} to 4 values reads at
        // 0, 0.5, 1 and 1.5 and gives 0, 0.5, 1, 1: past the last point its value is held.
        while (j < last && static_cast<double> (j + 1) <= a)
            ++j;

        destination[k] = j == last ? source[j]
                                   : source[j] + (source[j + 1] - source[j]) * static_cast<float> (a - j);
    }
}

RecentFrameMeans recentFrameMeans (const SourceData& source, int32_t frame) noexcept
{
    constexpr size_t span = 3;
    const auto f = static_cast<size_t> (frame);
    // The index is unsigned, so the test avoids a wrap below 0. Frame 5 averages frames 3 to 5,
    // frame 1 only 0 and 1.
    const size_t first = f >= span - 1 ? f - (span - 1) : 0;
    const auto count = static_cast<float> (f - first + 1);

    RecentFrameMeans sums;

    for (size_t j = first; j <= f; ++j)
    {
        sums.rawPitch += source.rawPitch[j];
        sums.pitch += source.pitch[j];
        sums.originalPitch += source.originalPitch[j];
        sums.formantShift += source.formantShift[j];
    }

    return { sums.rawPitch / count, sums.pitch / count, sums.originalPitch / count, sums.formantShift / count };
}
