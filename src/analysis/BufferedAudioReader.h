#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

/** A float reader over any audio-format reader that keeps the two most recently used 16384-sample
    blocks of the source in memory.

    The block readers of analysis and rendering read a source a hop at a time and sometimes step
    back a little; this keeps those small reads away from the file or host reader. Several
    BufferedAudioReaders may wrap the same source reader from different threads (a track's
    render and preview readers do): their reads of that source are serialised by one lock per
    source reader. Each BufferedAudioReader itself is used by one thread at a time.
*/
class BufferedAudioReader : public juce::AudioFormatReader
{
public:
    static constexpr int32_t cacheBlockSize = 16384;
    static constexpr int32_t maxCachedBlocks = 2;

    /** Reads a source reader that belongs to someone else and outlives this one. */
    explicit BufferedAudioReader (juce::AudioFormatReader& sourceReader);

    /** Reads, and owns, the source reader. */
    explicit BufferedAudioReader (std::unique_ptr<juce::AudioFormatReader> sourceReader);

    ~BufferedAudioReader() override;

    /** Always true. Samples beyond the end of the source are cleared. */
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Makes the block that contains the position resident, keeping the cached block next to it
        (before or after) and dropping blocks further away. */
    void loadBlock (juce::int64 position);

    juce::AudioFormatReader* getSourceReader() const noexcept { return source; }

    /** Start samples of the resident blocks, in the order they were loaded. */
    std::vector<juce::int64> getCachedBlockStarts() const;

    /** Blocks read from the source so far, and samples handed out by readSamples() so far. */
    juce::int64 getNumBlocksLoaded() const noexcept   { return blocksLoaded; }
    juce::int64 getNumSamplesRead() const noexcept    { return samplesRead; }

private:
    struct CachedBlock
    {
        juce::int64 start = 0;
        juce::int64 end = 0;
        juce::AudioBuffer<float> samples;
    };

    explicit BufferedAudioReader (juce::OptionalScopedPointer<juce::AudioFormatReader> sourceReader);

    const CachedBlock* findBlock (juce::int64 position) const noexcept;
    void fillBlock (CachedBlock& block, juce::int64 start);

    juce::OptionalScopedPointer<juce::AudioFormatReader> source;
    const int32_t blockSize = cacheBlockSize;
    const int32_t maxBlocks = maxCachedBlocks;
    std::vector<std::unique_ptr<CachedBlock>> blocks;
    std::shared_ptr<juce::CriticalSection> sourceLock;   // shared by every wrapper of the same source
    juce::int64 blocksLoaded = 0;
    juce::int64 samplesRead = 0;

    JUCE_DECLARE_NON_COPYABLE (BufferedAudioReader)
};
