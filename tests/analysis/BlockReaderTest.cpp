/*
 * Compares the blocks that a BlockReader delivers with blocks cut directly from the same audio,
 * and counts how many source samples it reads for them. A reader is given its source, prepared and
 * then read by position; a new source needs preparing again. Positions one hop apart continue the
 * previous block, while other steps refill it, so the tests mix both and cross the two ends of the
 * source. For sources at another rate the reference is JUCE's own resampler, started where the
 * reader has to start after a jump.
 */
#include "analysis/BlockReader.h"
#include "analysis/BufferedAudioReader.h"

#include "support/MemoryAudioReader.h"
#include "support/SeededRandom.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    /** The block for a position as the plain slice of a target-rate signal: zeros outside
        [0, length), channel 0 the mean of the channels, then the channels. */
    juce::AudioBuffer<float> expectedBlock (const std::function<float (int, juce::int64)>& sampleAt, int channels,
                                            juce::int64 length, int blockSize, int hop, int position)
    {
        // One channel more than the source has, because channel 0 is taken by the mean.
        juce::AudioBuffer<float> block (channels + 1, blockSize);
        // The block begins half a block and half a hop before the position: for 4096 and 256 at
        // position 0 that is -(2048 + 128) = -2176.
        const juce::int64 start = (juce::int64) position - (blockSize / 2 + hop / 2);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = start + i;
            float mean = 0.0f;

            for (int c = 0; c < channels; ++c)
            {
                // sampleAt is called only for times inside the signal, so the callers' lambdas can
                // index their buffers without a check of their own.
                const float value = (t >= 0 && t < length) ? sampleAt (c, t) : 0.0f;
                block.setSample (c + 1, i, value);
                mean += value / (float) channels;
            }

            block.setSample (0, i, channels == 1 ? block.getSample (1, i) : mean);
        }

        return block;
    }

    juce::AudioBuffer<float> expectedSlice (const juce::AudioBuffer<float>& source, int blockSize, int hop, int position)
    {
        // The narrowing to int loses nothing, as t stays below the buffer's own sample count.
        return expectedBlock ([&] (int c, juce::int64 t) { return source.getSample (c, (int) t); },
                              source.getNumChannels(), source.getNumSamples(), blockSize, hop, position);
    }

    ::testing::AssertionResult blocksMatch (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                                            float tolerance = 1e-6f)
    {
        // Channels that only one of the two has are the caller's to check.
        for (int c = 0; c < std::min (actual.getNumChannels(), expected.getNumChannels()); ++c)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                if (std::abs (actual.getSample (c, i) - expected.getSample (c, i)) > tolerance)
                    return ::testing::AssertionFailure() << "channel " << c << " offset " << i << ": "
                                                         << actual.getSample (c, i) << " instead of "
                                                         << expected.getSample (c, i);

        return ::testing::AssertionSuccess();
    }

    // Counts sample frames, not values per channel: a full block of 4096 from a stereo source adds
    // 4096.
    juce::int64 samplesReadBy (const BlockReader& reader)
    {
        return reader.getBufferedReader()->getNumSamplesRead();
    }

    // The two geometries differ in block, hop and rate, which catches a size fixed to one of them.
    // Their blocks start 2176 and 4352 samples before the position.
    struct Geometry { int blockSize, hop; double rate; };
    const Geometry standardRate { 4096, 256, 44100.0 };
    const Geometry highRate { 8192, 512, 96000.0 };

    /** Reads the positions from a source at the target rate and compares every block with the slice. */
    void expectSlicesFor (const Geometry& g, int channels, int length, const std::vector<int>& positions)
    {
        // The seed depends on channels and hop only, for example 2 * 100 + 256 = 456, so repeated
        // calls for one geometry and length read the same audio and a failure can be reproduced.
        const auto samples = makeRandomAudio (channels, length, (uint32_t) (channels * 100 + g.hop));
        BlockReader reader (g.blockSize, g.hop, g.rate);
        reader.setSource (std::make_unique<MemoryAudioReader> (samples, g.rate));
        reader.prepare();
        EXPECT_FALSE (reader.isResampling());
        EXPECT_EQ (reader.getLengthAtTargetRate(), length);

        juce::AudioBuffer<float> block (channels + 1, g.blockSize);

        for (int position : positions)
        {
            reader.readBlock (block, position);
            // Ends this helper at the first wrong block, as one bad block in a sequential run can
            // spoil those after it. The calling test goes on with its next list of positions.
            ASSERT_TRUE (blocksMatch (block, expectedSlice (samples, g.blockSize, g.hop, position))) << "position " << position;
        }
    }

    std::vector<int> sequentialPositions (int first, int hop, int count)
    {
        std::vector<int> positions;

        for (int i = 0; i < count; ++i)
            positions.push_back (first + i * hop);

        return positions;
    }
}

