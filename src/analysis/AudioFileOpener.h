#pragma once

#include "model/EngineGeometry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** Opens audio files for the whole system, refusing what it cannot analyse or render safely.

    A file is refused, with a message naming it and the reason, when no format reads it, it holds
    no sample data, it has no channels or more than two, or its rate lies outside 8 kHz to 384 kHz.
    An uncompressed file's length is clamped to the sample frames its data really holds (recorders
    that crash leave a data size of "everything"). Samples come out as floats, non-finite ones as 0
    (counted) and overs held at full scale. Compressed formats, which seek slowly and badly, get a
    block cache in front, so that the two block readers of an analysis read them sequentially.
*/
class AudioFileOpener
{
public:
    static constexpr unsigned int maxChannels = 2;   // the mean and the two channels the analysis reads

    /** What open() found: a reader, or the reason there is none. */
    struct Opened
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::String error;                 // names the file; empty when the reader is there
        juce::String reason;                // the same reason without the file's name

        /** Non-finite samples read as 0 so far; shared with the reader, valid while it is. */
        std::shared_ptr<const std::atomic<int64_t>> nonFiniteSamples;

        explicit operator bool() const noexcept { return reader != nullptr; }
    };

    static Opened open (const juce::File& file);

    /** Fewer sample frames than one analysis hop are no audio to edit. */
    static constexpr int64_t minimumFrames = EngineGeometry::hopSize;

    /** Sample frames the data chunk of a WAV or AIFF file really holds, or -1 when the file is of
        another kind; 0 when a WAV or AIFF file has no data chunk at all. */
    static int64_t framesInDataChunk (const juce::File& file, int64_t bytesPerFrame);
};
