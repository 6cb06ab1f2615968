#include "analysis/SignalProcessing.h"
#include "resynthesis/FrameRenderHelpers.h"

#include <gtest/gtest.h>

#include <vector>

TEST (FrameRenderHelpers, ResampleCurveLinearInterpolatesAndHoldsTheLastValue)
{
    struct Case
    {
        std::vector<float> source;
        int32_t destinationCount;
        std::vector<float> expected;
    };

    const Case cases[] = {
        { { 0, 1, 2, 3 }, 8, { 0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3 } },
        { { 0, 1, 2, 3 }, 4, { 0, 1, 2, 3 } },
        { { 0, 2, 4, 6, 8, 10 }, 4, { 0, 3, 6, 9 } },
        { { 4, 8 }, 3, { 4, 4 + 8.0f / 3.0f, 8 } },
        { { 7 }, 3, { 7, 7, 7 } },
        { {}, 2, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        std::vector<float> destination (static_cast<size_t> (c.destinationCount), -1.0f);
        resampleCurveLinear (c.source.data(), destination.data(), static_cast<int32_t> (c.source.size()), c.destinationCount);

        for (size_t k = 0; k < destination.size(); ++k)
            EXPECT_NEAR (destination[k], c.expected[k], 1.0e-5f) << c.source.size() << " to " << c.destinationCount << ", value " << k;
    }
}

TEST (FrameRenderHelpers, ResampleCurveLinearMatchesAPlainInterpolation)
{
    // 512 synthesised samples stretched into a 300-sample frame.
    std::vector<float> source (512);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = std::sin (0.05f * static_cast<float> (i));

    std::vector<float> destination (300);
    resampleCurveLinear (source.data(), destination.data(), 512, 300);

    for (size_t k = 0; k < destination.size(); ++k)
    {
        const double a = 512.0 / 300.0 * static_cast<double> (k);
        const auto j = static_cast<size_t> (a);
        const double expected = j + 1 < source.size() ? source[j] + (source[j + 1] - source[j]) * (a - static_cast<double> (j)) : source[j];
        EXPECT_NEAR (destination[k], expected, 1.0e-5) << k;
    }
}

TEST (FrameRenderHelpers, HannFadesUseHalfAWindowOfTwiceTheLength)
{
    const int32_t length = 256;
    const auto window = makeHannWindow (2 * length, false);

    for (const bool fadeIn : { true, false })
    {
        juce::AudioBuffer<float> buffer (3, 1024);
        for (int channel = 0; channel < 3; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 2.0f, 1024);

        applyHannFade (buffer, 100, length, fadeIn, 2);

        for (int32_t k = 0; k < length; ++k)
        {
            const float w = window[static_cast<size_t> (fadeIn ? k : length + k)];
            EXPECT_FLOAT_EQ (buffer.getSample (0, 100 + k), 2.0f * w);
            EXPECT_FLOAT_EQ (buffer.getSample (1, 100 + k), 2.0f * w);
        }

        EXPECT_EQ (buffer.getSample (0, 99), 2.0f);
        EXPECT_EQ (buffer.getSample (0, 100 + length), 2.0f);
        EXPECT_EQ (buffer.findMinMax (2, 0, 1024), juce::Range<float> (2.0f, 2.0f)) << "only the channels asked for";
    }
}

TEST (FrameRenderHelpers, HannFadesOutsideTheBufferChangeNothing)
{
    struct Case
    {
        int32_t start, length;
    };

    for (const auto& c : { Case { 900, 256 }, Case { -1, 16 }, Case { 0, 1025 } })
    {
        juce::AudioBuffer<float> buffer (2, 1024);
        buffer.clear();
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 1024);

        applyHannFade (buffer, c.start, c.length, true, 2);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (buffer.findMinMax (channel, 0, 1024), juce::Range<float> (1.0f, 1.0f)) << c.start << ", " << c.length;
    }
}