TEST (BlockReader, FirstBlockStartsWithTheSilenceBeforeTheSource)
{
    const auto samples = makeRandomAudio (2, 10000, 1);
    BlockReader reader (4096, 256, 44100.0);
    reader.setSource (std::make_unique<MemoryAudioReader> (samples, 44100.0));
    reader.prepare();

    juce::AudioBuffer<float> block (3, 4096);
    reader.readBlock (block, 0);

    // 4096 / 2 + 256 / 2 = 2176, so at position 0 the first 2176 samples of the block lie before
    // the source and must be zero.
    EXPECT_EQ (reader.getCentreOffset(), 2176);
    // A default Range runs from 0 to 0, so equality means that every sample in the stretch is
    // zero.
    EXPECT_EQ (block.findMinMax (0, 0, 2176), juce::Range<float>());
    EXPECT_EQ (block.findMinMax (2, 0, 2176), juce::Range<float>());
    EXPECT_FLOAT_EQ (block.getSample (0, 2176), 0.5f * samples.getSample (0, 0) + 0.5f * samples.getSample (1, 0));
    EXPECT_TRUE (blocksMatch (block, expectedSlice (samples, 4096, 256, 0)));
}

TEST (BlockReader, BlocksEqualThePlainSliceForMonoAndStereo)
{
    for (const auto& g : { standardRate, highRate })
    {
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << "block " << g.blockSize << " channels " << channels);
            // With a block of 4096 this is 20517 samples, or 80 hops and a remainder. The first
            // list below then has 80 + 16 + 4 = 100 positions. Its last one, 25344, gives a block
            // starting at 23168, which is wholly beyond the end.
            const int length = 5 * g.blockSize + 37;    // not a whole number of hops

            // From the start to beyond the end, hop by hop: the tail carries the last samples, then zeros.
            expectSlicesFor (g, channels, length, sequentialPositions (0, g.hop, length / g.hop + g.blockSize / g.hop + 4));

            // Jumps forwards and back, partly before the start, beyond the end, then sequential again.
            expectSlicesFor (g, channels, length, { 3000, 3000 + g.hop, 3000 + 3 * g.hop, 100, 100 + g.hop, -g.blockSize,
                                                    length + 2 * g.blockSize, length - 10, length - 10 + g.hop, 0, 7 });

            // A seeded walk mixing hops and jumps.
            SeededRandom random ((uint32_t) channels);
            // About seven steps in ten are hops, so sequential runs of varying length alternate
            // with jumps to places up to a block outside the source. The fixed seed repeats the
            // same walk each time.
            std::vector<int> walk { 0 };

            for (int i = 0; i < 150; ++i)
                walk.push_back (random.uniform() < 0.7 ? walk.back() + g.hop
                                                       : (int) random.uniform (-g.blockSize, length + g.blockSize));

            expectSlicesFor (g, channels, length, walk);
        }
    }
}

