/*
 * Checks a sample rate converter that works block by block, using exact output counts, a directly
 * computed filter and a fitted sine. The ratio is input rate over output rate, so values above 1
 * give fewer samples than were fed in. Some tests pass a whole input through the convert helper,
 * which joins the blocks; others call process directly to control the output size or the moment of
 * a ratio change. The converter carries state between calls, so joined-up output needs consecutive
 * input.
 */
#include "resynthesis/Resampler.h"

#include "dsp/SignalProcessing.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    // The left vector sets the length. The right one must not be longer, and a shorter one would
    // leave the end of channel 1 uninitialised.
    juce::AudioBuffer<float> stereoOf (const std::vector<float>& left, const std::vector<float>& right)
    {
        juce::AudioBuffer<float> buffer (2, int (left.size()));
        buffer.copyFrom (0, 0, left.data(), int (left.size()));
        buffer.copyFrom (1, 0, right.data(), int (right.size()));
        return buffer;
    }

    /** Runs the whole input through in blocks and returns both output channels joined up. */
    std::array<std::vector<float>, 2> convert (Resampler& resampler, const juce::AudioBuffer<float>& input, int blockSize,
                                               std::vector<int>* producedPerBlock = nullptr)
    {
        std::array<std::vector<float>, 2> joined;
        // Sized once and reused for each block, so the ratio has to be set before convert is
        // called.
        juce::AudioBuffer<float> out (2, resampler.maximumOutputFor (blockSize) + 64);

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, input.getNumSamples() - start);
            const int produced = resampler.process (input, out, start, n);
            if (producedPerBlock != nullptr)
                producedPerBlock->push_back (produced);
            for (int c = 0; c < 2; ++c)
                joined[size_t (c)].insert (joined[size_t (c)].end(), out.getReadPointer (c), out.getReadPointer (c) + produced);
        }

        return joined;
    }
}

TEST (Resampler, RatioOneKeepsTwoBackAndDropsTheFilterDelay)
{
    Resampler resampler;
    const auto input = stereoOf (makeSine (44100, 0.1, 440), makeSine (44100, 0.1, 660));
    std::vector<int> produced;
    convert (resampler, input, 512, &produced);

    // Start-up costs 18 samples once: 2 inputs are held back for the next call and 16 outputs are
    // dropped as filter delay, leaving 494. Later blocks regain 2 held samples and hold 2 new
    // ones, so they give 512.
    EXPECT_EQ (produced[0], 512 - 2 - 16);
    for (size_t i = 1; i + 1 < produced.size(); ++i)
        EXPECT_EQ (produced[i], 512) << "block " << i;
}

TEST (Resampler, RatioOneIsTheLowPassAtFullBand)
{
    // At ratio 1 every output is the 32-tap kernel with cutoff 1 applied to the input, delayed by
    // the 16 dropped samples and the 2 held back.
    Resampler resampler;
    const auto noise = makeWhiteNoise (44100, 0.05, 0.3f, 9);
    const auto input = stereoOf (noise, noise);
    const auto out = convert (resampler, input, 300);
    const auto kernel = makeLowPassKernel (32, 1.0f);

    for (size_t i = 40; i < 1500; ++i)
    {
        // Output i (after dropping 16) is filtered sample 16 + i, which reads input 16 + i - 32 ...
        double expected = 0.0;
        for (int k = 0; k < 32; ++k)
        {
            // For i = 40 the taps read inputs 24 (k = 0) to 55 (k = 31), so the comparison begins
            // clear of the start of the noise.
            const long t = long (i) + 16 + k - 32;
            expected += kernel[size_t (k)] * (t >= 0 ? noise[size_t (t)] : 0.0f);
        }
        ASSERT_NEAR (out[0][i], expected, 1e-5) << "sample " << i;
    }
}

TEST (Resampler, DownwardFirstBlockIsShortenedByTheScaledDelay)
{
    Resampler resampler;
    const float ratio = 48000.0f / 44100.0f;
    resampler.setRatio (ratio);
    const auto input = stereoOf (makeSine (48000, 0.1, 440), makeSine (48000, 0.1, 440));
    std::vector<int> produced;
    convert (resampler, input, 1024, &produced);

    // 1022 / 1.0884 rounds to 939, and the delay shrinks with the ratio to 16 / 1.0884 = 14.7,
    // rounded to 15, so the first block gives 924.
    EXPECT_EQ (produced[0], int (std::round ((1024 - 2) / ratio)) - 15);
    EXPECT_FLOAT_EQ (resampler.getRatio(), ratio);
}

