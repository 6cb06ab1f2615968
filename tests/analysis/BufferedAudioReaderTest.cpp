/*
 * Checks a reader that wraps another audio reader and serves requests from a small cache of
 * blocks. Most tests wrap an in-memory source, read ranges through readRange and let expectSlice
 * compare them with the original samples, where anything outside the source must be zero. The
 * source also logs its reads and how many overlapped, so caching and locking can be judged as well
 * as sample values.
 */
#include "analysis/BufferedAudioReader.h"

#include "support/MemoryAudioReader.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    constexpr int cacheBlock = BufferedAudioReader::cacheBlockSize;

    /** Reads through the framework's float read into a buffer prefilled with a marker value. */
    juce::AudioBuffer<float> readRange (juce::AudioFormatReader& reader, int channels, juce::int64 start, int count)
    {
        juce::AudioBuffer<float> out (channels, count);

        // A sample the reader never writes stays at 7, so a range it should have cleared cannot
        // pass as silence by luck.
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (out.getWritePointer (c), 7.0f, count);

        // The framework passes sample memory as int pointers even for floating-point readers; the
        // reader must store floats through them, since nothing converts the values afterwards.
        std::vector<int*> pointers;

        for (int c = 0; c < channels; ++c)
            pointers.push_back (reinterpret_cast<int*> (out.getWritePointer (c)));

        // Calling readSamples directly means that clearing outside the source has to come from the
        // reader itself, not from AudioFormatReader::read.
        EXPECT_TRUE (reader.readSamples (pointers.data(), channels, 0, start, count));
        return out;
    }

    // Expects the source samples from start onwards and zero elsewhere. With start -30, i = 0
    // gives t = -30 and expects 0, while i = 30 gives t = 0 and expects the first source sample.
    void expectSlice (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& source, juce::int64 start)
    {
        for (int c = 0; c < actual.getNumChannels(); ++c)
        {
            for (int i = 0; i < actual.getNumSamples(); ++i)
            {
                const auto t = start + i;
                const bool inside = c < source.getNumChannels() && t >= 0 && t < source.getNumSamples();
                const float expected = inside ? source.getSample (c, (int) t) : 0.0f;

                // The comparison is exact because a cache copies samples and has no rounding to
                // excuse. The first mismatch ends the whole check, later channels included, to
                // keep the log short.
                if (actual.getSample (c, i) != expected)
                {
                    ADD_FAILURE() << "channel " << c << " sample " << t << ": " << actual.getSample (c, i)
                                  << " instead of " << expected;
                    return;
                }
            }
        }
    }
}

TEST (BufferedAudioReader, TakesTheSourceDescriptionAndDeclaresFloat)
{
    // The raw pointer is kept only to compare identities at the end; ownership passes to the
    // unique_ptr.
    auto* source = new MemoryAudioReader (makeRandomAudio (2, 1000, 1), 48000.0);
    source->metadataValues.set ("Key", "Value");
    // Posing as a 16-bit integer source shows that the 32-bit float format expected below is the
    // wrapper's own and not copied.
    source->bitsPerSample = 16;
    source->usesFloatingPointData = false;

    BufferedAudioReader reader { std::unique_ptr<juce::AudioFormatReader> (source) };
    EXPECT_EQ (reader.sampleRate, 48000.0);
    EXPECT_EQ (reader.lengthInSamples, 1000);
    EXPECT_EQ (reader.numChannels, 2u);
    EXPECT_EQ (reader.metadataValues["Key"], "Value");
    EXPECT_EQ (reader.getFormatName(), "Memory");
    EXPECT_EQ (reader.bitsPerSample, 32u);
    EXPECT_TRUE (reader.usesFloatingPointData);
    EXPECT_EQ (reader.getSourceReader(), source);
}

TEST (BufferedAudioReader, ReadsEqualThePlainSliceOfTheSource)
{
    const int length = 3 * cacheBlock + 1234;
    const auto samples = makeRandomAudio (2, length, 2);
    MemoryAudioReader source (samples, 44100.0);
    BufferedAudioReader reader (source);

    struct Case { juce::int64 start; int count; int channels; };
    // One reader serves these cases in turn, so each starts with the cache the previous one left.
    const Case cases[] = {
        { 0, 256, 2 },                                  // start of the first block
        { cacheBlock - 100, 300, 2 },                   // across a block boundary
        { 5, 2 * cacheBlock + 17, 2 },                  // longer than the cache holds
        { length - 50, 200, 2 },                        // past the end: cleared
        { length + 10, 64, 2 },                         // wholly past the end
        { -30, 100, 2 },                                // before the start: cleared
        { 40000, 500, 1 },                              // fewer destination channels
        { 20000, 500, 3 },                              // a channel the source lacks is cleared
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "start " << c.start << " count " << c.count);
        expectSlice (readRange (reader, c.channels, c.start, c.count), samples, c.start);
    }

    // A random walk of small reads, as the block readers make them.
    SeededRandom random (3);

    for (int i = 0; i < 200; ++i)
    {
        const auto start = (juce::int64) random.uniform (-500.0, length + 500.0);
        // The added 1 rules out empty reads.
        const int count = 1 + (int) random.uniform (0.0, 600.0);
        expectSlice (readRange (reader, 2, start, count), samples, start);
    }
}

