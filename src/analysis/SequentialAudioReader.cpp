/*
 * Brings the decoder to the wanted sample before each read, then decodes straight into the
 * caller's float buffers. Both steps share decoderPosition, which has to match what the source has
 * been asked to decode so far, since it alone decides between discarding samples and reopening.
 */
#include "SequentialAudioReader.h"

#include "analysis/FloatReaderFormat.h"

#include <algorithm>
#include <vector>

namespace
{
    constexpr int skipBlockSize = 16384;
}

SequentialAudioReader::SequentialAudioReader (std::unique_ptr<juce::AudioFormatReader> firstReader, Opener reopenToUse)
    : juce::AudioFormatReader (nullptr, firstReader->getFormatName()),
      source (std::move (firstReader)),
      reopen (std::move (reopenToUse))
{
    takeFormatAsFloat (*this, *source);
}

bool SequentialAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64 startSampleInFile, int numSamples)
{
    const auto channels = floatDestinationsOf (destChannels, numDestChannels, startOffsetInDestBuffer);

    if (! skipTo (startSampleInFile))
    {
        for (auto* samples : channels)
            if (samples != nullptr)
                juce::FloatVectorOperations::clear (samples, numSamples);

        return false;
    }

    const bool ok = source->read (channels.data(), numDestChannels, startSampleInFile, numSamples);
    // Counts the requested samples even when the read reports failure, so the next contiguous read
    // carries on without reopening.
    decoderPosition = startSampleInFile + numSamples;
    return ok;
}

bool SequentialAudioReader::skipTo (juce::int64 position)
{
    if (position < decoderPosition)
    {
        auto fresh = reopen != nullptr ? reopen() : nullptr;

        // A failed reopen leaves the old source and position in place, so a later forward read can
        // continue from there.
        if (fresh == nullptr)
            return false;

        fresh->lengthInSamples = lengthInSamples;
        source = std::move (fresh);
        decoderPosition = 0;
    }

    skipped.setSize ((int) numChannels, skipBlockSize, false, false, true);

    while (decoderPosition < position)
    {
        // Going from 0 to 40000 takes blocks of 16384, 16384 and 7232 samples.
        const auto count = (int) std::min<juce::int64> (skipBlockSize, position - decoderPosition);
        source->read (&skipped, 0, count, decoderPosition, true, true);
        decoderPosition += count;
    }

    return true;
}
