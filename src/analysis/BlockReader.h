#pragma once

#include "model/EngineGeometry.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

class BufferedAudioReader;

/** Delivers a source as overlapping analysis blocks at the analysis rate.

    The block for position p covers [p - blockSize/2 - hop/2, p + blockSize/2 - hop/2) at the
    target rate: channel 0 holds the mean of the source channels, channels 1 onwards the source
    channels themselves, and whatever lies before the start or beyond the end of the source is
    zero. Reading p, p + hop, p + 2 hop ... reads one new hop of the source per block; any other
    position refills the whole block. Sources at another rate are resampled on the way.

    Use: construct, setSource(), prepare(), then readBlock() from one thread at a time.
*/
class BlockReader
{
public:
    BlockReader (int32_t blockSize, int32_t hop, double targetRate);
    ~BlockReader();

    /** Reads the given reader from now on; prepare() follows. A reader that was set before is
        released first (and deleted when it was owned). This one belongs to someone else and
        outlives this BlockReader, or its next setSource() or release(). */
    void setSource (juce::AudioFormatReader& reader);

    /** The same for a reader that this BlockReader owns from now on; null leaves it without a source. */
    void setSource (std::unique_ptr<juce::AudioFormatReader> reader);

    /** Sizes the hop ring for the block size and hop; the next read refills the whole block. */
    void prepare();

    /** Fills the first blockSize samples of the destination with the block for the position. */
    void readBlock (juce::AudioBuffer<float>& destination, juce::int64 position);

    /** The source length in samples at the target rate, rounded; 0 without a source. */
    juce::int64 getLengthAtTargetRate() const;

    /** Deletes the reading chain (and the source reader when owned) and frees the hop ring. */
    void release();

    bool hasSource() const noexcept              { return readerSource != nullptr; }
    int32_t getBlockSize() const noexcept        { return blockSize; }
    int32_t getHop() const noexcept              { return hop; }
    int32_t getCentreOffset() const noexcept     { return centreOffset; }
    double getTargetRate() const noexcept        { return targetRate; }
    double getSourceRate() const noexcept        { return sourceRate; }
    int32_t getNumChannels() const noexcept      { return numChannels; }
    bool isResampling() const noexcept           { return needsResampling; }

    /** The caching reader between this and the source; null without a source. */
    const BufferedAudioReader* getBufferedReader() const noexcept { return bufferedReader; }

private:
    void attach (std::unique_ptr<BufferedAudioReader> reader);
    void readNextHop (juce::int64 hopStart);
    void refillFrom (juce::int64 blockStart);
    void fillHop (juce::AudioBuffer<float>& hopBuffer, juce::int64 hopStart);
    void assemble (juce::AudioBuffer<float>& destination) const;
    juce::int64 toSourcePosition (juce::int64 targetPosition) const noexcept;

    const int32_t blockSize;
    const int32_t hop;
    int32_t centreOffset;
    const double targetRate;
    BufferedAudioReader* bufferedReader = nullptr;                   // owned by readerSource
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    int32_t numChannels = 2;
    double sourceRate = EngineGeometry::defaultSampleRate;
    std::unique_ptr<juce::ResamplingAudioSource> resamplingSource;
    bool needsResampling = true;
    std::vector<juce::AudioBuffer<float>> hopBuffers;
    int32_t nextHop = 0;
    int32_t hopCount = 0;
    juce::AudioSourceChannelInfo fillInfo;
    juce::int64 expectedPosition = -1;

    // Target-rate position of the next sample the reading chain delivers. Counted here because the
    // resampler reads ahead of what it has delivered, so the reader source's position overstates it.
    juce::int64 deliveredPosition = 0;

    JUCE_DECLARE_NON_COPYABLE (BlockReader)
};
