#include "BlockReader.h"

#include "BufferedAudioReader.h"

#include "model/EngineGeometry.h"

#include <algorithm>
#include <cmath>

BlockReader::BlockReader (int32_t blockSizeToUse, int32_t hopToUse, double targetRateToUse)
    : blockSize (blockSizeToUse),
      hop (hopToUse),
      centreOffset (blockSizeToUse / 2 + hopToUse / 2),
      targetRate (targetRateToUse)
{
    jassert (hop > 0 && blockSize >= hop && blockSize % hop == 0 && targetRate > 0.0);
}

BlockReader::~BlockReader()
{
    release();
}

void BlockReader::setSource (juce::AudioFormatReader& reader)
{
    attach (std::make_unique<BufferedAudioReader> (reader));
}

void BlockReader::setSource (std::unique_ptr<juce::AudioFormatReader> reader)
{
    attach (reader != nullptr ? std::make_unique<BufferedAudioReader> (std::move (reader)) : nullptr);
}

void BlockReader::attach (std::unique_ptr<BufferedAudioReader> reader)
{
    resamplingSource.reset();
    readerSource.reset();
    bufferedReader = nullptr;

    // A rate outside what this system takes would size the resampler's buffers from nonsense
    // (a stored rate of 0.001 Hz asks for gigabytes): such a source reads as silence.
    const double readerRate = reader != nullptr && reader->sampleRate > 0.0 ? reader->sampleRate : targetRate;

    if (reader == nullptr || ! EngineGeometry::isSupportedRate (readerRate) || ! EngineGeometry::isSupportedRate (targetRate))
        return;

    // The caching reader tells the source's channel count and rate as they are.
    numChannels = std::max (1, (int) reader->numChannels);

    // A reader that reports no rate is read as if it were at the target rate, not divided by.
    sourceRate = readerRate;
    needsResampling = sourceRate != targetRate;

    bufferedReader = reader.get();
    readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    readerSource->setLooping (false);
    readerSource->setNextReadPosition (0);

    resamplingSource = std::make_unique<juce::ResamplingAudioSource> (readerSource.get(), false, numChannels);
    resamplingSource->setResamplingRatio (sourceRate / targetRate);
    resamplingSource->prepareToPlay (hop, targetRate);

    deliveredPosition = 0;
    expectedPosition = -1;

    // A relinked source may have another channel count; a prepared ring must match it.
    if (! hopBuffers.empty())
        prepare();
}

void BlockReader::prepare()
{
    hopCount = blockSize / hop;
    centreOffset = blockSize / 2 + hop / 2;

    hopBuffers.clear();
    hopBuffers.reserve ((size_t) hopCount);

    for (int32_t i = 0; i < hopCount; ++i)
    {
        hopBuffers.emplace_back (numChannels, hop);
        hopBuffers.back().clear();
    }

    nextHop = 0;
    fillInfo = juce::AudioSourceChannelInfo (nullptr, 0, hop);

    // The ring no longer holds the previous block, so the next read must not count as sequential.
    expectedPosition = -1;
}

void BlockReader::readBlock (juce::AudioBuffer<float>& destination, juce::int64 position)
{
    if (readerSource == nullptr || hopBuffers.empty())
        return;

    const juce::int64 blockStart = position - centreOffset;
    const juce::int64 length = getLengthAtTargetRate();
    const juce::int64 remaining = length - deliveredPosition;

    if (position == expectedPosition)
    {
        readNextHop (blockStart + blockSize - hop);
    }
    else if (remaining < 1 && blockStart >= length)
    {
        // The source is exhausted and the block lies wholly beyond its end: no seek, all zeros.
        for (auto& hopBuffer : hopBuffers)
            hopBuffer.clear();
    }
    else
    {
        refillFrom (blockStart);
    }

    assemble (destination);
    expectedPosition = position + hop;
}

juce::int64 BlockReader::getLengthAtTargetRate() const
{
    if (readerSource == nullptr)
        return 0;

    return std::llround ((double) readerSource->getTotalLength() * targetRate / sourceRate);
}

void BlockReader::release()
{
    resamplingSource.reset();
    readerSource.reset();
    bufferedReader = nullptr;
    hopBuffers.clear();
    hopBuffers.shrink_to_fit();
    hopCount = 0;
    nextHop = 0;
    expectedPosition = -1;
}

void BlockReader::readNextHop (juce::int64 hopStart)
{
    fillHop (hopBuffers[(size_t) nextHop], hopStart);
    nextHop = (nextHop + 1) % hopCount;
}

void BlockReader::refillFrom (juce::int64 blockStart)
{
    const auto firstSample = std::max<juce::int64> (0, blockStart);

    readerSource->setNextReadPosition (toSourcePosition (firstSample));
    resamplingSource->flushBuffers();
    deliveredPosition = firstSample;

    for (int32_t i = 0; i < hopCount; ++i)
        fillHop (hopBuffers[(size_t) ((nextHop + i) % hopCount)], blockStart + (juce::int64) i * hop);
}

void BlockReader::fillHop (juce::AudioBuffer<float>& hopBuffer, juce::int64 hopStart)
{
    // The part of a hop before the source start is silence and reads nothing, so the chain stays
    // at sample 0 until a hop reaches it.
    const auto silentLead = (int) std::clamp<juce::int64> (-hopStart, 0, hop);
    const auto remaining = getLengthAtTargetRate() - deliveredPosition;
    const auto toRead = (int) std::clamp<juce::int64> (remaining, 0, hop - silentLead);

    if (silentLead > 0 || remaining < hop)
        hopBuffer.clear();

    if (toRead <= 0)
        return;

    fillInfo.buffer = &hopBuffer;
    fillInfo.startSample = silentLead;
    fillInfo.numSamples = toRead;

    if (needsResampling)
        resamplingSource->getNextAudioBlock (fillInfo);
    else
        readerSource->getNextAudioBlock (fillInfo);

    deliveredPosition += toRead;
}

void BlockReader::assemble (juce::AudioBuffer<float>& destination) const
{
    jassert (destination.getNumSamples() >= blockSize);

    const int numSamples = std::min (destination.getNumSamples(), (int) blockSize);
    const int destChannels = destination.getNumChannels();
    const float meanGain = 1.0f / (float) numChannels;

    for (int32_t i = 0; i < hopCount; ++i)
    {
        const int offset = i * hop;

        if (offset >= numSamples)
            break;

        const int count = std::min ((int) hop, numSamples - offset);
        const auto& hopBuffer = hopBuffers[(size_t) ((nextHop + i) % hopCount)];

        if (destChannels > 0)
        {
            auto* mean = destination.getWritePointer (0, offset);

            if (numChannels == 1)
            {
                juce::FloatVectorOperations::copy (mean, hopBuffer.getReadPointer (0), count);
            }
            else
            {
                juce::FloatVectorOperations::copyWithMultiply (mean, hopBuffer.getReadPointer (0), meanGain, count);

                for (int channel = 1; channel < numChannels; ++channel)
                    juce::FloatVectorOperations::addWithMultiply (mean, hopBuffer.getReadPointer (channel), meanGain, count);
            }
        }

        for (int channel = 0; channel < numChannels && channel + 1 < destChannels; ++channel)
            juce::FloatVectorOperations::copy (destination.getWritePointer (channel + 1, offset),
                                               hopBuffer.getReadPointer (channel), count);
    }
}

juce::int64 BlockReader::toSourcePosition (juce::int64 targetPosition) const noexcept
{
    return std::llround ((double) targetPosition * sourceRate / targetRate);
}
