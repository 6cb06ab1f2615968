/*
 * Checks an engine that analyses blocks of audio and synthesises them again: its derived sizes,
 * its band layout, what reset clears and whether frames allocate. A frame is three calls in order:
 * phaseVocoderFrame returns a track, multiResolutionFrame analyses the same block, and
 * synthesiseFrame takes the track and writes the output. Analysis alone leaves the engine clean,
 * synthesis makes it dirty, and reset clears state just in the dirty case.
 */
#include "AllocationCounter.h"
#include "EngineDriver.h"

#include "dsp/SignalProcessing.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
    // One engine size: the first row holds constructor arguments, the second the values expected
    // from them. These are block / 2, block / 512, block / 4 + 1 and block / 16, so 4096 gives
    // 2048, 8, 1025 and 256.
    struct Configuration
    {
        int32_t blockSize, hopSize, maxBands;
        int32_t halfBlockSize, historyStep, slotCapacity, largestBandWindowHalf;
    };

    // The two engine sizes and the constants they derive.
    const Configuration configurations[] = {
        { 4096, 256, 200, 2048, 8, 1025, 256 },
        { 8192, 512, 400, 4096, 16, 2049, 512 },
    };

    // Works out the expected size separately from the engine: the smallest power of two not below
    // (2 * band + 2) * maxFundamental, kept between 64 and the block size. Band 2 at 60 gives 360
    // and so 512; band 0 at 1 gives 2, raised to 64.
    int32_t expectedTransformSize (int32_t band, float maxFundamental, int32_t blockSize)
    {
        const auto exponent = static_cast<int32_t> (std::ceil (std::log2 (static_cast<double> (2 * band + 2) * maxFundamental)));
        return std::clamp (1 << exponent, 64, blockSize);
    }
}

TEST (ResynthesisEngine, DerivedConstantsOfBothSizes)
{
    for (const auto& c : configurations)
    {
        const ResynthesisEngine engine (c.blockSize, c.hopSize, c.maxBands, 10.0f, 60.0f);
        SCOPED_TRACE (c.blockSize);

        EXPECT_EQ (engine.getHalfBlockSize(), c.halfBlockSize);
        EXPECT_EQ (engine.getHopsPerBlock(), 16);
        EXPECT_EQ (engine.getHalfHopsPerBlock(), 8);
        EXPECT_EQ (engine.getCentreOffset(), c.halfBlockSize);
        // At 4096 the span is 10240 samples, which in steps of 8 makes the history length of 1280;
        // half a block makes the 256 delay steps. The larger size doubles both span and step, so
        // the counts stay the same.
        EXPECT_EQ (engine.getHistorySpan(), c.halfBlockSize + 2 * c.blockSize);
        EXPECT_EQ (engine.getHistoryStep(), c.historyStep);
        EXPECT_EQ (engine.getHistoryDelaySteps(), 256);
        EXPECT_EQ (engine.getHistoryLength(), 1280);
        EXPECT_EQ (engine.getSlotCapacity(), c.slotCapacity);
        EXPECT_EQ (engine.getSlotCount(), 9);
        EXPECT_EQ (engine.getMaxBands(), c.maxBands);
        EXPECT_EQ (engine.getSlotIndex(), 0);
        EXPECT_EQ (engine.getRingIndex(), 0);
        EXPECT_FALSE (engine.isDirty());

        // Band windows from 32 samples up: J = M / 16 halves, each undoing the analysis window over
        // the central 2J samples and laying a Hann window of 2J over them.
        for (int32_t m = 32; m <= c.blockSize; m *= 2)
        {
            const auto& window = engine.getBandWindow (m);
            const int32_t j = m / 16;
            ASSERT_EQ (static_cast<int32_t> (window.size()), 2 * j);
            EXPECT_EQ (window[0], 0.0f);

            const auto outer = makeHannWindow (2 * j, false);
            const auto inner = makeHannWindow (m, false);
            // Multiplying back by the analysis window avoids dividing by it. The offset m / 2 - j
            // centres the 2J samples: for M = 32, J is 2 and inner is read from 14 to 17.
            for (int32_t i = 0; i < 2 * j; ++i)
                EXPECT_NEAR (window[static_cast<size_t> (i)] * inner[static_cast<size_t> (m / 2 - j + i)], outer[static_cast<size_t> (i)], 1e-6f);
        }

        EXPECT_EQ (engine.getBandWindow (c.blockSize).size(), static_cast<size_t> (2 * c.largestBandWindowHalf));
    }
}

