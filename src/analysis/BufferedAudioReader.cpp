/*
 * Serves float reads from a small cache of fixed-size blocks in front of another reader. A read is
 * cut at block boundaries; each piece is looked up in the cache, and a miss loads the block around
 * it, evicting distant blocks first. Loading goes through a lock shared by all instances that wrap
 * the same source reader, so several caches can use one source from different threads. The cache
 * itself has no lock, so one instance serves one thread at a time.
 */
#include "BufferedAudioReader.h"

#include "analysis/FloatReaderFormat.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
    /** One lock per wrapped source reader, alive while any BufferedAudioReader wraps it. */
    class SourceReaderLocks
    {
    public:
        static std::shared_ptr<juce::CriticalSection> acquire (const juce::AudioFormatReader* reader)
        {
            auto& registry = get();
            const std::lock_guard<std::mutex> guard (registry.mutex);

            // A new entry and an expired one both fail to lock below, so an address used again by
            // a later reader simply gets a fresh lock. The weak pointer keeps the registry from
            // holding locks alive itself.
            auto& entry = registry.locks[reader];

            if (auto existing = entry.lock())
                return existing;

            auto created = std::make_shared<juce::CriticalSection>();
            entry = created;
            return created;
        }

        static void release (const juce::AudioFormatReader* reader, std::shared_ptr<juce::CriticalSection>& lock)
        {
            auto& registry = get();
            const std::lock_guard<std::mutex> guard (registry.mutex);

            // The reset comes before the expiry test, so that the last holder finds its entry
            // expired and removes it, while any other holder keeps it. Both happen under the
            // registry mutex, so no acquire can slip in between.
            lock.reset();

            if (auto entry = registry.locks.find (reader); entry != registry.locks.end() && entry->second.expired())
                registry.locks.erase (entry);
        }

    private:
        static SourceReaderLocks& get()
        {
            // Never destroyed: readers held by other statics are released at exit, after any
            // static of this file would already be gone.
            static auto* registry = new SourceReaderLocks();
            return *registry;
        }

        std::mutex mutex;
        std::map<const juce::AudioFormatReader*, std::weak_ptr<juce::CriticalSection>> locks;
    };

    // Rounds down to a block boundary: with blocks of 1000, position 2500 gives 2000. Division
    // truncates towards zero, so the position must not be negative.
    juce::int64 blockStartOf (juce::int64 position, juce::int64 blockSize) noexcept
    {
        return (position / blockSize) * blockSize;
    }

    // The int pointers really address floats, because the reader declares floating-point data.
    // Null channels are ones the caller does not want.
    void clearChannels (int* const* destChannels, int numDestChannels, int offset, int numSamples)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (auto* dest = destChannels[channel])
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (dest) + offset, numSamples);
    }
}

BufferedAudioReader::BufferedAudioReader (juce::AudioFormatReader& sourceReader)
    : BufferedAudioReader (juce::OptionalScopedPointer<juce::AudioFormatReader> (sourceReader))
{
}

BufferedAudioReader::BufferedAudioReader (std::unique_ptr<juce::AudioFormatReader> sourceReader)
    : BufferedAudioReader (juce::OptionalScopedPointer<juce::AudioFormatReader> (std::move (sourceReader)))
{
}

BufferedAudioReader::BufferedAudioReader (juce::OptionalScopedPointer<juce::AudioFormatReader> sourceReader)
    : juce::AudioFormatReader (nullptr, sourceReader != nullptr ? sourceReader->getFormatName() : juce::String()),
      source (std::move (sourceReader))
{
    jassert (source != nullptr);

    if (source != nullptr)
    {
        takeFormatAsFloat (*this, *source);
        sourceLock = SourceReaderLocks::acquire (source);
    }
    else
    {
        // Without a source the length stays 0, so reads yield silence, still written as floats.
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }
}

BufferedAudioReader::~BufferedAudioReader()
{
    // The lock goes before the source reader, which the member then deletes when it owns it.
    if (source != nullptr)
        SourceReaderLocks::release (source, sourceLock);
}

