#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** A float reader over another reader that never hands out a non-finite sample or an over.

    NaN and inf read as 0 and are counted; samples beyond full scale are held at it, so that
    levels, gains and the voicing features downstream stay within what they are built for. Reads
    are serialised by whoever serialises reads of this reader (BufferedAudioReader does).
*/
class FiniteSampleReader : public juce::AudioFormatReader
{
public:
    explicit FiniteSampleReader (std::unique_ptr<juce::AudioFormatReader> sourceReader);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Non-finite samples replaced so far, each counted once however often it is read; the
        counter outlives this reader for whoever keeps it. */
    std::shared_ptr<const std::atomic<int64_t>> getNonFiniteCounter() const noexcept { return nonFinite; }

    /** Set for sources that decode forward only: readers spread over the source by several threads
        would send them back to the start again and again. */
    void setReadsForwardOnly (bool forwardOnly) noexcept   { readsForwardOnly = forwardOnly; }
    bool isReadForwardOnly() const noexcept                 { return readsForwardOnly; }

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    std::shared_ptr<std::atomic<int64_t>> nonFinite = std::make_shared<std::atomic<int64_t>> (0);
    bool readsForwardOnly = false;
    juce::int64 countedUpTo = 0;   // samples before this position were counted when first read

    JUCE_DECLARE_NON_COPYABLE (FiniteSampleReader)
};