TEST (BlockReader, ASequentialReadReadsOneHopAndAJumpRefillsTheBlock)
{
    BlockReader reader (4096, 256, 44100.0);
    reader.setSource (std::make_unique<MemoryAudioReader> (makeRandomAudio (2, 50000, 2), 44100.0));
    reader.prepare();
    juce::AudioBuffer<float> block (3, 4096);

    // The block covers 7824 to 11919, entirely inside the source, and nothing can be reused yet,
    // so all 4096 samples are read.
    reader.readBlock (block, 10000);
    EXPECT_EQ (samplesReadBy (reader), 4096);

    // Exactly one hop further: the reader keeps the overlap and fetches only the 256 new samples.
    reader.readBlock (block, 10256);
    EXPECT_EQ (samplesReadBy (reader), 4096 + 256);

    // Two hops further is already a jump. The whole block is read again, although 3584 of its
    // samples were in the previous one.
    reader.readBlock (block, 10768);
    EXPECT_EQ (samplesReadBy (reader), 2 * 4096 + 256);

    // A jump near the start reads only what lies after sample 0: 4096 - (2176 - 300).
    reader.readBlock (block, 300);
    EXPECT_EQ (samplesReadBy (reader), 3 * 4096 + 256 - 1876);
}

TEST (BlockReader, ReadsBeyondTheEndDeliverZerosWithoutReading)
{
    const int length = 3000;
    const auto samples = makeRandomAudio (1, length, 3);
    BlockReader reader (4096, 256, 44100.0);
    reader.setSource (std::make_unique<MemoryAudioReader> (samples, 44100.0));
    reader.prepare();
    juce::AudioBuffer<float> block (2, 4096);

    int position = 0;

    // Runs until a block starts at or after the end: position 5120 still starts at 2944, and 5376
    // starts at 3200 and ends the loop.
    for (; position - reader.getCentreOffset() < length; position += 256)
        reader.readBlock (block, position);

    const auto readSoFar = samplesReadBy (reader);
    // Each source sample has been read once: 1920 for the first block, four hops of 256, and the
    // last 56.
    EXPECT_EQ (readSoFar, length);

    // Sequentially, and after a jump further out once the source is exhausted.
    for (int p : { position, position + 256, position + 100000, position + 100256 })
    {
        reader.readBlock (block, p);
        EXPECT_EQ (block.findMinMax (0, 0, 4096), juce::Range<float>()) << "position " << p;
        EXPECT_EQ (block.findMinMax (1, 0, 4096), juce::Range<float>()) << "position " << p;
    }

    // The count has not moved, so neither the sequential reads nor the jump touched the source.
    EXPECT_EQ (samplesReadBy (reader), readSoFar);
}

TEST (BlockReader, FillsAsManyDestinationChannelsAsItHas)
{
    const auto mono = makeRandomAudio (1, 9000, 4);
    const auto stereo = makeRandomAudio (2, 9000, 5);
    const float untouched = 3.0f;

    {
        BlockReader reader (4096, 256, 44100.0);
        reader.setSource (std::make_unique<MemoryAudioReader> (mono, 44100.0));
        reader.prepare();
        juce::AudioBuffer<float> block (3, 4096);
        // The marker fills the channel that a mono source has no data for, so any write to it,
        // even of zeros, would show.
        juce::FloatVectorOperations::fill (block.getWritePointer (2), untouched, 4096);

        reader.readBlock (block, 5000);
        EXPECT_TRUE (blocksMatch (block, expectedSlice (mono, 4096, 256, 5000)));

        // Exact equality, without a tolerance: for a mono source, channel 0 has to be the same as
        // the only source channel.
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (block.getSample (0, i), block.getSample (1, i));

        // A range from 3 to 3 means that every sample still holds the marker.
        EXPECT_EQ (block.findMinMax (2, 0, 4096), juce::Range<float> (untouched, untouched));
    }

    {
        BlockReader reader (4096, 256, 44100.0);
        reader.setSource (std::make_unique<MemoryAudioReader> (stereo, 44100.0));
        reader.prepare();
        EXPECT_EQ (reader.getNumChannels(), 2);
        // A destination with a single channel receives only the mean of the two; blocksMatch then
        // compares just that channel.
        juce::AudioBuffer<float> meanOnly (1, 4096);

        reader.readBlock (meanOnly, 5000);
        EXPECT_TRUE (blocksMatch (meanOnly, expectedSlice (stereo, 4096, 256, 5000)));
    }
}

