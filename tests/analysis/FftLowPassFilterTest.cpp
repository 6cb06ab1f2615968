/*
 * Feeds known signals to an FFT low-pass filter in overlapping blocks one hop apart and checks
 * what comes out: a constant settles to one, a low tone passes without a shift, a high tone is
 * held down, and a reset filter matches a new one. The output trails the input by a whole frame of
 * pushes, so the tests push well past one frame before judging the settled output.
 */
#include "analysis/FftLowPassFilter.h"

#include "support/FrameAnalysisDriver.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    struct Sizes
    {
        double rate;
        int32_t fftSize, hop;
    };

    // Both entries have fftSize / hop = 16, so a frame takes 16 pushes at either rate.
    const Sizes normalAndHighRate[] { { 44100.0, 4096, 256 }, { 96000.0, 8192, 512 } };

    /** Pushes the blocks of a signal one hop apart and returns the output read after push index
        `afterPush`, which covers the block pushed blocksPerFrame pushes earlier. */
    std::vector<float> outputAfter (FftLowPassFilter& filter, const std::vector<float>& signal, int afterPush)
    {
        const int32_t n = filter.getFftSize(), hop = filter.getHop();
        std::vector<float> block (static_cast<size_t> (n)), out (block.size());

        // afterPush is an index, so afterPush = 21 pushes 22 blocks. Nothing is reset first; the
        // filter carries on from its current state.
        for (int push = 0; push <= afterPush; ++push)
        {
            copyAnalysisBlock (signal, int64_t (push) * hop, n, hop, block.data());
            filter.pushBlock (block.data());
        }

        filter.readOutput (out.data());
        return out;
    }

    float largestError (const std::vector<float>& a, const std::vector<float>& b, size_t first, size_t end)
    {
        float error = 0.0f;
        for (size_t i = first; i < end; ++i)
            error = std::max (error, std::abs (a[i] - b[i]));
        return error;
    }
}

TEST (FftLowPassFilter, SettlesToOneOnAConstantOnceTheRingIsFull)
{
    for (const auto& s : normalAndHighRate)
    {
        FftLowPassFilter filter (1200.0f / float (s.rate), s.fftSize, s.hop);
        const int blocks = filter.getBlocksPerFrame();
        const std::vector<float> ones (size_t (s.fftSize), 1.0f);
        std::vector<float> out (ones.size());

        // The read after push p covers the block of push p - blocks; each of its hops sums the
        // blocks pushed over the hop, so the first blocks out lack the contributions of blocks that
        // were never pushed.
        for (int push = 0; push < 3 * blocks; ++push)
        {
            filter.pushBlock (ones.data());
            filter.readOutput (out.data());

            // With 16 blocks per frame, pushes 0 to 14 must still read low at the middle sample,
            // 15 to 30 go unchecked, and 31 to 47 must lie within 0.002 of one.
            if (push < blocks - 1)
            {
                EXPECT_LT (out[size_t (s.fftSize / 2)], 0.99f) << "push " << push << " at " << s.rate;
            }

            if (push >= 2 * blocks - 1)
            {
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_NEAR (out[i], 1.0f, 2e-3f) << "push " << push << " sample " << i << " at " << s.rate;
            }
        }
    }
}

TEST (FftLowPassFilter, PassesLowTonesWithoutDelayAndStopsHighOnes)
{
    for (const auto& s : normalAndHighRate)
    {
        const auto low = makeSine (s.rate, 2.0, 150.0, 0.5f);
        const auto high = makeSine (s.rate, 2.0, 2500.0, 0.5f);
        const int blocks = s.fftSize / s.hop;
        const int push = 3 * blocks;
        // A block starts half a frame and half a hop before its position. At 44.1 kHz, push 48
        // reads back block 32, which starts at 32 * 256 - 2048 - 128 = 6016.
        const int64_t blockStart = int64_t (push - blocks) * s.hop - s.fftSize / 2 - s.hop / 2;

        FftLowPassFilter lowFilter (1200.0f / float (s.rate), s.fftSize, s.hop);
        const auto lowOut = outputAfter (lowFilter, low, push);
        std::vector<float> expected (low.begin() + blockStart, low.begin() + blockStart + s.fftSize);

        // 150 Hz lies at the start of the kernel's transition band: slightly attenuated, never shifted.
        double inner = 0.0, energy = 0.0;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            inner += double (lowOut[i]) * expected[i];
            energy += double (expected[i]) * expected[i];
        }
        // Least-squares gain of the output against the input. Scaling the expected block by it
        // removes plain attenuation, so a shift stays visible: one sample at 44.1 kHz would leave
        // about 0.5 * 2 * pi * 150 / 44100 = 0.011, above the 0.002 limit.
        const auto gain = float (inner / energy);
        EXPECT_GT (gain, 0.9f) << s.rate;
        EXPECT_LT (gain, 1.01f) << s.rate;

        for (auto& v : expected)
            v *= gain;
        EXPECT_LT (largestError (lowOut, expected, 0, expected.size()), 0.002f)
            << "zero phase: the output lines up with the block pushed a frame earlier, at " << s.rate;

        FftLowPassFilter highFilter (1200.0f / float (s.rate), s.fftSize, s.hop);
        const auto highOut = outputAfter (highFilter, high, push);
        EXPECT_LT (*std::max_element (highOut.begin(), highOut.end()), 0.005f) << s.rate;
    }
}

TEST (FftLowPassFilter, ResetStartsAgainFromAnEmptyRing)
{
    const auto tone = makeHarmonicTone (44100.0, 1.0, 220.0, 10, 0.5f);
    FftLowPassFilter used (1200.0f / 44100.0f, 4096, 256), fresh (1200.0f / 44100.0f, 4096, 256);

    // 22 noise blocks are one frame and six more, so the reset comes partway through a frame.
    outputAfter (used, makeWhiteNoise (44100.0, 1.0, 0.3f, 3), 21);
    used.reset();

    EXPECT_EQ (outputAfter (used, tone, 40), outputAfter (fresh, tone, 40));
}