TEST (BufferedAudioReader, KeepsTheNeighbouringBlockAndDropsDistantOnes)
{
    // The source is exactly eight blocks long, so its end shortens none of the block reads checked
    // below.
    MemoryAudioReader source (makeRandomAudio (1, 8 * cacheBlock, 4), 44100.0);
    BufferedAudioReader reader (source);
    using Starts = std::vector<juce::int64>;

    readRange (reader, 1, 100, 256);
    EXPECT_EQ (reader.getCachedBlockStarts(), Starts { 0 });

    readRange (reader, 1, cacheBlock - 128, 256);
    EXPECT_EQ (reader.getCachedBlockStarts(), (Starts { 0, cacheBlock }));
    EXPECT_EQ (reader.getNumBlocksLoaded(), 2);

    // A step back is served from memory.
    readRange (reader, 1, 200, 256);
    EXPECT_EQ (reader.getNumBlocksLoaded(), 2);

    // Block 5 adjoins neither block 0 nor block 1, so both are expected to go, not just the older
    // one.
    readRange (reader, 1, 5 * cacheBlock + 7, 256);
    EXPECT_EQ (reader.getCachedBlockStarts(), Starts { 5 * cacheBlock });

    // Stepping back across a boundary keeps the block after it.
    readRange (reader, 1, 5 * cacheBlock - 10, 20);
    // The list follows load order, not position: block 5 was already held and block 4 came in
    // after it.
    EXPECT_EQ (reader.getCachedBlockStarts(), (Starts { 5 * cacheBlock, 4 * cacheBlock }));

    readRange (reader, 1, 3 * cacheBlock, 10);
    EXPECT_EQ (reader.getCachedBlockStarts(), (Starts { 4 * cacheBlock, 3 * cacheBlock }));
    // Blocks 0, 1, 5, 4 and 3 were loaded once each.
    EXPECT_EQ (reader.getNumBlocksLoaded(), 5);

    // Every source read was one whole block.
    for (const auto& read : source.getReads())
    {
        EXPECT_EQ (read.first % cacheBlock, 0);
        EXPECT_EQ (read.second, cacheBlock);
    }

    EXPECT_EQ ((juce::int64) source.getReads().size(), reader.getNumBlocksLoaded());
}

TEST (BufferedAudioReader, ConvertsAnIntegerFileReaderToFloat)
{
    const auto samples = makeRandomAudio (2, cacheBlock + 3000, 5);
    const auto wav = makeWavFile (samples, 44100.0, 16);
    auto direct = makeWavReader (wav);
    ASSERT_NE (direct, nullptr);
    // With a floating-point source there would be no integer conversion to test.
    ASSERT_FALSE (direct->usesFloatingPointData);

    juce::AudioBuffer<float> expected (2, (int) direct->lengthInSamples);
    direct->read (&expected, 0, expected.getNumSamples(), 0, true, true);

    BufferedAudioReader reader (makeWavReader (wav));
    juce::AudioBuffer<float> actual (2, expected.getNumSamples());
    reader.read (&actual, 0, actual.getNumSamples(), 0, true, true);

    expectSlice (actual, expected, 0);
}

TEST (BufferedAudioReaderThreads, WrappersOfOneSourceReadItOneAtATime)
{
    const int length = 12 * cacheBlock;
    const auto samples = makeRandomAudio (2, length, 6);
    MemoryAudioReader source (samples, 44100.0);

    // Each thread builds its own wrapper, so the threads share the source but no cache. Exclusion
    // therefore has to work across wrappers, not merely within one.
    auto readRandomly = [&] (uint32_t seed)
    {
        BufferedAudioReader reader (source);
        SeededRandom random (seed);

        for (int i = 0; i < 300; ++i)
        {
            const auto start = (juce::int64) random.uniform (0.0, (double) length);
            const int count = 1 + (int) random.uniform (0.0, 2000.0);
            expectSlice (readRange (reader, 2, start, count), samples, start);
        }
    };

    std::thread first (readRandomly, 7u), second (readRandomly, 8u), third (readRandomly, 9u);
    first.join();
    second.join();
    third.join();

    EXPECT_EQ (source.getMaxConcurrentReads(), 1);
}