TEST (BlockReader, RelinkedSourceIsReadFromTheRequestedPosition)
{
    const auto first = makeRandomAudio (2, 20000, 6);
    const auto second = makeRandomAudio (1, 20000, 7);
    BlockReader reader (4096, 256, 44100.0);
    reader.setSource (std::make_unique<MemoryAudioReader> (first, 44100.0));
    reader.prepare();
    juce::AudioBuffer<float> block (3, 4096);

    reader.readBlock (block, 8000);

    // The next read would have been sequential for the old source.
    reader.setSource (std::make_unique<MemoryAudioReader> (second, 44100.0));
    reader.prepare();
    // One hop after the last read. A reader that kept its old state would shift samples of the
    // first source along and fetch only 256 from the second, so the new source has to force a full
    // refill.
    reader.readBlock (block, 8256);
    EXPECT_EQ (reader.getNumChannels(), 1);
    EXPECT_TRUE (blocksMatch (block, expectedSlice (second, 4096, 256, 8256)));

    // Sequential reading must also resume correctly from the refilled block.
    reader.readBlock (block, 8512);
    EXPECT_TRUE (blocksMatch (block, expectedSlice (second, 4096, 256, 8512)));
}

TEST (BlockReader, DoesNothingWithoutASource)
{
    BlockReader reader (4096, 256, 44100.0);
    // Preparing without a source is allowed and leaves defaults: two channels, the target rate as
    // source rate, and length 0.
    reader.prepare();
    EXPECT_EQ (reader.getNumChannels(), 2);
    EXPECT_EQ (reader.getSourceRate(), 44100.0);
    EXPECT_EQ (reader.getLengthAtTargetRate(), 0);

    juce::AudioBuffer<float> block (3, 4096);
    block.clear();
    // A single non-zero sample in a cleared block shows that readBlock returns without writing,
    // and does not even clear the block.
    block.setSample (1, 10, 0.25f);
    reader.readBlock (block, 0);
    EXPECT_EQ (block.getSample (1, 10), 0.25f);

    // Released readers delete an owned source and stop reading.
    reader.setSource (std::make_unique<MemoryAudioReader> (makeRandomAudio (1, 100, 8), 44100.0));
    // After the release the reader behaves as if no source had been set: the marker from above
    // must survive another read.
    reader.release();
    EXPECT_FALSE (reader.hasSource());
    reader.readBlock (block, 0);
    EXPECT_EQ (block.getSample (1, 10), 0.25f);
}

namespace
{
    /** The framework's resampler run over the whole source from one input position, in hop-sized
        pulls, as the reference for what the block reader must deliver after a jump there. */
    juce::AudioBuffer<float> resampledStream (const juce::AudioBuffer<float>& input, double sourceRate, double targetRate,
                                              juce::int64 inputStart, int numOutput, int chunk)
    {
        // MemoryAudioSource takes a non-const buffer and, with copying switched off, refers to it.
        // The copy therefore has to exist for as long as the source does.
        juce::AudioBuffer<float> copy (input);
        juce::MemoryAudioSource memory (copy, false, false);
        juce::ResamplingAudioSource resampler (&memory, false, input.getNumChannels());
        // The ratio is input samples per output sample: 48000 / 44100 is about 1.088.
        resampler.setResamplingRatio (sourceRate / targetRate);
        resampler.prepareToPlay (chunk, targetRate);
        // Has to come after prepareToPlay, which passes the call on to the memory source and
        // rewinds it to 0.
        memory.setNextReadPosition (inputStart);

        juce::AudioBuffer<float> output (input.getNumChannels(), numOutput);

        for (int done = 0; done < numOutput; done += chunk)
        {
            // The last chunk is cut to what remains, so the resampler does not write beyond the
            // output.
            juce::AudioSourceChannelInfo info (&output, done, std::min (chunk, numOutput - done));
            resampler.getNextAudioBlock (info);
        }

        return output;
    }
}