TEST (Resampler, UpwardBlocksAndCarryOver)
{
    Resampler resampler;
    resampler.setRatio (44100.0f / 96000.0f);
    const auto input = stereoOf (makeSine (44100, 0.2, 440), makeSine (44100, 0.2, 440));
    std::vector<int> produced;
    convert (resampler, input, 256, &produced);

    // 256 / (44100 / 96000) = 557.3 per block on average; the leftover fraction moves single blocks.
    double sum = 0.0;
    // The first two blocks and the short last one are left out, so neither start-up nor the
    // remainder pulls the average. Of 35 blocks, 32 are summed.
    for (size_t i = 2; i + 1 < produced.size(); ++i)
    {
        EXPECT_NEAR (produced[i], 557, 3) << "block " << i;
        sum += produced[i];
    }
    EXPECT_NEAR (sum / double (produced.size() - 3), 557.3, 0.3);

    // A block that would give 32 or fewer samples gives none and is converted with the next one.
    Resampler small;
    small.setRatio (44100.0f / 96000.0f);
    juce::AudioBuffer<float> out (2, 1024);
    // With 2 held back, 14 inputs are worth about 30 outputs, so all 16 stay stored. The next call
    // uses 270 of 272 inputs, rounding 587.8 to 588 and dropping 16 to give 572. When raising the
    // rate, the dropped delay stays at 16.
    EXPECT_EQ (small.process (input, out, 0, 16), 0);
    EXPECT_EQ (small.process (input, out, 16, 256), int (std::round (270 / (44100.0f / 96000.0f))) - 16);
}

TEST (Resampler, SettingTheSameRatioKeepsTheStateAnotherResetsIt)
{
    const auto input = stereoOf (makeSine (44100, 0.05, 440), makeSine (44100, 0.05, 440));
    juce::AudioBuffer<float> out (2, 2048);

    Resampler resampler;
    resampler.process (input, out, 0, 512);
    // A full 512 can come out next only if the held samples and the spent delay survive this call;
    // a reset would give 494 again.
    resampler.setRatio (1.0f);
    EXPECT_EQ (resampler.process (input, out, 512, 512), 512) << "state kept";

    resampler.setRatio (0.5f);
    EXPECT_EQ (resampler.process (input, out, 1024, 512), (512 - 2) * 2 - 16) << "reset: two held back and the delay dropped";
}

TEST (Resampler, BlockSizeDoesNotChangeTheOutput)
{
    for (const float ratio : { 1.0f, 44100.0f / 48000.0f, 48000.0f / 44100.0f, 96000.0f / 44100.0f, 44100.0f / 192000.0f })
    {
        const auto input = stereoOf (makeWhiteNoise (48000, 0.3, 0.3f, 1), makeWhiteNoise (48000, 0.3, 0.3f, 2));
        Resampler a, b;
        a.setRatio (ratio);
        b.setRatio (ratio);
        const auto big = convert (a, input, 4000);
        const auto small = convert (b, input, 77);
        const auto common = std::min (big[0].size(), small[0].size());
        // The two runs may end at different points, so only the common length is compared. This
        // bound keeps the comparison from being nearly empty: at ratio 1 it demands over 12000 of
        // the 14400 samples.
        ASSERT_GT (common, size_t (0.25 * 48000 / ratio)) << "ratio " << ratio;

        for (size_t i = 0; i < common; ++i)
        {
            ASSERT_EQ (big[0][i], small[0][i]) << "ratio " << ratio << ", sample " << i;
            ASSERT_EQ (big[1][i], small[1][i]) << "ratio " << ratio << ", sample " << i;
        }
    }
}