TEST (ResynthesisEngine, FundamentalRangeSizesTheBands)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        int32_t config;
        float minimum, maximum;
        int32_t activeBands;
        float effectiveMaximum;
    };

    // The band count is floor (half block / minimum), capped at maxBands: the last row gives 4096
    // / 20 = 204.8, so 204. The maximum leaves the count alone and sets the transform sizes.
    const Case cases[] = {
        { 0, 10.0f, 60.0f, 200, 60.0f },      // the preview engines
        { 0, 30.0f, 40.0f, 68, 40.0f },       // floor (2048 / 30)
        { 0, 0.5f, nan, 200, 1.0f },          // both replaced by 1
        { 0, 1.0f, 1.0f, 200, 1.0f },
        { 0, 2048.0f, 3000.0f, 1, 3000.0f },
        { 1, 10.0f, 60.0f, 400, 60.0f },      // floor (4096 / 10) = 409, capped at 400
        { 1, 20.0f, 25.0f, 204, 25.0f },
    };

    for (const auto& c : cases)
    {
        const auto& config = configurations[c.config];
        // Starts from a range that gives 136 or 273 bands, counts that no case expects, so the
        // checks pass only if setFundamentalRange recomputes them.
        ResynthesisEngine engine (config.blockSize, config.hopSize, config.maxBands, 15.0f, 15.0f);
        engine.setFundamentalRange (c.minimum, c.maximum);
        SCOPED_TRACE (testing::Message() << config.blockSize << " " << c.minimum << " " << c.maximum);

        EXPECT_EQ (engine.getActiveBands(), c.activeBands);
        for (int32_t band = 0; band < config.maxBands; ++band)
            ASSERT_EQ (engine.getBandTransformSize (band), expectedTransformSize (band, c.effectiveMaximum, config.blockSize)) << band;
    }

    // The figures for (10, 60) at 4096: 128, 256, 512, 512, 1024, ... and 4096 from band 17 on.
    const ResynthesisEngine preview (4096, 256, 200, 10.0f, 60.0f);
    const int32_t firstSizes[] = { 128, 256, 512, 512, 1024 };
    for (int32_t band = 0; band < 5; ++band)
        EXPECT_EQ (preview.getBandTransformSize (band), firstSizes[band]);
    // Band 16 asks for 34 * 60 = 2040, which just fits 2048. Band 17 asks for 36 * 60 = 2160 and
    // moves up to 4096, where the block size caps the higher bands.
    EXPECT_EQ (preview.getBandTransformSize (16), 2048);
    EXPECT_EQ (preview.getBandTransformSize (17), 4096);
    EXPECT_EQ (preview.getBandTransformSize (199), 4096);
}

TEST (ResynthesisEngine, ResetActsOnlyAfterSynthesis)
{
    const auto tone = makeHarmonicTone (44100.0, 0.5, 215.0, 20, 0.5f);
    ResynthesisEngine engine (4096, 256, 200, 15.0f, 25.0f);

    // Analysis alone moves the phase state but leaves the engine clean: reset keeps it all.
    for (int frame = 0; frame < 4; ++frame)
    {
        engine.phaseVocoderFrame (tone.data() + frame * 256, 20.0f, 1.0f, 1.0f, 256, false, false);
        engine.multiResolutionFrame (tone.data() + frame * 256, 20.0f, false);
    }

    const float phase = engine.getFundamentalPhase(), endPhase = engine.getFundamentalEndPhase();
    // With a phase of zero, the comparison after reset would hold whether it was cleared or not.
    ASSERT_NE (phase, 0.0f);
    engine.reset();
    EXPECT_EQ (engine.getFundamentalPhase(), phase);
    EXPECT_EQ (engine.getFundamentalEndPhase(), endPhase);
    // The entry holds floor (2048 / 20) = 102 bands for the frame's own fundamental, not the 136
    // that the range minimum of 15 allows.
    EXPECT_EQ (engine.getRingBandCount (0), 102);

    // One synthesised frame makes it dirty; reset then returns to the start state, except the ring
    // index, which only the constructor sets.
    std::vector<float> output (4 * 4096);
    const float* track = engine.phaseVocoderFrame (tone.data() + 1024, 20.0f, 1.0f, 1.0f, 256, false, false);
    engine.multiResolutionFrame (tone.data() + 1024, 20.0f, false);
    engine.synthesiseFrame (output.data(), 20.0f, 1.0f, 1.0f, 256, 1.0f, false, true, 1.0f, 256, track, 0.0f);
    EXPECT_TRUE (engine.isDirty());
    EXPECT_EQ (engine.getSlotIndex(), 1);

    const int32_t ring = engine.getRingIndex();
    engine.reset();
    EXPECT_FALSE (engine.isDirty());
    EXPECT_EQ (engine.getSlotIndex(), 0);
    EXPECT_EQ (engine.getHistoryWritePos(), 0);
    EXPECT_EQ (engine.getFundamentalPhase(), 0.0f);
    EXPECT_EQ (engine.getFundamentalEndPhase(), 0.0f);
    EXPECT_EQ (engine.getRingIndex(), ring);
    for (int32_t entry = 0; entry < 3; ++entry)
    {
        EXPECT_EQ (engine.getRingBandCount (entry), 0);
        EXPECT_EQ (engine.getRingFundamentalBin (entry), 0.0f);
    }
}