TEST (BlockReader, ResamplesOtherRatesToTheTargetRate)
{
    struct Case { double sourceRate; double targetRate; int blockSize; int hop; };

    for (const auto& c : { Case { 48000.0, 44100.0, 4096, 256 }, Case { 22050.0, 44100.0, 4096, 256 },
                           Case { 192000.0, 96000.0, 8192, 512 } })
    {
        SCOPED_TRACE (testing::Message() << c.sourceRate << " to " << c.targetRate);
        // For 48000 Hz this gives 28811 samples, which become 26470 at 44100 Hz. The odd 11 keeps
        // the length from being a round number in either rate.
        const int sourceLength = (int) (0.6 * c.sourceRate) + 11;
        const auto samples = makeRandomAudio (2, sourceLength, 9);

        BlockReader reader (c.blockSize, c.hop, c.targetRate);
        reader.setSource (std::make_unique<MemoryAudioReader> (samples, c.sourceRate));
        reader.prepare();
        ASSERT_TRUE (reader.isResampling());

        const juce::int64 length = reader.getLengthAtTargetRate();
        EXPECT_EQ (length, std::llround (sourceLength * c.targetRate / c.sourceRate));

        // A jump to a position, then hop by hop past the end.
        const int jump = c.blockSize * 3 + c.hop / 2;
        const juce::int64 firstSample = jump - reader.getCentreOffset();
        // The interpolation depends on where the resampler starts, so the reference has to start
        // at the same input sample as the reader. In the first case the block of position 12416
        // begins at 10240, and 10240 * 48000 / 44100 rounds to 11146.
        const auto reference = resampledStream (samples, c.sourceRate, c.targetRate,
                                                std::llround ((double) firstSample * c.sourceRate / c.targetRate),
                                                (int) (length - firstSample) + 2 * c.blockSize, c.hop);

        // The reference begins at firstSample, not at 0. The index cannot become negative, because
        // the positions only rise from the jump.
        auto sampleAt = [&] (int channel, juce::int64 t) { return reference.getSample (channel, (int) (t - firstSample)); };
        juce::AudioBuffer<float> block (3, c.blockSize);

        // Runs a little past the end, so the last blocks show the tail of the source giving way to
        // zeros.
        for (int position = jump; position - reader.getCentreOffset() < length + c.hop; position += c.hop)
        {
            reader.readBlock (block, position);
            ASSERT_TRUE (blocksMatch (block, expectedBlock (sampleAt, 2, length, c.blockSize, c.hop, position)))
                << "position " << position;
        }
    }
}

TEST (BlockReader, ResampledToneKeepsItsFrequency)
{
    const double sourceRate = 48000.0, targetRate = 44100.0, frequency = 1000.0;
    const auto tone = makeSine (sourceRate, 1.0, frequency);
    juce::AudioBuffer<float> source (1, (int) tone.size());
    source.copyFrom (0, 0, tone.data(), (int) tone.size());

    BlockReader reader (4096, 256, targetRate);
    reader.setSource (std::make_unique<MemoryAudioReader> (source, sourceRate));
    reader.prepare();

    juce::AudioBuffer<float> block (2, 4096);
    // The block covers 17824 to 21919 of about 44100 samples, so it holds the tone alone, without
    // silence from either end.
    reader.readBlock (block, 20000);

    // A 1000 Hz tone at 44100 Hz has 4096 * 1000 / 44100 = 92.9 cycles per block.
    int upwardCrossings = 0;

    for (int i = 1; i < 4096; ++i)
        if (block.getSample (0, i - 1) < 0.0f && block.getSample (0, i) >= 0.0f)
            ++upwardCrossings;

    // Whole crossings can differ from 92.9 by a fraction, so 92 and 93 pass. Samples passed
    // through without resampling would give 4096 * 1000 / 48000 = 85.3 and fail.
    EXPECT_NEAR (upwardCrossings, 4096.0 * frequency / targetRate, 1.0);
}