TEST (Resampler, ConvertsASineToTheOutputRate)
{
    struct Case { double from, to; };

    for (const auto& [from, to] : { Case { 44100, 48000 }, Case { 48000, 44100 }, Case { 96000, 44100 }, Case { 44100, 192000 } })
    {
        Resampler resampler;
        resampler.setRatio (float (from / to));
        const auto sine = makeSine (from, 0.5, 1000.0, 0.5f);
        const auto out = convert (resampler, stereoOf (sine, sine), 512);

        // Least-squares fit of a 1 kHz sine at the output rate: amplitude and residual.
        double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
        const size_t first = 2000, last = out[0].size() - 100;
        for (size_t i = first; i < last; ++i)
        {
            const double w = 2.0 * M_PI * 1000.0 * double (i) / to;
            const double c = std::cos (w), s = std::sin (w), y = out[0][i];
            cc += c * c; ss += s * s; cs += c * s; yc += y * c; ys += y * s;
        }
        // Solves the two normal equations for y = a cos w + b sin w. Fitting both terms makes the
        // result independent of the converter's delay, which only shifts the phase; the amplitude
        // is then hypot (a, b).
        const double det = cc * ss - cs * cs;
        const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;

        double residual = 0.0;
        for (size_t i = first; i < last; ++i)
        {
            const double w = 2.0 * M_PI * 1000.0 * double (i) / to;
            residual += std::pow (out[0][i] - (a * std::cos (w) + b * std::sin (w)), 2.0);
        }

        EXPECT_NEAR (std::hypot (a, b), 0.5, 0.01) << from << " -> " << to;
        EXPECT_LT (std::sqrt (residual / double (last - first)), 0.005) << from << " -> " << to;
        EXPECT_EQ (out[0], out[1]) << "equal channels stay equal";
    }
}

TEST (Resampler, MonoConvertsOnlyTheFirstChannel)
{
    // The output below has one channel, so convert, which reads two, cannot be used here.
    Resampler mono (false);
    const auto input = stereoOf (makeSine (44100, 0.05, 440), makeSine (44100, 0.05, 880));
    juce::AudioBuffer<float> out (1, 2048);
    EXPECT_EQ (mono.process (input, out, 0, 1024), 1024 - 18);
}

TEST (Resampler, ShortOutputGetsWhatFitsAndKeepsTheRest)
{
    Resampler resampler;
    resampler.setRatio (2.0f);
    const auto input = stereoOf (makeSine (88200, 0.1, 440), makeSine (88200, 0.1, 440));
    juce::AudioBuffer<float> tiny (2, 100), roomy (2, 4096);

    const int first = resampler.process (input, tiny, 0, 2048);
    // About 1023 samples are due but only 100 fit; the others have to come out of the next call
    // together with its own.
    EXPECT_LE (first, 100);
    const int second = resampler.process (input, roomy, 2048, 2048);
    EXPECT_NEAR (first + second + 8, 2048 - 1, 2) << "nothing lost: about (4096 - 2) / 2 minus the delay of 8";
}

TEST (ResamplerThreads, RatioChangesFromAnotherThreadNeverTearAConversion)
{
    Resampler resampler;
    const auto sine = makeSine (48000, 0.1, 500.0, 0.5f);
    const auto input = stereoOf (sine, sine);
    // Sized before the other thread starts, since the ratio can change between calls. The smallest
    // ratio, 0.459, yields about 2.2 times as many samples as ratio 1, which the factor of 4
    // covers.
    juce::AudioBuffer<float> out (2, resampler.maximumOutputFor (256) * 4);
    std::atomic<bool> done { false };

    std::thread changer ([&]
    {
        const float ratios[] { 1.0f, 48000.0f / 44100.0f, 44100.0f / 96000.0f, 2.0f };
        for (int i = 0; i < 5000; ++i)
            resampler.setRatio (ratios[i % 4]);
        done = true;
    });

    float peak = 0.0f;
    int blocks = 0;
    // Runs until all 5000 changes are made, and for at least 100 blocks if the changer finishes
    // early. Start positions cycle from 0 to 3840, so reads end by sample 4096 of 4800.
    while (! done.load() || blocks < 100)
    {
        const int produced = resampler.process (input, out, (blocks * 256) % 4096, 256);
        ASSERT_LE (produced, out.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < produced; ++i)
                peak = std::max (peak, std::abs (out.getSample (c, i)));
        ++blocks;
    }

    changer.join();
    EXPECT_LT (peak, 0.6f) << "every block converted at one ratio";
}