bool BufferedAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                       juce::int64 startSampleInFile, int numSamples)
{
    if (destChannels == nullptr || numSamples <= 0)
        return true;

    // A read from -300 for 1000 samples gives 300 zeros, then 700 samples from position 0.
    if (startSampleInFile < 0)
    {
        const auto silence = (int) std::min<juce::int64> (-startSampleInFile, numSamples);
        clearChannels (destChannels, numDestChannels, startOffsetInDestBuffer, silence);
        startOffsetInDestBuffer += silence;
        numSamples -= silence;
        startSampleInFile = 0;
    }

    // Takes numSamples by reference and cuts it to what lies before the end; a start at or past
    // the end leaves it zero or negative, and the loop below does not run.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    auto position = startSampleInFile;
    auto offset = startOffsetInDestBuffer;

    // Each pass copies up to the end of one block: with blocks of 1000, 300 samples from 900 take
    // 100 from the first block and 200 from the next.
    while (numSamples > 0)
    {
        auto* block = findBlock (position);

        if (block == nullptr)
        {
            loadBlock (position);
            block = findBlock (position);
        }

        // Zeroes the rest and stops, since trying the same position again would never advance.
        if (block == nullptr)
        {
            clearChannels (destChannels, numDestChannels, offset, numSamples);
            break;
        }

        const auto count = (int) std::min<juce::int64> (block->end - position, numSamples);
        const auto blockOffset = (int) (position - block->start);

        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            auto* dest = reinterpret_cast<float*> (destChannels[channel]);

            if (dest == nullptr)
                continue;

            if (channel < block->samples.getNumChannels())
                juce::FloatVectorOperations::copy (dest + offset, block->samples.getReadPointer (channel, blockOffset), count);
            else
                juce::FloatVectorOperations::clear (dest + offset, count);
        }

        // Counts sample frames served from blocks, not the silence before the start or past the
        // end.
        samplesRead += count;
        position += count;
        offset += count;
        numSamples -= count;
    }

    return true;
}

void BufferedAudioReader::loadBlock (juce::int64 position)
{
    const auto start = blockStartOf (std::max<juce::int64> (0, position), blockSize);

    if (source == nullptr || start >= lengthInSamples || findBlock (start) != nullptr)
        return;

    // Neighbours of the new block stay (a step back, or the next hop across a boundary, hits the
    // cache); anything further away goes. The most recently loaded neighbours are kept first.
    const auto windowStart = start - (juce::int64) blockSize * (maxBlocks - 1);
    // With blocks of 1000, maxBlocks 3 and a new start of 5000, the window is 3000 to 8000: a
    // block at 3000 stays, one at 2000 ends on the edge and goes.
    const auto windowEnd = std::min (lengthInSamples, start + (juce::int64) blockSize * maxBlocks);

    std::vector<std::unique_ptr<CachedBlock>> kept, dropped;

    // The newest block is last, so walking backwards favours recent loads, and inserting at the
    // front restores the oldest-to-newest order. The limit of maxBlocks - 1 leaves room for the
    // new block.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    {
        const bool near = (*it)->end > windowStart && (*it)->start < windowEnd;

        if (near && (int) kept.size() < maxBlocks - 1)
            kept.insert (kept.begin(), std::move (*it));
        else
            dropped.push_back (std::move (*it));
    }

    // Reusing an evicted block spares an allocation; its old samples are overwritten in fillBlock.
    auto block = dropped.empty() ? std::make_unique<CachedBlock>() : std::move (dropped.back());
    fillBlock (*block, start);

    kept.push_back (std::move (block));
    blocks = std::move (kept);
}

void BufferedAudioReader::fillBlock (CachedBlock& block, juce::int64 start)
{
    block.start = start;
    // The end is nominal and may pass the source's end: for a length of 2500 and blocks of 1000,
    // the last block spans 2000 to 3000 with 500 samples read and 500 zeros.
    block.end = start + blockSize;
    block.samples.setSize ((int) numChannels, blockSize, false, false, true);

    // Cleared here rather than trusting every source to clear what lies beyond its end.
    const auto available = (int) std::min<juce::int64> (blockSize, lengthInSamples - start);
    block.samples.clear();

    if (numChannels > 0 && available > 0)
    {
        // Held just for the source read, which also converts fixed-point samples to float.
        const juce::ScopedLock sl (*sourceLock);
        source->read (&block.samples, 0, available, start, true, true);
    }

    ++blocksLoaded;
}

// The returned block is good until the next loadBlock, which may evict or refill it.
const BufferedAudioReader::CachedBlock* BufferedAudioReader::findBlock (juce::int64 position) const noexcept
{
    for (const auto& block : blocks)
        if (position >= block->start && position < block->end)
            return block.get();

    return nullptr;
}

// Starts come in load order, oldest first, not sorted by position.
std::vector<juce::int64> BufferedAudioReader::getCachedBlockStarts() const
{
    std::vector<juce::int64> starts;

    for (const auto& block : blocks)
        starts.push_back (block->start);

    return starts;
}