TEST (ResynthesisEngine, ResetEngineRendersLikeANewOne)
{
    // After a reset the engine must sound exactly as a freshly built one: nothing of the previous
    // run (slots, histories, phases) may leak into the new one.
    const auto tone = makeHarmonicTone (44100.0, 0.6, 180.0, 30, 0.5f);
    const auto other = makeHarmonicTone (44100.0, 0.6, 260.0, 30, 0.5f);
    // 180 Hz lies at about bin 16.7 and 260 Hz at about bin 24.1, both inside the range of 10 to
    // 30 given to the engines.
    const auto frame = [] (int) { EngineDriver::Frame f; f.fundamentalBin = 180.0f * 4096.0f / 44100.0f; f.pitchFactor = 0.8f; return f; };
    const auto otherFrame = [] (int) { EngineDriver::Frame f; f.fundamentalBin = 260.0f * 4096.0f / 44100.0f; f.voiced = false; return f; };

    ResynthesisEngine fresh (4096, 256, 200, 10.0f, 30.0f);
    const auto expected = EngineDriver (fresh).run (tone, frame);

    ResynthesisEngine used (4096, 256, 200, 10.0f, 30.0f);
    // Each run gets a new driver, so only the engine can carry state over. Its ring index outlives
    // the reset, so the output must not depend on where in the ring a run begins.
    EngineDriver (used).run (other, otherFrame);
    used.reset();
    const auto actual = EngineDriver (used).run (tone, frame);

    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ (actual[i], expected[i]) << i;
}

TEST (ResynthesisEngine, FrameOperationsDoNotAllocate)
{
    // Every buffer exists from construction on: a frame, a reset and a new range allocate nothing,
    // in both block modes and with every kind of harmonic mapping.
    const auto tone = makeHarmonicTone (44100.0, 0.5, 215.0, 30, 0.5f);
    const std::vector<float> gains (10, 1.5f);
    ResynthesisEngine engine (4096, 256, 200, 10.0f, 30.0f);
    std::vector<float> output (4 * 4096);

    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";

    // The counter itself sees an allocation.
    {
        // The probe's scope ends before the real counter starts. A count of 1 here shows that a
        // later 0 means no allocation rather than a counter that sees nothing.
        const AllocationCounter probe;
        const auto allocated = std::make_unique<int> (1);
        ASSERT_EQ (probe.count(), 1);
    }

    // Starts after the tone, gains, output and engine are built, as their own allocations would
    // count. Building a test message or container inside the loop could allocate too and spoil the
    // result.
    const AllocationCounter counter;

    for (int frame = 0; frame < 16; ++frame)
    {
        const bool doubleBlock = frame >= 12;
        const float pitchFactor = frame % 3 == 0 ? 0.7f : 1.3f;
        const int32_t length = (frame % 2 == 0 ? 256 : 512);
        const float* block = tone.data() + frame * 256;
        const float* track = engine.phaseVocoderFrame (block, 20.0f, pitchFactor, 1.0f, length, frame == 0, doubleBlock);
        engine.multiResolutionFrame (block, 20.0f, doubleBlock);
        engine.synthesiseFrame (output.data(), 20.0f * pitchFactor, pitchFactor, frame == 9 ? 28.5f : 1.0f, length, 1.0f,
                                false, frame % 4 != 0, 1.0f, 256, track, 0.0f, &gains);
        if (frame == 10)
        {
            // Eleven frames have been synthesised by now, so the engine is dirty and the reset
            // does its full work. Frames 11 to 15 then run on the new range, which still holds the
            // fundamental of 20, and the last four use double blocks.
            engine.reset();
            engine.setFundamentalRange (15.0f, 25.0f);
        }
    }

    EXPECT_EQ (counter.count(), 0);
}
